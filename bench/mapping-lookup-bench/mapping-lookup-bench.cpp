// Speed of the script function "map" by table name, in one run: 1,000
// mapping tables of 10,000 elements each, looked up from 8 threads, beside
// std::unordered_map lookups of the same tables and keys (the table by
// name, then the key, the value copied as "map" copies it); goal: "map"
// within 3 times the baseline's time. The two cases alternate over the
// repetitions and the medians decide. Then the same lookups are timed one
// by one, with no writer and while a writer saves a 100,000-element table
// over and over through the registry, and their p99 is printed.
//   mapping-lookup-bench [-n repetitions] [-t tables] [-e elements] [-l lookups per thread] [-w writer elements]
#include "bench-core-database.h"
#include "bench-core-main.h"
#include "bench-int-options.h"
#include "bench-threads.h"
#include "config-tools/mapping-table.h"

#include <ovcore-config-tools-mapping-script.h>
#include <ovcore-config-tools-mapping.h>
#include <ovcore-kernel-ids.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsl-compiler.h>
#include <ovsl-environment.h>
#include <ovsl-vm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
const int THREADS = 8;

typedef std::unordered_map<std::wstring, std::unordered_map<std::wstring, std::wstring>> BaselineTables;

// Indexes into the table names and the keys, so one list of draws serves both the script case and
// the baseline.
struct Lookup
{
   int table;
   int key;
};

std::wstring TableName(int index)
{
   return L"table-" + std::to_wstring(index);
}

std::wstring KeyText(int index)
{
   return L"key-" + std::to_wstring(index);
}

// The registry filled in memory (as the load leaves it) and its twin.
void FillTables(int tables, int elements, BaselineTables *baseline)
{
   // Held until the function returns, so the filling and the reindexing happen under one lock.
   MappingTablesWriteLock lock;
   for (int t = 0; t < tables; t++)
   {
      auto table = std::make_unique<MappingTable>();
      table->id = static_cast<uint32_t>(t + 1);
      table->name = TableName(t);
      table->hasName = true;
      // The subscript creates the twin table. The reference stays good through the inner loop,
      // which adds only to this twin and not to the outer map.
      auto &twin = (*baseline)[table->name];
      for (int e = 0; e < elements; e++)
      {
         std::wstring value = L"value-" + std::to_wstring(t) + L"-" + std::to_wstring(e);
         table->setElement(KeyText(e).c_str(), value, L"");
         twin[KeyText(e)] = value;
      }
      g_mappingTables.push_back(std::move(table));
   }
   // Runs after the last table is added and while the lock is still held.
   ReindexMappingTables();
}

// The seed is fixed by the thread number, so the draws repeat from run to run while each thread
// has its own. Both counts must be above 0, as they are the divisors of the remainders that keep
// the indexes in range.
std::vector<Lookup> ThreadLookups(int thread, int count, int tables, int elements)
{
   std::mt19937 random(static_cast<uint32_t>(thread + 1));
   std::vector<Lookup> lookups(static_cast<size_t>(count));
   for (Lookup &lookup : lookups)
      lookup = {static_cast<int>(random() % tables), static_cast<int>(random() % elements)};
   return lookups;
}

// One VM per thread with the arguments made once, so that the loop times
// the function itself; timeEach records every call's nanoseconds.
class ScriptLookups
{
 public:
   ScriptLookups(int tables, int elements)
   {
      OVSL_CompilationDiagnostic diag;
      // The script is never run; the VM is there to make the values and to be handed to F_map.
      m_vm.reset(OVSLCompileAndCreateVM("return 0;", new OVSL_Environment(), &diag));
      for (int t = 0; t < tables; t++)
         m_names.push_back(m_vm->createValue(TableName(t).c_str()));
      for (int e = 0; e < elements; e++)
         m_keys.push_back(m_vm->createValue(KeyText(e).c_str()));
   }
   // The body runs before the members are destroyed, so the values go back to a VM that still
   // exists.
   ~ScriptLookups()
   {
      for (OVSL_Value *value : m_names)
         m_vm->releaseValue(value);
      for (OVSL_Value *value : m_keys)
         m_vm->releaseValue(value);
   }

   // Number of lookups that found their element.
   size_t run(const std::vector<Lookup> &lookups, std::vector<int64_t> *timeEach)
   {
      size_t found = 0;
      for (const Lookup &lookup : lookups)
      {
         auto start = std::chrono::steady_clock::now();
         // The arguments are reused by later lookups and released only in the destructor; the
         // result belongs to this loop, which releases it within the timed span.
         OVSL_Value *argv[2] = {m_names[lookup.table], m_keys[lookup.key]};
         OVSL_Value *result = nullptr;
         F_map(2, argv, &result, m_vm.get());
         if (!result->isNull())
            found++;
         m_vm->releaseValue(result);
         if (timeEach != nullptr)
            timeEach->push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
      }
      return found;
   }

 private:
   std::unique_ptr<OVSL_VM> m_vm;
   std::vector<OVSL_Value *> m_names;
   std::vector<OVSL_Value *> m_keys;
};

// Neither the table nor the key text is built here: both come ready made from the vectors, as the
// script case has its values ready.
size_t BaselineRun(const BaselineTables &baseline, const std::vector<Lookup> &lookups, const std::vector<std::wstring> &names,
                   const std::vector<std::wstring> &keys)
{
   size_t found = 0;
   for (const Lookup &lookup : lookups)
   {
      auto table = baseline.find(names[lookup.table]);
      if (table == baseline.end())
         continue;
      auto element = table->second.find(keys[lookup.key]);
      if (element == table->second.end())
         continue;
      // The copy is part of the measured work, and testing it afterwards keeps it in use. The
      // values from FillTables are never empty, so a hit counts as 1.
      std::wstring copy = element->second;
      found += copy.empty() ? 0 : 1;
   }
   return found;
}

template <typename Body> double SecondsOf(Body body)
{
   auto start = std::chrono::steady_clock::now();
   body();
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so the caller's order is kept. With five values it returns the third smallest;
// with an even number, the upper of the two middle ones. The list must not be empty.
double Median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   return values[values.size() / 2];
}

// For 1,600,000 times a fraction of 0.99 picks about index 1,584,000. A fraction of 1.0 would land
// one past the end, so the index is capped at the last one, which gives the maximum. The list must
// not be empty.
int64_t Percentile(std::vector<int64_t> values, double fraction)
{
   std::sort(values.begin(), values.end());
   return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// Each element takes a step of ten field ids and fills the first two, key and value: element 3
// sits at VID_LIST_BASE + 30 and + 31.
std::unique_ptr<OVCPMessage> LargeTableMessage(uint32_t id, int elements)
{
   auto msg = std::make_unique<OVCPMessage>();
   msg->setField(VID_MAPPING_TABLE_ID, id);
   msg->setField(VID_NAME, L"large");
   msg->setField(VID_FLAGS, static_cast<uint32_t>(0));
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(elements));
   uint32_t base = VID_LIST_BASE;
   for (int e = 0; e < elements; e++, base += 10)
   {
      msg->setField(base, KeyText(e).c_str());
      msg->setField(base + 1, (L"large-" + std::to_wstring(e)).c_str());
   }
   return msg;
}

// Every lookup's nanoseconds over all threads; saves counts the writer's
// completed saves (none without one).
std::vector<int64_t> TimedLookups(std::vector<std::unique_ptr<ScriptLookups>> &scripts, const std::vector<std::vector<Lookup>> &lookups,
                                  int writerElements, int *saves, double *saveSeconds)
{
   // Each thread appends to its own list, so recording needs no lock; the lists are merged once
   // the threads are done.
   std::vector<std::vector<int64_t>> times(THREADS);
   std::atomic<bool> done{false};
   std::thread writer;
   std::unique_ptr<OVCPMessage> msg;
   *saves = 0;
   *saveSeconds = 0;
   if (writerElements > 0)
   {
      // The first save goes out with id 0, before the lookups and outside the count. The writer's
      // message is then built with the id that this save left here, so the repeated saves all name
      // that one table.
      uint32_t id = 0;
      UpdateMappingTable(*LargeTableMessage(0, writerElements), &id, MappingTableAudit());
      msg = LargeTableMessage(id, writerElements);
      writer = std::thread(
          [&]()
          {
             uint32_t ignored;
             // The flag is looked at between saves, so a save under way when the lookups end is
             // finished and counted.
             while (!done)
             {
                *saveSeconds += SecondsOf([&]() { UpdateMappingTable(*msg, &ignored, MappingTableAudit()); });
                (*saves)++;
             }
          });
   }
   OnThreads(THREADS, [&](int t) { scripts[t]->run(lookups[t], &times[t]); });
   done = true;
   // The join must come before the return: the thread uses locals of this function by reference,
   // and the caller reads the plain counters next. Without a writer the thread is not joinable and
   // this is skipped.
   if (writer.joinable())
      writer.join();
   std::vector<int64_t> all;
   for (const auto &list : times)
      all.insert(all.end(), list.begin(), list.end());
   return all;
}
} // namespace

int BenchMain(int argc, char *argv[])
{
   // With -w 0 the second timed pass has no writer either, and the summary shows 0 saves.
   int repetitions = 5, tables = 1000, elements = 10000, perThread = 200000, writerElements = 100000;
   if (!ParseIntOptions(argc, argv, {{'n', &repetitions}, {'t', &tables}, {'e', &elements}, {'l', &perThread}, {'w', &writerElements}}))
   {
      fprintf(stderr, "usage: mapping-lookup-bench [-n repetitions] [-t tables] [-e elements] [-l lookups per thread] [-w writer elements]\n");
      return 1;
   }
   if (!StartCoreDatabase("mapping-lookup-bench.db") || !InitIdTable())
   {
      fprintf(stderr, "cannot start the database\n");
      return 1;
   }
   LoadMappingTables();
   BaselineTables baseline;
   FillTables(tables, elements, &baseline);
   std::vector<std::wstring> names, keys;
   for (int t = 0; t < tables; t++)
      names.push_back(TableName(t));
   for (int e = 0; e < elements; e++)
      keys.push_back(KeyText(e));
   std::vector<std::vector<Lookup>> lookups;
   std::vector<std::unique_ptr<ScriptLookups>> scripts;
   for (int t = 0; t < THREADS; t++)
   {
      lookups.push_back(ThreadLookups(t, perThread, tables, elements));
      // Each thread gets its own VM with its own values: with the defaults 1,000 names and 10,000
      // keys, so 88,000 values over the eight threads, all made before the timing starts.
      scripts.push_back(std::make_unique<ScriptLookups>(tables, elements));
   }

   std::vector<double> scriptSeconds, baselineSeconds;
   // Each thread adds its count once per run, not per lookup, so the atomics hardly touch the
   // timing. The counts add up over the repetitions: with the defaults, 8 x 200,000 x 5 =
   // 8,000,000 if every lookup hits.
   std::atomic<size_t> scriptFound{0}, baselineFound{0};
   for (int r = 0; r < repetitions; r++)
   {
      scriptSeconds.push_back(SecondsOf([&]() { OnThreads(THREADS, [&](int t) { scriptFound += scripts[t]->run(lookups[t], nullptr); }); }));
      baselineSeconds.push_back(
          SecondsOf([&]() { OnThreads(THREADS, [&](int t) { baselineFound += BaselineRun(baseline, lookups[t], names, keys); }); }));
   }
   // The lookups of one repetition, to match the median time of one repetition. The cast comes
   // first so that the product is not computed as an int.
   double total = static_cast<double>(THREADS) * perThread;
   double scriptMedian = Median(scriptSeconds), baselineMedian = Median(baselineSeconds);
   printf("%d tables x %d elements, %d threads x %d lookups, median of %d alternating runs\n", tables, elements, THREADS, perThread, repetitions);
   printf("  map by name:         %8.3f s  %12.0f lookups/s  (%zu found)\n", scriptMedian, total / scriptMedian, scriptFound.load());
   printf("  std::unordered_map:  %8.3f s  %12.0f lookups/s  (%zu found)\n", baselineMedian, total / baselineMedian, baselineFound.load());
   printf("  ratio map / unordered_map: %.2f (goal <= 3)\n", scriptMedian / baselineMedian);

   int saves;
   double saveSeconds;
   std::vector<int64_t> quiet = TimedLookups(scripts, lookups, 0, &saves, &saveSeconds);
   // Overwrites the zeros that the pass without a writer left in saves and saveSeconds.
   std::vector<int64_t> busy = TimedLookups(scripts, lookups, writerElements, &saves, &saveSeconds);
   // The times are in nanoseconds, so 1e3 gives microseconds and 1e6 milliseconds. Ten saves in 2
   // s print as 200 ms each.
   printf("  lookup p99 alone: %.1f us; while a writer saves a %d-element table: p99 %.1f us, p99.9 %.1f us, max %.1f ms (%d saves, %.0f ms each)\n",
          Percentile(quiet, 0.99) / 1e3, writerElements, Percentile(busy, 0.99) / 1e3, Percentile(busy, 0.999) / 1e3,
          Percentile(busy, 1.0) / 1e6, saves, (saves > 0) ? saveSeconds * 1e3 / saves : 0.0);
   // A ratio above the goal is only printed; the exit status stays 0.
   return 0;
}
