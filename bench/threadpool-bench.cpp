// Dispatch cost of the thread pool: how many trivial requests per second it
// takes from one producer to completion, plain and serialised by key.
#include <benchmark/benchmark.h>
#include "ovthreadpool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace
{
class Countdown
{
   std::mutex m_lock;
   std::condition_variable m_zero;
   int m_remaining;

public:
   explicit Countdown(int count) : m_remaining(count) {}
   void done()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      if (--m_remaining == 0)
         m_zero.notify_all();
   }
   void wait()
   {
      std::unique_lock<std::mutex> guard(m_lock);
      m_zero.wait(guard, [this] { return m_remaining == 0; });
   }
};

const int BATCH = 10000;
}

static void BM_Execute(benchmark::State &state)
{
   ThreadPool *pool = ThreadPoolCreate(L"BENCH-EXEC", static_cast<int>(state.range(0)), static_cast<int>(state.range(0)));
   for (auto _ : state)
   {
      Countdown countdown(BATCH);
      for (int i = 0; i < BATCH; i++)
         ThreadPoolExecute(pool, [&countdown] { countdown.done(); });
      countdown.wait();
   }
   state.SetItemsProcessed(state.iterations() * BATCH);
   ThreadPoolDestroy(pool);
}
BENCHMARK(BM_Execute)->Arg(1)->Arg(4)->Arg(8)->UseRealTime();

// range(0) keys spread over the requests; one key means strictly one at a time.
static void BM_ExecuteSerialized(benchmark::State &state)
{
   ThreadPool *pool = ThreadPoolCreate(L"BENCH-SERIAL", 4, 4);
   int keys = static_cast<int>(state.range(0));
   wchar_t names[64][16];
   for (int k = 0; k < keys; k++)
      swprintf(names[k], 16, L"key-%d", k);
   for (auto _ : state)
   {
      Countdown countdown(BATCH);
      for (int i = 0; i < BATCH; i++)
         ThreadPoolExecuteSerialized(pool, names[i % keys], [&countdown] { countdown.done(); });
      countdown.wait();
   }
   state.SetItemsProcessed(state.iterations() * BATCH);
   ThreadPoolDestroy(pool);
}
BENCHMARK(BM_ExecuteSerialized)->Arg(1)->Arg(16)->Arg(64)->UseRealTime();
