// CPU seconds the whole process, another process, or the calling thread has
// used (user and system), for figures of CPU per unit of work.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

inline double ProcessCpuSeconds()
{
   rusage usage;
   getrusage(RUSAGE_SELF, &usage);
   return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double ThreadCpuSeconds()
{
   timespec now;
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
   return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Another process's, all its threads together, read from /proc.
inline double ProcessCpuSecondsOf(pid_t pid)
{
   std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
   std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
   // The fields after the command name, which may hold blanks, start after its ')'.
   std::istringstream fields(text.substr(text.rfind(')') + 2));
   std::string field;
   double ticks = 0;
   for (int i = 3; (i <= 15) && (fields >> field); i++)
      if (i >= 14)
         ticks += std::stod(field);
   return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}
