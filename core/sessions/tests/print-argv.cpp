// The server command target of the session tests: prints each argument it
// was given in brackets on a line of its own, so a test sees exactly how the
// command line was split.
#include <cstdio>

int main(int argc, char *argv[])
{
   for (int i = 1; i < argc; i++)
      printf("[%s]\n", argv[i]);
   return 0;
}
