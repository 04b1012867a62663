// The main of every benchmark program on the server core: the folders'
// hooks connect and the object classes register as the server's start-up
// connects and registers them (the call the core's test main makes), so a
// benchmark measures the core the server runs rather than an unconnected
// one; then the program's own entry runs.
#include "bench-core-main.h"

#include <ovcore-server-folder-connections.h>

int main(int argc, char **argv)
{
   ConnectServerFolders();
   return BenchMain(argc, argv);
}
