// talven: looks one amateur-radio call up in the callbooks and prints the
// station's record.  Started as `talven A B C D CALL`; the first four
// arguments are not read.
#include <cstdio>
#include <cstdlib>

#include "app/run.h"

int main(int argc, char** argv) {
  // Standard output gets its buffer here, so that the C library does not
  // ask the system what the output is (a status call and a terminal test)
  // before the first write.  The run writes its whole output in one go at
  // its end, so the buffering shows in nothing but the number of writes.
  // The run flushes the buffer itself before it returns, so that a write
  // that fails there shows in the status; `exit` finds nothing left to
  // write.  The buffer lives in this frame, which `exit` does not leave
  // until the streams are flushed and the process ends.
  char output[BUFSIZ];
  std::setvbuf(stdout, output, _IOFBF, sizeof output);
  std::exit(talven::run_program(argc, argv));
}
