// The standby's replay of the change journal beside a fresh load: 10,000
// nodes with an interface each stored on PostgreSQL; HAApplyJournalEntries
// reloads all 20,000 objects from their journal entries, in batches of
// 1,000 as the journal applier hands them over, into a store that loaded
// the tree before (the standby's state), beside emptying the store and
// loading the same tree through the class load steps (LoadObjects, with the
// object tables copied into memory first, as "DBCacheConfigurationTables"
// does by default; the replay reads PostgreSQL itself). "-n N" sets the
// number of nodes. Five
// runs of each, alternating, in the same process on the same schema; each
// figure is the median. Goal: the replay takes at most the fresh load's time.
//
// PostgreSQL: ORVANE_BENCH_PG_ENV names an env file of
// scripts/pg-test-server.sh; without it the bench starts its own server.
#include "bench-core-database.h"
#include "bench-core-main.h"
#include "bench-databases.h"
#include "bench-int-options.h"
#include "bench-node-tree.h"
#include "bench-peer-runs.h"
#include "lookup-tree.h"

#include <ovcore-datacoll-template-updates.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects.h>
#include <ovcore-server-ha-sync.h>
#include <ovsrvflags.h>

#include <algorithm>
#include <cstdio>
#include <vector>

static constexpr size_t BATCH = 1000;
static constexpr int RUNS = 5;

// The store emptied and built again from the database, as a server starts;
// only the tree load is timed, in seconds; *failed is set when it failed.
static double FreshLoad(bool *failed)
{
   uint64_t flags = g_flags;
   ResetObjectStore();
   g_flags = flags;
   InitObjects();
   double seconds = Seconds(LoadObjects, failed);
   ActivateObjectStore();
   StopTemplateUpdateThread();
   return seconds;
}

static bool Replay(const std::vector<HAJournalEntry> &entries)
{
   for (size_t start = 0; start < entries.size(); start += BATCH)
      HAApplyJournalEntries(std::vector<HAJournalEntry>(entries.begin() + start, entries.begin() + std::min(entries.size(), start + BATCH)));
   return true;
}

int BenchMain(int argc, char *argv[])
{
   int nodes = 10000;
   if (!ParseIntOptions(argc, argv, {{'n', &nodes}}))
   {
      fprintf(stderr, "usage: ha-replay-bench [-n nodes]\n");
      return 2;
   }
   if (!Postgres().available())
   {
      printf("Journal replay: skipped, no PostgreSQL server reachable\n");
      return 0;
   }
   if (!StartCoreDatabase(PostgresDatabase()))
      return 1;
   InitObjects();
   std::vector<HAJournalEntry> entries = SavedEntries(BuildNodeTree(nodes));
   size_t expected = g_idxObjectById.size();

   std::vector<double> loads, replays;
   bool loadFailed = false, wrongStore = false;
   for (int r = 0; r < RUNS && !loadFailed; r++)
   {
      loads.push_back(FreshLoad(&loadFailed));
      wrongStore = wrongStore || g_idxObjectById.size() != expected;
      replays.push_back(Seconds([&] { return Replay(entries); }, &wrongStore));
      wrongStore = wrongStore || g_idxObjectById.size() != expected;
   }
   if (loadFailed)
   {
      printf("Journal replay: the fresh load failed\n");
      return 1;
   }
   printf("PostgreSQL journal replay: %zu entries of %d nodes with an interface each: HAApplyJournalEntries %.2f s, "
          "fresh load %.2f s of %zu objects, ratio %.2f (goal at most 1.0)%s\n",
          entries.size(), nodes, Median(replays), Median(loads), expected, Median(replays) / Median(loads),
          wrongStore ? " -- the store lost or gained objects" : "");
   DBConnectionPoolShutdown();
   return wrongStore ? 1 : 0;
}
