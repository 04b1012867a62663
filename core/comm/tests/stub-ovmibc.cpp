// Stands in for the MIB compiler: takes the compiler's options, says what it
// does on standard output and writes the test tree (display hint
// "1d-1d-1d-1d") to the file after "-o". While a file "hold" exists beside
// that file it waits, so a test can keep a run going.
#include "test-mib-tree.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char *argv[])
{
   const char *output = nullptr;
   for (int i = 1; i + 1 < argc; i++)
      if (strcmp(argv[i], "-o") == 0)
         output = argv[i + 1];
   if (output == nullptr)
   {
      fprintf(stderr, "ovmibc: no output file\n");
      return 1;
   }
   printf("Compiling MIB files\n");
   fflush(stdout);
   std::string path(output);
   std::string hold = path.substr(0, path.rfind('/') + 1) + "hold";
   for (int i = 0; i < 3000 && access(hold.c_str(), F_OK) == 0; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   std::wstring widePath(path.begin(), path.end());
   if (SaveTestMibTree(widePath.c_str(), L"1d-1d-1d-1d") != SNMP_ERR_SUCCESS)
      return 2;
   printf("MIB tree written\n");
   return 0;
}
