// The process's peak resident memory since the last reset, for tests that
// bound what one hostile input may cost a server running in the test's
// process: memory taken and given back between two readings still counts.
#pragma once

#include <cstdio>
#include <cstring>
#include <cstddef>

inline void ResetPeakResidentMemory()
{
   FILE *f = fopen("/proc/self/clear_refs", "w");
   if (f == nullptr)
      return;
   fputs("5", f);
   fclose(f);
}

// In bytes; 0 when it cannot be read.
inline size_t PeakResidentMemory()
{
   FILE *f = fopen("/proc/self/status", "r");
   if (f == nullptr)
      return 0;
   char line[256];
   unsigned long kib = 0;
   while (fgets(line, sizeof(line), f) != nullptr)
   {
      if (strncmp(line, "VmHWM:", 6) == 0)
      {
         kib = strtoul(line + 6, nullptr, 10);
         break;
      }
   }
   fclose(f);
   return static_cast<size_t>(kib) * 1024;
}
