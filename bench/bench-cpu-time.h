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

// What a /proc stat file (a process's or one of its threads') counts.
inline double StatFileCpuSeconds(const std::string &path)
{
   std::ifstream stat(path);
   std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
   size_t end = text.rfind(')');
   if (end == std::string::npos)
      return 0;
   // The fields after the command name, which may hold blanks: utime is the 14th, stime the 15th.
   std::istringstream fields(text.substr(end + 2));
   std::string field;
   double ticks = 0;
   for (int i = 3; (i <= 15) && (fields >> field); i++)
      if (i >= 14)
         ticks += std::stod(field);
   return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Another process's, all its threads together.
inline double ProcessCpuSecondsOf(pid_t pid)
{
   return StatFileCpuSeconds("/proc/" + std::to_string(pid) + "/stat");
}
