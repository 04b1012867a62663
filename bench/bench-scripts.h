// Benchmarks start their own peers (PostgreSQL, snmpd) with the scripts the
// tests use; this finds such a script from the benchmark program's location
// in the build tree.
#pragma once

#include <string>
#include <unistd.h>

// Path of scripts/<name> in the source tree above the running program, or
// empty when there is none within five folders.
inline std::string FindRepositoryScript(const char *name)
{
   char exe[4096];
   ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
   if (n <= 0)
      return "";
   std::string dir(exe, static_cast<size_t>(n));
   for (int up = 0; up < 5; up++)
   {
      dir = dir.substr(0, dir.rfind('/'));
      std::string candidate = dir + "/scripts/" + name;
      if (access(candidate.c_str(), R_OK) == 0)
         return candidate;
   }
   return "";
}
