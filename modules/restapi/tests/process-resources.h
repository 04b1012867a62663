// What the test process holds open, read from /proc/self: its descriptors
// and its threads, for tests that many sessions opened and closed leave
// nothing behind. Take the baseline after a warm-up, so that pools that
// start their threads on first use are already counted, and wait for the
// counts to come back down: closed connections and ending threads go a
// moment after the client sees the close. Descriptors of regular files are
// not counted: a database connection the pool opens meanwhile, as a busy
// machine makes it do, holds its files (the database and its log) without
// any session having left them.
#pragma once

#include "wait-until.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string>

// The process's threads; 0 when they cannot be read.
inline size_t CountThreads()
{
   DIR *d = opendir("/proc/self/task");
   if (d == nullptr)
      return 0;
   size_t count = 0;
   while (dirent *entry = readdir(d))
   {
      if (entry->d_name[0] != '.')
         count++;
   }
   closedir(d);
   return count;
}

// Open descriptors other than regular files; 0 when they cannot be read.
inline size_t CountNonFileDescriptors()
{
   DIR *d = opendir("/proc/self/fd");
   if (d == nullptr)
      return 0;
   int own = dirfd(d);
   size_t count = 0;
   while (dirent *entry = readdir(d))
   {
      if (entry->d_name[0] == '.')
         continue;
      int fd = atoi(entry->d_name);
      struct stat status;
      if ((fd != own) && !((fstat(fd, &status) == 0) && S_ISREG(status.st_mode)))
         count++;
   }
   closedir(d);
   return count;
}

struct ProcessResources
{
   size_t descriptors = 0;
   size_t threads = 0;

   static ProcessResources now() { return ProcessResources{CountNonFileDescriptors(), CountThreads()}; }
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
