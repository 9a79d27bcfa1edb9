// talven: looks one amateur-radio call up in the callbooks and prints the
// station's record.  Started as `talven A B C D CALL`; the first four
// arguments are not read.
#include "app/run.h"

int main(int argc, char** argv) { return talven::run_program(argc, argv); }
