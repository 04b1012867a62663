// Lookups per second in the global object indexes with one million objects,
// from one reader and from eight readers at once: the ID index (sorted
// copies, shared pointer copied out), the same lookup without the shared
// pointer, and the GUID index (hash copies).
// Readers take no lock, so eight readers should scale close to eightfold.
#include "netobj-test-object.h"

#include <benchmark/benchmark.h>
#include <ovcore-hash-index.h>
#include <ovcore-object-index.h>

#include <vector>

namespace
{
constexpr uint32_t OBJECT_COUNT = 1000000;

// Cheap per-thread random sequence, so that key choice costs next to nothing.
class KeySequence
{
 public:
   explicit KeySequence(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
   uint32_t next()
   {
      m_state ^= m_state << 13;
      m_state ^= m_state >> 7;
      m_state ^= m_state << 17;
      return static_cast<uint32_t>(m_state % OBJECT_COUNT);
   }

 private:
   uint64_t m_state;
};

struct PopulatedIndexes
{
   ObjectIndex byId;
   // The same objects as raw pointers: the lookup without the reference count.
   AbstractIndex<NetObj> rawById{Ownership::False};
   HashIndexBase byGuid{sizeof(uuid_t)};
   std::vector<uuid> guids;

   PopulatedIndexes()
   {
      guids.reserve(OBJECT_COUNT);
      byId.setStartupMode(true);
      rawById.setStartupMode(true);
      for (uint32_t id = 0; id < OBJECT_COUNT; id++)
      {
         guids.push_back(uuid::generate());
         auto object = std::make_shared<TestObject>(id, L"bench", OBJECT_GENERIC, guids.back());
         byId.put(id, object);
         rawById.put(id, object.get());
         byGuid.put(guids.back().getValue(), object);
      }
      byId.setStartupMode(false);
      rawById.setStartupMode(false);
   }
};

PopulatedIndexes &Indexes()
{
   static PopulatedIndexes indexes;
   return indexes;
}

void BM_ObjectIndexGet(benchmark::State &state)
{
   ObjectIndex &index = Indexes().byId;
   KeySequence keys(state.thread_index() + 1);
   for (auto _ : state)
      benchmark::DoNotOptimize(index.get(keys.next()));
   state.SetItemsProcessed(state.iterations());
}

void BM_RawIndexGet(benchmark::State &state)
{
   AbstractIndex<NetObj> &index = Indexes().rawById;
   KeySequence keys(state.thread_index() + 1);
   for (auto _ : state)
      benchmark::DoNotOptimize(index.get(keys.next()));
   state.SetItemsProcessed(state.iterations());
}

void BM_GuidIndexGet(benchmark::State &state)
{
   PopulatedIndexes &indexes = Indexes();
   KeySequence keys(state.thread_index() + 1);
   for (auto _ : state)
      benchmark::DoNotOptimize(indexes.byGuid.get(indexes.guids[keys.next()].getValue()));
   state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_ObjectIndexGet)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_RawIndexGet)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_GuidIndexGet)->Threads(1)->Threads(8)->UseRealTime();
