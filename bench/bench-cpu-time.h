// CPU seconds the whole process has used (user and system), for figures
// of CPU per unit of work.
#pragma once

#include <sys/resource.h>

inline double ProcessCpuSeconds()
{
   rusage usage;
   getrusage(RUSAGE_SELF, &usage);
   return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
