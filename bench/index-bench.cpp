// Lookups per second in the global object indexes with one million nodes,
// from one reader and from eight readers at once, while a writer thread
// inserts and deletes nodes all the time. Each lookup of the object store
// runs beside the raw index read it stands on, in alternating timed blocks
// of the same run:
//   FindObjectById    beside ObjectIndex::get       (goal >= 0.8 of its rate)
//   FindObjectByGUID  beside HashIndexBase::get     (goal >= 0.8)
//   FindNodeByIP      beside InetAddressIndex::get  (goal >= 0.8)
//   FindObjectByName  beside a loop over a vector of the same names with the
//                     same case-blind compare       (goal >= 0.5)
// and the ID index read without the shared pointer (AbstractIndex::get).
// An inheritable custom attribute set on the root of a 100,000-object tree
// runs beside a recursive walk of a plain tree of the same shape that stores
// the value in a per-object map without locks (goal: within 3x its time).
#include "bench-core-main.h"
#include "bench-interleave.h"
#include "bench-lookup-load.h"
#include "netobj-test-object.h"

#include <ovcore-objects-netobj.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>

#include <benchmark/benchmark.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
constexpr uint32_t OBJECT_COUNT = 1000000;
constexpr int TREE_FANOUT = 100;
constexpr int TREE_LEAVES_PER_BRANCH = 999; // root + 100 branches + 99,900 leaves
constexpr int REPETITIONS = 5;

// Node i has address 10.0.0.0 + i + 1; the writer's nodes live in 11.0.0.0/8.
InetAddress NodeAddress(uint32_t base, uint32_t i)
{
   return InetAddress(base + i + 1);
}

// One million nodes in the global indexes, inserted as the store loads them,
// with the keys the readers use.
struct Store
{
   std::vector<uint32_t> ids;
   std::vector<uuid> guids;
   std::vector<InetAddress> addresses;
   std::vector<String> names;
   // The same objects as raw pointers: the lookup without the reference count.
   AbstractIndex<NetObj> rawById{Ownership::False};

   Store()
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      g_objectsLoading = true;
      g_idxObjectById.setStartupMode(true);
      g_idxNodeById.setStartupMode(true);
      rawById.setStartupMode(true);
      for (uint32_t i = 0; i < OBJECT_COUNT; i++)
      {
         addresses.push_back(NodeAddress(0x0A000000, i));
         names.push_back(String::format(L"node-%u", i));
         auto node = std::make_shared<Node>(names.back(), addresses.back(), 0);
         NetObjInsert(node, true, false);
         ids.push_back(node->getId());
         guids.push_back(node->getGuid());
         rawById.put(node->getId(), node.get());
      }
      g_idxObjectById.setStartupMode(false);
      g_idxNodeById.setStartupMode(false);
      rawById.setStartupMode(false);
      g_objectsLoading = false;
   }
};

Store &TheStore()
{
   static Store store;
   return store;
}

// Inserts a node and deletes it again, round after round.
void ChurnNode(uint64_t round)
{
   auto node = std::make_shared<Node>(L"churn", NodeAddress(0x0B000000, static_cast<uint32_t>(round % OBJECT_COUNT)), 0);
   NetObjInsert(node, true, false);
   NetObjDeleteFromIndexes(*node);
   g_idxObjectById.remove(node->getId());
}

// Blocks of the raw read and of the lookup in turn, each block timed, so
// that both sides of the ratio see the same load at nearly the same moment.
// Counters: the rates of both sides (summed over the reader threads) and,
// for the slow cases, the time of one of each.
template <typename Raw, typename Lookup> void Paired(benchmark::State &state, int blockSize, Raw raw, Lookup lookup)
{
   using Clock = std::chrono::steady_clock;
   KeySequence keys(state.thread_index() + 1, OBJECT_COUNT);
   Clock::duration rawTime{}, lookupTime{};
   int64_t blocks = 0;
   for (auto _ : state)
   {
      Clock::time_point start = Clock::now();
      for (int i = 0; i < blockSize; i++)
         benchmark::DoNotOptimize(raw(keys.next()));
      Clock::time_point middle = Clock::now();
      for (int i = 0; i < blockSize; i++)
         benchmark::DoNotOptimize(lookup(keys.next()));
      rawTime += middle - start;
      lookupTime += Clock::now() - middle;
      blocks++;
   }
   double rawSeconds = std::chrono::duration<double>(rawTime).count();
   double lookupSeconds = std::chrono::duration<double>(lookupTime).count();
   double reads = static_cast<double>(blocks * blockSize);
   state.counters["raw_per_s"] = reads / rawSeconds;
   state.counters["lookup_per_s"] = reads / lookupSeconds;
}

constexpr int READ_BLOCK = 1000;

void IdLookup(benchmark::State &state)
{
   Store &store = TheStore();
   Paired(
       state, READ_BLOCK, [&](uint32_t k) { return g_idxObjectById.get(store.ids[k]); },
       [&](uint32_t k) { return FindObjectById(store.ids[k]); });
}

// The ID index read without the shared pointer copied out, against with it.
void IdWithoutSharedPointer(benchmark::State &state)
{
   Store &store = TheStore();
   Paired(
       state, READ_BLOCK, [&](uint32_t k) { return g_idxObjectById.get(store.ids[k]); },
       [&](uint32_t k) { return store.rawById.get(store.ids[k]); });
}

void GuidLookup(benchmark::State &state)
{
   Store &store = TheStore();
   Paired(
       state, READ_BLOCK, [&](uint32_t k) { return g_idxObjectByGUID.get(store.guids[k].getValue()); },
       [&](uint32_t k) { return FindObjectByGUID(store.guids[k]); });
}

void AddressLookup(benchmark::State &state)
{
   Store &store = TheStore();
   Paired(
       state, READ_BLOCK, [&](uint32_t k) { return g_idxNodeByAddr.get(store.addresses[k]); },
       [&](uint32_t k) { return FindNodeByIP(0, store.addresses[k]); });
}

void NameLookup(benchmark::State &state)
{
   Store &store = TheStore();
   Paired(
       state, 1,
       [&](uint32_t k)
       {
          const wchar_t *name = store.names[k];
          for (const String &candidate : store.names)
             if (ov_wcsicmp(candidate, name) == 0)
                return &candidate;
          return static_cast<const String *>(nullptr);
       },
       [&](uint32_t k) { return FindObjectByName(store.names[k]); });
}

// A container with an identifier of its own (links are kept by
// identifier), outside the global indexes.
std::shared_ptr<NetObj> TreeObject(const wchar_t *name)
{
   static uint32_t nextId = 2 * OBJECT_COUNT;
   return std::make_shared<TestObject>(nextId++, name, OBJECT_CONTAINER);
}

// The attribute tree: a root with 100 branches of 999 leaves each.
struct PlainTreeNode
{
   std::vector<PlainTreeNode *> children;
   std::unordered_map<std::wstring, std::wstring> attributes;
};

struct AttributeTrees
{
   std::shared_ptr<NetObj> root = TreeObject(L"root");
   std::vector<std::unique_ptr<PlainTreeNode>> plainNodes;
   PlainTreeNode *plainRoot;

   AttributeTrees()
   {
      plainNodes.push_back(std::make_unique<PlainTreeNode>());
      plainRoot = plainNodes.back().get();
      for (int b = 0; b < TREE_FANOUT; b++)
      {
         auto branch = TreeObject(L"branch");
         NetObj::linkObjects(root, branch);
         PlainTreeNode *plainBranch = addPlain(plainRoot);
         for (int l = 0; l < TREE_LEAVES_PER_BRANCH; l++)
         {
            NetObj::linkObjects(branch, TreeObject(L"leaf"));
            addPlain(plainBranch);
         }
      }
   }

   PlainTreeNode *addPlain(PlainTreeNode *parent)
   {
      plainNodes.push_back(std::make_unique<PlainTreeNode>());
      parent->children.push_back(plainNodes.back().get());
      return plainNodes.back().get();
   }
};

AttributeTrees &Trees()
{
   static AttributeTrees trees;
   return trees;
}

void StorePlain(PlainTreeNode *node, const std::wstring &name, const std::wstring &value)
{
   node->attributes[name] = value;
   for (PlainTreeNode *child : node->children)
      StorePlain(child, name, value);
}

// Each store is a new value, so every object really changes.
void AttributeSet(benchmark::State &state)
{
   AttributeTrees &trees = Trees();
   int n = 0;
   Paired(
       state, 1,
       [&](uint32_t)
       {
          StorePlain(trees.plainRoot, L"site", L"value-" + std::to_wstring(n++));
          return n;
       },
       [&](uint32_t)
       {
          trees.root->setCustomAttribute(L"site", SharedString((L"value-" + std::to_wstring(n++)).c_str()), 0, StateChange::SET);
          return n;
       });
}

// Medians of the repetitions by case name and reader count ("id/8"),
// gathered while the console shows them.
class SummaryReporter : public benchmark::ConsoleReporter
{
 public:
   struct Rates
   {
      double raw;
      double lookup;
   };

   void ReportRuns(const std::vector<Run> &runs) override
   {
      for (const Run &run : runs)
      {
         auto raw = run.counters.find("raw_per_s");
         auto lookup = run.counters.find("lookup_per_s");
         if (run.aggregate_name == "median" && !run.error_occurred && raw != run.counters.end() && lookup != run.counters.end())
            m_rates[run.run_name.function_name + "/" + std::to_string(run.threads)] = {raw->second.value, lookup->second.value};
      }
      ConsoleReporter::ReportRuns(runs);
   }

   const Rates *find(const std::string &key) const
   {
      auto it = m_rates.find(key);
      return (it != m_rates.end()) ? &it->second : nullptr;
   }

 private:
   std::map<std::string, Rates> m_rates;
};

// goal 0: the figure only.
void PrintRateRatio(const SummaryReporter &figures, const char *key, const char *lookup, const char *raw, double goal)
{
   const SummaryReporter::Rates *rates = figures.find(key);
   if (rates == nullptr || rates->raw <= 0)
      return;
   double ratio = rates->lookup / rates->raw;
   printf("  %-26s %12.0f/s  %-24s %12.0f/s  %5.2f", lookup, rates->lookup, raw, rates->raw, ratio);
   if (goal > 0)
      printf("  (goal >= %.1f: %s)", goal, (ratio >= goal) ? "met" : "MISSED");
   printf("\n");
}

void PrintSummary(const SummaryReporter &figures, uint64_t writerCycles)
{
   printf("\nSummary (median of %d runs; the writer inserted and deleted %llu nodes meanwhile)\n", REPETITIONS,
          static_cast<unsigned long long>(writerCycles));
   for (const char *threads : {"1", "8"})
   {
      printf("%s reader%s:\n", threads, (threads[0] == '1') ? "" : "s");
      std::string suffix = std::string("/") + threads;
      PrintRateRatio(figures, ("id" + suffix).c_str(), "FindObjectById", "ObjectIndex::get", 0.8);
      PrintRateRatio(figures, ("guid" + suffix).c_str(), "FindObjectByGUID", "HashIndexBase::get", 0.8);
      PrintRateRatio(figures, ("ip" + suffix).c_str(), "FindNodeByIP", "InetAddressIndex::get", 0.8);
      PrintRateRatio(figures, ("id-raw-pointer" + suffix).c_str(), "AbstractIndex::get", "ObjectIndex::get", 0);
   }
   PrintRateRatio(figures, "name/1", "FindObjectByName", "loop over the names", 0.5);
   const SummaryReporter::Rates *tree = figures.find("attribute/1");
   if (tree != nullptr && tree->lookup > 0)
   {
      double set = 1000 / tree->lookup, walk = 1000 / tree->raw;
      printf("  %-26s %12.1f ms  %-24s %12.1f ms  %5.2fx  (goal <= 3.0x: %s)\n", "inheritable attribute set", set, "plain recursive walk", walk,
             set / walk, (set / walk <= 3.0) ? "met" : "MISSED");
   }
}

struct Case
{
   const char *name;
   void (*function)(benchmark::State &);
};

void RegisterCases()
{
   for (Case c : {Case{"id", IdLookup}, Case{"guid", GuidLookup}, Case{"ip", AddressLookup}, Case{"id-raw-pointer", IdWithoutSharedPointer}})
      benchmark::RegisterBenchmark(c.name, c.function)->Threads(1)->Threads(8)->UseRealTime()->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
   for (Case c : {Case{"name", NameLookup}, Case{"attribute", AttributeSet}})
      benchmark::RegisterBenchmark(c.name, c.function)->UseRealTime()->Repetitions(REPETITIONS)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}

} // namespace

int BenchMain(int argc, char **argv)
{
   RegisterCases();
   if (!InitializeInterleavedBenchmarks(argc, argv))
      return 1;
   TheStore();
   Trees();
   SummaryReporter reporter;
   uint64_t writerCycles;
   {
      BackgroundWriter writer(ChurnNode);
      benchmark::RunSpecifiedBenchmarks(&reporter);
      writerCycles = writer.cycles();
   }
   PrintSummary(reporter, writerCycles);
   benchmark::Shutdown();
   return 0;
}
