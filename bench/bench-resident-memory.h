// The resident memory of another process, in MB, for the benchmarks' figures
// of what a server holds.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

inline double ResidentMbOf(pid_t pid)
{
   std::ifstream status("/proc/" + std::to_string(pid) + "/status");
   std::string line;
   while (std::getline(status, line))
      if (line.rfind("VmRSS:", 0) == 0)
         return std::stod(line.substr(6)) / 1024.0;
   return 0;
}
