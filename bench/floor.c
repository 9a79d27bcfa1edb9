/* The floor of a whole run: a program that does nothing, linked statically
 * as talven is, so that its time is what starting and ending a process
 * costs on this machine. */
int main(void) { return 0; }
