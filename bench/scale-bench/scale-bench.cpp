// Start-up and creation at scale. Databases of each size on each layout are
// grown once through a real server's web API and kept in the directory
// given (a later run reuses them and the creation times stored beside
// them; without one they go with the run); each is then started the number of times asked, taking turns with
// SQLite reading the same rows. Printed: the creation time of every
// thousandth node, and per database the medians of the time and CPU to
// ready and the resident size at ready and after the settling time (for
// the largest size; 10 s for the others), beside the raw read, then the
// goals.
//
// With -k the largest database is stopped instead, the number of times
// asked by each of SIGTERM and the console's "down", each on a fresh
// copy after the settling time; with -p also on that PostgreSQL database
// (empty, or holding the largest database of one layout migrated by a
// former run), the stops taking turns with SQLite's. Printed: each stop's
// time from the signal to the exit, on PostgreSQL its commits and rows
// written, and the medians.
//
//   scale-bench [-d <directory>] [-s 1000,5000,20000] [-l both|default|single]
//               [-n starts] [-w settle seconds] [-t item clients]
//               [-k [-p server,database,login]]
#include "orvaned-process.h"
#include "scale-databases.h"
#include "scale-starts.h"
#include "scale-stops.h"

#include "tunnel-bench/median.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct Options
{
   std::string directory;
   std::vector<int> sizes = {1000, 5000, 20000};
   std::vector<DataLayout> layouts = {DataLayout::TablePerNode, DataLayout::SingleTable};
   int starts = 3;
   int settleSeconds = 60;
   GrowthOptions growth;
   bool stops = false;
   std::string postgres;
};

std::vector<int> ParseSizes(const char *text)
{
   std::vector<int> sizes;
   std::istringstream list(text);
   std::string size;
   while (std::getline(list, size, ','))
      sizes.push_back(std::atoi(size.c_str()));
   return sizes;
}

bool ParseOptions(int argc, char **argv, Options *options)
{
   int c;
   while ((c = getopt(argc, argv, "d:s:l:n:w:t:kp:")) != -1)
   {
      switch (c)
      {
      case 'd': options->directory = optarg; break;
      case 's': options->sizes = ParseSizes(optarg); break;
      case 'l':
         if (std::string(optarg) == "default")
            options->layouts = {DataLayout::TablePerNode};
         else if (std::string(optarg) == "single")
            options->layouts = {DataLayout::SingleTable};
         break;
      case 'n': options->starts = std::atoi(optarg); break;
      case 'w': options->settleSeconds = std::atoi(optarg); break;
      case 't': options->growth.itemThreads = std::atoi(optarg); break;
      case 'k': options->stops = true; break;
      case 'p': options->postgres = optarg; break;
      default: return false;
      }
   }
   // One PostgreSQL database holds one layout's.
   bool onePostgresLayout = options->postgres.empty() || (options->stops && options->layouts.size() == 1);
   return !options->sizes.empty() && options->starts > 0 && onePostgresLayout;
}

std::string CreationTimesPath(const Options &options, DataLayout layout)
{
   return options.directory + "/" + ((layout == DataLayout::SingleTable) ? "single" : "default") + ".creation-ms";
}

// A later run may ask for some of the sizes grown before.
bool IsGrown(const Options &options, DataLayout layout)
{
   for (int size : options.sizes)
      if (!std::filesystem::exists(SnapshotPath(options.directory, layout, size)))
         return false;
   return std::filesystem::exists(CreationTimesPath(options, layout));
}

bool LoadOrGrow(const Options &options, DataLayout layout, Growth *growth)
{
   std::string times = CreationTimesPath(options, layout);
   if (IsGrown(options, layout))
   {
      std::ifstream file(times);
      for (double ms; file >> ms;)
         growth->nodeCreationMs.push_back(ms);
      return true;
   }
   if (!GrowDatabases(layout, options.sizes, options.growth, options.directory, growth))
      return false;
   std::ofstream file(times);
   for (double ms : growth->nodeCreationMs)
      file << ms << "\n";
   return true;
}

// The median of the 100 creations that end at the thousandth node.
double ThousandthCreationMs(const Growth &growth, size_t thousandth)
{
   std::vector<double> window(growth.nodeCreationMs.begin() + static_cast<std::ptrdiff_t>(thousandth - 100),
                              growth.nodeCreationMs.begin() + static_cast<std::ptrdiff_t>(thousandth));
   return Median(window);
}

// The 99th percentile of the thousand creations that end at the thousandth
// node: a creation stalled now and then shows here, not in the median.
double ThousandthCreationP99Ms(const Growth &growth, size_t thousandth)
{
   std::vector<double> window(growth.nodeCreationMs.begin() + static_cast<std::ptrdiff_t>(thousandth - 1000),
                              growth.nodeCreationMs.begin() + static_cast<std::ptrdiff_t>(thousandth));
   std::sort(window.begin(), window.end());
   return window[window.size() * 99 / 100];
}

void ReportCreations(DataLayout layout, const Growth &growth)
{
   printf("%s, node creation through the web API (median of the 100 creations up to each thousandth node; 99th percentile of "
          "the 1,000 up to it, goal <= 3 x the median), ms:\n",
          LayoutName(layout));
   for (size_t n = 1000; n <= growth.nodeCreationMs.size(); n += 1000)
      printf("  %zu: %.1f, p99 %.1f (%.1f x)\n", n, ThousandthCreationMs(growth, n), ThousandthCreationP99Ms(growth, n),
             ThousandthCreationP99Ms(growth, n) / ThousandthCreationMs(growth, n));
   if (growth.nodeCreationMs.size() >= 1000)
      printf("  last thousandth / first: %.2f (goal <= 2)\n",
             ThousandthCreationMs(growth, growth.nodeCreationMs.size() / 1000 * 1000) / ThousandthCreationMs(growth, 1000));
   fflush(stdout);
}

struct Medians
{
   double ready, cpu, rssReady, rssLater, raw, rawCpu;
};

// The memory goals are on the largest size; the smaller ones are looked at
// again after a short while only.
const int SHORT_SETTLE_SECONDS = 10;

// Starts and raw reads take turns, the first run starting with the server.
bool MeasureDatabase(const std::string &label, const std::string &database, const Options &options, int settleSeconds, Medians *medians)
{
   std::vector<double> ready, cpu, rssReady, rssLater, raw, rawCpu;
   RawReadFigures read;
   for (int run = 0; run < options.starts; run++)
   {
      StartFigures start;
      bool serverFirst = (run % 2 == 0);
      if (!serverFirst && !RawRead(database, &read))
         return false;
      if (!TimedStart(database, settleSeconds, &start))
         return false;
      if (serverFirst && !RawRead(database, &read))
         return false;
      printf("%s run %d: ready %.2f s, CPU %.2f s, RSS %.0f MB, %d s later %.0f MB; raw read %.3f s (CPU %.3f s, %lld rows, %d tables)\n",
             label.c_str(), run + 1, start.readySeconds, start.cpuSeconds, start.rssReadyMb, settleSeconds, start.rssLaterMb,
             read.seconds, read.cpuSeconds, read.rows, read.tables);
      fflush(stdout);
      ready.push_back(start.readySeconds);
      cpu.push_back(start.cpuSeconds);
      rssReady.push_back(start.rssReadyMb);
      rssLater.push_back(start.rssLaterMb);
      raw.push_back(read.seconds);
      rawCpu.push_back(read.cpuSeconds);
   }
   *medians = Medians{Median(ready), Median(cpu), Median(rssReady), Median(rssLater), Median(raw), Median(rawCpu)};
   printf("%s, median of %d: ready %.2f s, CPU %.2f s, RSS at ready %.0f MB, %d s later %.0f MB; raw read %.3f s (CPU %.3f s)\n",
          label.c_str(), options.starts, medians->ready, medians->cpu, medians->rssReady, settleSeconds, medians->rssLater,
          medians->raw, medians->rawCpu);
   fflush(stdout);
   return true;
}

const char *Verdict(bool met)
{
   return met ? "met" : "missed";
}

// withoutItems: null when the largest size has no copy without items.
void ReportGoals(DataLayout layout, const Options &options, const std::map<int, Medians> &bySize, const Medians *withoutItems)
{
   int largest = options.sizes.back();
   const Medians &top = bySize.at(largest);
   double items = static_cast<double>(largest) * options.growth.itemsPerNode;
   printf("%s, goals:\n", LayoutName(layout));
   if (layout == DataLayout::TablePerNode && bySize.count(5000) && largest == 20000)
      printf("  20,000 nodes ready in %.2f s = %.2f x the 5,000 nodes' %.2f s (goal <= 4 x and <= 20 s): %s\n", top.ready,
             top.ready / bySize.at(5000).ready, bySize.at(5000).ready, Verdict(top.ready <= 4 * bySize.at(5000).ready && top.ready <= 20));
   if (layout == DataLayout::SingleTable)
      printf("  %d nodes ready in %.2f s (goal <= 10 s): %s\n", largest, top.ready, Verdict(top.ready <= 10));
   printf("  RSS %d s after ready %.0f MB against %.0f MB at ready, +%.1f %% (goal <= 10 %%): %s\n", options.settleSeconds, top.rssLater,
          top.rssReady, 100 * (top.rssLater / top.rssReady - 1), Verdict(top.rssLater <= 1.1 * top.rssReady));
   if (withoutItems != nullptr)
   {
      double perItemKb = (top.rssLater - withoutItems->rssLater) * 1024 / items;
      printf("  per item %.2f KB (%.0f MB with %.0f items against %.0f MB without them; goal <= 2 KB): %s\n", perItemKb, top.rssLater,
             items, withoutItems->rssLater, Verdict(perItemKb <= 2));
   }
   fflush(stdout);
}

struct StopRuns
{
   std::vector<double> seconds, commits, rowsWritten;
};

bool RecordStop(const std::string &label, const std::string &snapshot, const PostgresTarget *postgres, StopKind kind, int run,
                const Options &options, StopRuns *runs)
{
   StopFigures stop;
   if (!TimedStop(snapshot, postgres, kind, options.settleSeconds, &stop))
      return false;
   printf("%s, %s run %d: %.3f s to exit (code %d)", label.c_str(), StopKindName(kind), run + 1, stop.seconds, stop.exitCode);
   if (postgres != nullptr)
      printf(", %lld commits, %lld rows written", stop.commits, stop.rowsWritten);
   printf("\n");
   fflush(stdout);
   runs->seconds.push_back(stop.seconds);
   runs->commits.push_back(static_cast<double>(stop.commits));
   runs->rowsWritten.push_back(static_cast<double>(stop.rowsWritten));
   return true;
}

// PostgreSQL's stops take turns with SQLite's, so both see the same
// machine.
bool MeasureStops(DataLayout layout, const Options &options)
{
   std::string snapshot = SnapshotPath(options.directory, layout, options.sizes.back());
   PostgresTarget target;
   bool onPostgres = !options.postgres.empty();
   if (onPostgres && !(ParsePostgresTarget(options.postgres, &target) && MigrateSnapshotInto(snapshot, target)))
      return false;
   std::string label = std::string(LayoutName(layout)) + ", " + std::to_string(options.sizes.back()) + " nodes";
   for (StopKind kind : {StopKind::Terminate, StopKind::ConsoleDown})
   {
      StopRuns sqlite, postgres;
      for (int run = 0; run < options.starts; run++)
         if (!RecordStop(label + ", SQLite", snapshot, nullptr, kind, run, options, &sqlite) ||
             (onPostgres && !RecordStop(label + ", PostgreSQL", snapshot, &target, kind, run, options, &postgres)))
            return false;
      printf("%s, %s, median of %d: SQLite %.3f s", label.c_str(), StopKindName(kind), options.starts, Median(sqlite.seconds));
      if (onPostgres)
         printf("; PostgreSQL %.3f s, %.0f commits, %.0f rows written", Median(postgres.seconds), Median(postgres.commits),
                Median(postgres.rowsWritten));
      printf("\n");
      fflush(stdout);
   }
   return true;
}

bool MeasureLayout(DataLayout layout, const Options &options)
{
   Growth growth;
   if (!LoadOrGrow(options, layout, &growth))
      return false;
   if (options.stops)
      return MeasureStops(layout, options);
   ReportCreations(layout, growth);
   std::map<int, Medians> bySize;
   for (int size : options.sizes)
   {
      std::string label = std::string(LayoutName(layout)) + ", " + std::to_string(size) + " nodes, " +
                          std::to_string(size * options.growth.itemsPerNode) + " items";
      int settle = (size == options.sizes.back()) ? options.settleSeconds : std::min(options.settleSeconds, SHORT_SETTLE_SECONDS);
      if (!MeasureDatabase(label, SnapshotPath(options.directory, layout, size), options, settle, &bySize[size]))
         return false;
   }
   std::string base = NoItemsSnapshotPath(options.directory, layout, options.sizes.back());
   if (!std::filesystem::exists(base))
   {
      ReportGoals(layout, options, bySize, nullptr);
      return true;
   }
   Medians withoutItems;
   if (!MeasureDatabase(std::string(LayoutName(layout)) + ", " + std::to_string(options.sizes.back()) + " nodes, no items", base, options,
                        options.settleSeconds, &withoutItems))
      return false;
   ReportGoals(layout, options, bySize, &withoutItems);
   return true;
}
} // namespace

int main(int argc, char **argv)
{
   Options options;
   if (!ParseOptions(argc, argv, &options))
   {
      fprintf(stderr, "usage: scale-bench [-d <directory>] [-s 1000,5000,20000] [-l both|default|single] [-n starts] [-w settle seconds] "
                      "[-t item clients] "
                      "[-k [-p server,database,login]] (-p with one layout)\n");
      return 2;
   }
   TestFolder runFolder;
   if (options.directory.empty())
      options.directory = runFolder.path();
   std::filesystem::create_directories(options.directory);
   for (DataLayout layout : options.layouts)
      if (!MeasureLayout(layout, options))
         return 1;
   return 0;
}
