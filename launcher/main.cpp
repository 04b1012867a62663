#include <cstdio>
#include "ovversion.h"

// The server core is not built yet; the launcher says so instead of pretending to run.
int main(int argc, char *argv[])
{
   printf("Orvane Server Version %s Build %s\n", ORVANE_VERSION_STRING_A, ORVANE_BUILD_TAG_A);
   printf("The server core is not built yet: this build provides the base and database libraries only.\n");
   return 1;
}
