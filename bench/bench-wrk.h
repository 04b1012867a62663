// wrk as the load of the benchmarks on HTTP servers: one run of it against
// a URL, started without a shell, and the figures of its report (requests
// per second, the 99th latency percentile, the requests done and those that
// failed).
#pragma once

#include "bench-spawn.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

struct WrkLoad
{
   double rate = 0;
   double p99 = 0; // milliseconds
   long errors = 0;
   long requests = 0;
};

struct WrkRun
{
   std::string url;
   int seconds = 3;
   int connections = 24;
   int threads = 4;
   std::vector<std::string> headers;
   // A Lua file that sets the request (method, body, headers); none for a plain GET.
   std::string script;
};

// "1.23ms", "456.00us", "1.02s", "2.00m" in milliseconds.
inline double WrkMilliseconds(const char *text)
{
   char *unit;
   double value = strtod(text, &unit);
   if (!strncmp(unit, "us", 2))
      return value / 1000;
   if (!strncmp(unit, "ms", 2))
      return value;
   if (!strncmp(unit, "m", 1))
      return value * 60000;
   return value * 1000;
}

inline void ReadWrkLine(const char *line, WrkLoad *load)
{
   const char *p = line + strspn(line, " ");
   if (strstr(p, " requests in ") != nullptr)
      load->requests = strtol(p, nullptr, 10);
   else if (!strncmp(p, "Requests/sec:", 13))
      load->rate = strtod(p + 13, nullptr);
   else if (!strncmp(p, "99%", 3))
      load->p99 = WrkMilliseconds(p + 3 + strspn(p + 3, " "));
   else if (!strncmp(p, "Non-2xx or 3xx responses:", 25))
      load->errors += strtol(p + 25, nullptr, 10);
   else if (!strncmp(p, "Socket errors:", 14))
   {
      // "connect 0, read 0, write 0, timeout 0"
      for (const char *q = p + 14; *q != 0; q++)
         if ((*q >= '0') && (*q <= '9') && (q[-1] == ' '))
            load->errors += strtol(q, nullptr, 10);
   }
}

// A run that did not start reports rate 0 and one error.
inline WrkLoad RunWrk(const WrkRun &run)
{
   std::vector<std::string> arguments = {"wrk", "-t" + std::to_string(run.threads), "-c" + std::to_string(run.connections),
                                         "-d" + std::to_string(run.seconds) + "s", "--latency"};
   for (const std::string &header : run.headers)
   {
      arguments.push_back("-H");
      arguments.push_back(header);
   }
   if (!run.script.empty())
   {
      arguments.push_back("-s");
      arguments.push_back(run.script);
   }
   arguments.push_back(run.url);
   std::vector<char *> argv = SpawnArguments(arguments);

   WrkLoad load;
   int out[2];
   if (pipe(out) != 0)
   {
      load.errors = 1;
      return load;
   }
   posix_spawn_file_actions_t actions;
   posix_spawn_file_actions_init(&actions);
   posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
   posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
   posix_spawn_file_actions_addclose(&actions, out[0]);
   pid_t pid;
   int rc = posix_spawnp(&pid, "wrk", &actions, nullptr, argv.data(), environ);
   posix_spawn_file_actions_destroy(&actions);
   close(out[1]);
   if (rc != 0)
   {
      close(out[0]);
      load.errors = 1;
      return load;
   }
   FILE *report = fdopen(out[0], "r");
   char line[512];
   while (fgets(line, sizeof(line), report) != nullptr)
      ReadWrkLine(line, &load);
   fclose(report);
   int status = 0;
   waitpid(pid, &status, 0);
   if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0))
      load.errors++;
   return load;
}
