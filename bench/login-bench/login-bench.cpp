// LG-1: 50 threads log in by password at once through AuthenticateUser, on
// 10,000 users in 1,000 nested groups, with the configured Argon2id cost
// (64 MiB, 3 passes, 1 lane). The reference is the argon2 command with the
// same cost: the hashes one process makes per second, times the processors.
// Meanwhile one reader looks up users and their rights; its p99 is set
// beside the same lookups with no login running. Five runs of each side
// alternate; the figures are their medians.
//   login-bench [-r runs] [-l logins per thread] [-c concurrent Argon2id runs]
#include "bench-core-database.h"
#include "bench-core-main.h"
#include "security/userdb-internal.h"
#include "tunnel-bench/median.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-auth.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int USERS = 10000;
constexpr int GROUPS = 1000;
constexpr int LOGIN_THREADS = 50;
constexpr const char *PASSWORD = "login-bench-password";
constexpr double RATE_GOAL = 0.8;
constexpr double LOOKUP_GOAL = 2.0;

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d)
{
   return std::chrono::duration<double, std::micro>(d).count();
}

double Percentile(std::vector<double> values, double p)
{
   if (values.empty())
      return 0;
   std::sort(values.begin(), values.end());
   return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

// Group g holds group g+1 (so membership walks a chain up to ten deep) and
// users g*10 to g*10+9; every user has the same password, hashed once.
std::vector<std::wstring> MakeUsers()
{
   std::vector<uint32_t> groups(GROUPS);
   for (int g = 0; g < GROUPS; g++)
      CreateNewUser((L"group-" + std::to_wstring(g)).c_str(), true, &groups[g]);
   PasswordHash hash = HashPasswordArgon2id(PASSWORD);
   std::vector<std::wstring> names;
   for (int u = 0; u < USERS; u++)
   {
      names.push_back(L"user-" + std::to_wstring(u));
      uint32_t id;
      CreateNewUser(names.back().c_str(), false, &id);
      UserDatabaseLock().writeLock();
      FindUserLocked(id)->setPasswordHash(hash, true, true);
      FindUserLocked(id)->setSystemRights(UINT64_C(1) << (u % 40));
      UserDatabaseLock().unlock();
      uint32_t group = groups[u % GROUPS];
      UpdateUserGroupMembership(id, 1, &group);
   }
   for (int g = 0; g + 1 < GROUPS; g++)
      if (g % 10 != 9)
         UpdateUserGroupMembership(groups[g + 1], 1, &groups[g]);
   return names;
}

struct LookupFigures
{
   double p99;
   long count;
};

// One reader's lookups of a user by name and its effective rights, each timed, until stop.
LookupFigures Lookups(const std::vector<std::wstring> &names, const std::atomic<bool> &stop)
{
   std::vector<double> latencies;
   uint64_t state = 88172645463325252ULL;
   while (!stop.load())
   {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      const std::wstring &name = names[state % names.size()];
      auto start = Clock::now();
      uint32_t id = ResolveUserName(name.c_str());
      volatile uint64_t rights = GetEffectiveSystemRights(id);
      (void)rights;
      latencies.push_back(Micros(Clock::now() - start));
   }
   return {Percentile(latencies, 0.99), static_cast<long>(latencies.size())};
}

struct LoginFigures
{
   double perSecond;
   double p99Ms;
   int failures;
   LookupFigures lookups;
};

LoginFigures LoginRun(const std::vector<std::wstring> &names, int loginsPerThread)
{
   std::atomic<bool> stop{false};
   LookupFigures lookups{};
   std::thread reader([&] { lookups = Lookups(names, stop); });
   std::vector<std::vector<double>> latencies(LOGIN_THREADS);
   std::atomic<int> failures{0};
   std::vector<std::thread> threads;
   auto start = Clock::now();
   for (int t = 0; t < LOGIN_THREADS; t++)
      threads.emplace_back(
          [&, t]
          {
             for (int i = 0; i < loginsPerThread; i++)
             {
                const std::wstring &name = names[(t * 197 + i * 7919) % names.size()];
                uint32_t userId;
                uint64_t rights;
                bool changePassword, lockout, closeOthers;
                uint32_t grace;
                auto begin = Clock::now();
                if (AuthenticateUser(name.c_str(), PASSWORD, 0, nullptr, nullptr, &userId, &rights, &changePassword, &lockout, &closeOthers,
                                     false, &grace, nullptr) != 0)
                   failures++;
                latencies[t].push_back(Micros(Clock::now() - begin) / 1000);
             }
          });
   for (std::thread &thread : threads)
      thread.join();
   double seconds = std::chrono::duration<double>(Clock::now() - start).count();
   stop = true;
   reader.join();
   std::vector<double> all;
   for (const auto &own : latencies)
      all.insert(all.end(), own.begin(), own.end());
   return {LOGIN_THREADS * loginsPerThread / seconds, Percentile(all, 0.99), failures.load(), lookups};
}

LookupFigures QuietLookups(const std::vector<std::wstring> &names)
{
   std::atomic<bool> stop{false};
   LookupFigures lookups{};
   std::thread reader([&] { lookups = Lookups(names, stop); });
   std::this_thread::sleep_for(std::chrono::seconds(2));
   stop = true;
   reader.join();
   return lookups;
}

// Hashes per second of one argon2 process after another, with the server's cost.
double Argon2CommandRate(int hashes)
{
   std::string command = "for i in $(seq " + std::to_string(hashes) + "); do printf '%s' '" + PASSWORD +
                         "' | argon2 login-bench-salt -id -t 3 -m 16 -p 1 -e >/dev/null || exit 1; done";
   auto start = Clock::now();
   if (system(command.c_str()) != 0)
      return 0;
   return hashes / std::chrono::duration<double>(Clock::now() - start).count();
}
} // namespace

int BenchMain(int argc, char **argv)
{
   int runs = 5;
   int loginsPerThread = 8;
   int concurrentRuns = 0;
   for (int c; (c = getopt(argc, argv, "r:l:c:")) != -1;)
   {
      if (c == 'r')
         runs = atoi(optarg);
      else if (c == 'l')
         loginsPerThread = atoi(optarg);
      else if (c == 'c')
         concurrentRuns = atoi(optarg);
      else
         return 1;
   }
   if (!StartCoreDatabase("login-bench.db") || !InitIdTable() || !LoadUsers())
   {
      fprintf(stderr, "login-bench: the database cannot be made\n");
      return 1;
   }
   // 0 keeps the server's default, one run per processor. The memory budget
   // is lifted, so that the count alone bounds the runs as in the goal's
   // reference, which runs the command on every processor.
   ConfigWriteInt(L"Server.Security.PasswordHash.MaxConcurrentRuns", concurrentRuns, true);
   ConfigWriteInt(L"Server.Security.PasswordHash.MaxConcurrentMemoryMB", INT32_MAX, true);
   std::vector<std::wstring> names = MakeUsers();
   unsigned cores = std::max(1u, std::thread::hardware_concurrency());

   std::vector<double> rates, p99s, references, busyLookups, quietLookups;
   int failures = 0;
   for (int run = 0; run < runs; run++)
   {
      references.push_back(Argon2CommandRate(2 * cores) * cores);
      quietLookups.push_back(QuietLookups(names).p99);
      LoginFigures figures = LoginRun(names, loginsPerThread);
      rates.push_back(figures.perSecond);
      p99s.push_back(figures.p99Ms);
      busyLookups.push_back(figures.lookups.p99);
      failures += figures.failures;
      printf("run %d: %.1f logins/s (p99 %.0f ms), argon2 %.1f hashes/s on %u processors; lookups p99 %.1f us busy, %.1f us quiet\n", run + 1,
             figures.perSecond, figures.p99Ms, references.back(), cores, figures.lookups.p99, quietLookups.back());
   }
   double rate = Median(rates), reference = Median(references);
   double busy = Median(busyLookups), quiet = Median(quietLookups);
   printf("LG-1: %d threads, %d users, %d groups: %.1f logins/s, p99 %.0f ms; argon2 %.1f hashes/s (%u processors); ratio %.2f (goal >= %.1f) %s\n",
          LOGIN_THREADS, USERS, GROUPS, rate, Median(p99s), reference, cores, rate / reference, RATE_GOAL,
          (rate >= RATE_GOAL * reference) ? "met" : "missed");
   printf("LG-1 lookups: p99 %.1f us during logins, %.1f us without; ratio %.2f (goal <= %.1f) %s\n", busy, quiet, busy / quiet, LOOKUP_GOAL,
          (busy <= LOOKUP_GOAL * quiet) ? "met" : "missed");
   if (failures > 0)
      printf("LG-1: %d logins failed\n", failures);
   ShutdownUsers();
   return (failures == 0) ? 0 : 1;
}
