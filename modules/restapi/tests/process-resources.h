// What the test process holds open, read from /proc/self: its descriptors
// and its threads, for tests that many sessions opened and closed leave
// nothing behind. Take the baseline after a warm-up, so that pools that
// start their threads on first use are already counted, and wait for the
// counts to come back down: closed connections and ending threads go a
// moment after the client sees the close.
#pragma once

#include "wait-until.h"

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The entries of a /proc/self directory, "." and ".." left out; 0 when it
// cannot be read.
inline size_t CountProcSelfEntries(const char *directory)
{
   DIR *d = opendir((std::string("/proc/self/") + directory).c_str());
   if (d == nullptr)
      return 0;
   size_t count = 0;
   while (dirent *entry = readdir(d))
   {
      if (entry->d_name[0] != '.')
         count++;
   }
   closedir(d);
   // The directory stream's own descriptor was open while counting.
   return ((std::string(directory) == "fd") && (count > 0)) ? count - 1 : count;
}

struct ProcessResources
{
   size_t descriptors = 0;
   size_t threads = 0;

   static ProcessResources now() { return ProcessResources{CountProcSelfEntries("fd"), CountProcSelfEntries("task")}; }
};

// True once the process holds no more descriptors and threads than the
// baseline, within the time given.
inline bool WaitForResourcesBackTo(const ProcessResources &baseline, uint32_t timeoutMs = 30000)
{
   return WaitUntil(
       [&baseline]
       {
          ProcessResources current = ProcessResources::now();
          return (current.descriptors <= baseline.descriptors) && (current.threads <= baseline.threads);
       },
       timeoutMs);
}
