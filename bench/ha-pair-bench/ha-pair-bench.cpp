// Whether the standby keeps up. Two real servers as a pair on one PostgreSQL
// database (launcher/tests/ha-pair.h); a script on the active node renames
// every one of its containers over and over, so each syncer pass journals a
// save of each; over the same window the active node's journal head and the
// standby's applied watermark, both read from the active node's HA STATUS,
// give the journalled and the applied rows/s. Goal: applied at least 1.0 of
// journalled (the lag does not grow), median of the runs. Then the failover
// time, kill -9 of the active node to event 172 in the event log, once with
// the fast lease timing and once with the default, printed as figures.
//   ha-pair-bench [-r RUNS] [-s SECONDS] [-n CONTAINERS]
// PostgreSQL as in bench-databases.h, reached through its socket.
#include "bench-databases.h"
#include "ha-pair.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Options
{
   int runs = 5;
   int seconds = 60;
   int containers = 2000;
};

Options ParseArguments(int argc, char *argv[])
{
   Options options;
   int c;
   while ((c = getopt(argc, argv, "r:s:n:")) != -1)
   {
      if (c == 'r')
         options.runs = std::max(1, atoi(optarg));
      else if (c == 's')
         options.seconds = std::max(5, atoi(optarg));
      else if (c == 'n')
         options.containers = std::max(10, atoi(optarg));
   }
   return options;
}

HAPairDatabase Database()
{
   const PostgresServer &server = Postgres();
   return HAPairDatabase{server.host, server.port, server.user, server.database};
}

// The peer's applied watermark and the journal head, as the active node
// shows them at one moment.
struct JournalPosition
{
   long long applied = -1, head = -1;
};

JournalPosition ReadPosition(SupervisedNode &active)
{
   JournalPosition position;
   std::string status = active.console("ha status");
   size_t at = status.find("Peer watermark ..... : ");
   if (at != std::string::npos)
      sscanf(status.c_str() + at, "Peer watermark ..... : %lld (journal head %lld)", &position.applied, &position.head);
   return position;
}

double Median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   return values[values.size() / 2];
}

struct RateRun
{
   double journalled, applied;
};

// One window of the rename load on the pair's active node A.
RateRun MeasureRates(HAPair &pair, const TestFolder &folder, int seconds)
{
   folder.writeFile("rename.ovsl", "stop = time() + " + std::to_string(seconds) +
                                       ";\npass = 0;\nwhile (time() < stop) {\n   pass++;\n   foreach (c : FindObject(2)->children) "
                                       "RenameObject(c, \"bench \" .. c->id .. \" \" .. pass);\n}\nreturn pass;\n");
   std::thread load([&] { pair.ovadm({"-s", "rename"}); });
   std::this_thread::sleep_for(std::chrono::seconds(2));
   JournalPosition start = ReadPosition(pair.a());
   auto begun = std::chrono::steady_clock::now();
   std::this_thread::sleep_for(std::chrono::seconds(seconds - 4));
   JournalPosition end = ReadPosition(pair.a());
   double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
   load.join();
   return RateRun{(end.head - start.head) / elapsed, (end.applied - start.applied) / elapsed};
}

// kill -9 of the active node to event 172 in the event log, in seconds;
// negative when the other node did not announce itself. The killed node's
// own event of its activation is there already.
double MeasureFailover(HAPair &pair)
{
   const std::string announcements = "SELECT event_id FROM event_log WHERE event_code=172";
   size_t before = pair.rows(announcements).size();
   auto killed = std::chrono::steady_clock::now();
   pair.a().signal(SIGKILL);
   bool announced = WaitUntilTrue([&] { return pair.rows(announcements).size() > before; }, 120);
   return announced ? std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count() : -1;
}

bool StartPair(HAPair &pair, const TestFolder &folder, int containers)
{
   std::string failure = pair.prepare();
   if (failure.empty())
      failure = pair.startBoth();
   if (!failure.empty())
   {
      fprintf(stderr, "pair did not start: %s\n", failure.substr(0, 4000).c_str());
      return false;
   }
   folder.writeFile("containers.ovsl", "for (i = 0; i < " + std::to_string(containers) +
                                           "; i++) CreateContainer(FindObject(2), \"bench \" .. i);\nreturn 0;\n");
   pair.ovadm({"-s", "containers"});
   return true;
}

double FailoverWith(HALeaseTimingSettings timing, int containers)
{
   TestFolder folder;
   HAPair pair(folder, Database(), timing);
   if (!StartPair(pair, folder, containers))
      return -1;
   // B applies the containers before the kill, as a standby that kept up.
   std::this_thread::sleep_for(std::chrono::seconds(5));
   return MeasureFailover(pair);
}
} // namespace

int main(int argc, char *argv[])
{
   Options options = ParseArguments(argc, argv);
   setenv("ORVANE_BENCH_PG_SOCKET", "1", 1);
   if (!Postgres().available())
   {
      fprintf(stderr, "no PostgreSQL server (set ORVANE_BENCH_PG_ENV or install postgresql)\n");
      return 1;
   }

   std::vector<double> journalled, applied, ratios;
   {
      TestFolder folder;
      HAPair pair(folder, Database(), HA_FAST_TIMING);
      if (!StartPair(pair, folder, options.containers))
         return 1;
      for (int run = 0; run < options.runs; run++)
      {
         RateRun r = MeasureRates(pair, folder, options.seconds);
         printf("run %d: journalled %.0f rows/s, applied %.0f rows/s, ratio %.2f\n", run + 1, r.journalled, r.applied,
                (r.journalled > 0) ? r.applied / r.journalled : 0.0);
         fflush(stdout);
         journalled.push_back(r.journalled);
         applied.push_back(r.applied);
         ratios.push_back((r.journalled > 0) ? r.applied / r.journalled : 0.0);
      }
   }
   printf("H-1 standby applied rows/s beside the active's journalled rows/s, %d containers, %d s, median of %d: journalled %.0f rows/s, "
          "applied %.0f rows/s, ratio %.2f (goal >= 1.0)\n",
          options.containers, options.seconds, options.runs, Median(journalled), Median(applied), Median(ratios));
   fflush(stdout);

   double fast = FailoverWith(HA_FAST_TIMING, options.containers / 10);
   double slow = FailoverWith(HA_DEFAULT_TIMING, options.containers / 10);
   printf("failover, kill -9 to event 172: %.1f s with lease timing (1, 3, 1), %.1f s with the default (5, 20, 3)\n", fast, slow);
   return 0;
}
