// The runs a benchmark times beside its peers: a run's wall time, the median
// of a case's runs, and a command-line tool run as a peer (its own process,
// its standard output thrown away, waited for).
#pragma once

#include "bench-spawn.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

// Seconds the run took; *failed is set when it reports failure.
inline double Seconds(const std::function<bool()> &run, bool *failed)
{
   auto start = std::chrono::steady_clock::now();
   if (!run())
      *failed = true;
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   return values[values.size() / 2];
}

// True when the tool started and exited with 0.
inline bool RunTool(const std::vector<std::string> &arguments)
{
   std::vector<char *> argv = SpawnArguments(arguments);
   posix_spawn_file_actions_t actions;
   posix_spawn_file_actions_init(&actions);
   posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
   pid_t pid;
   int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
   posix_spawn_file_actions_destroy(&actions);
   if (rc != 0)
      return false;
   int status = 0;
   waitpid(pid, &status, 0);
   return WIFEXITED(status) && (WEXITSTATUS(status) == 0);
}
