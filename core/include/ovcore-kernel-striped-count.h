// A count that many threads change often and few threads read: a single
// counter is one cache line that every changing thread contends for (once
// or more for each event on each processing thread), so the count is spread
// over stripes on cache lines of their own, each thread changing one; a
// reader adds them up.
//
// Thread-safety: any thread. add is sequentially consistent unless asked
// otherwise; the readers' loads are sequentially consistent.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// A thread's stripe, chosen at its first add, kept one above the stripe so
// that its constant zero means "not chosen yet": initialised that way and
// initial-exec, the lookup is two loads with no call into the dynamic linker
// (see ovcore-kernel-thread-object.h). Both are defined once, in the core
// library: code built into a module with hidden visibility would otherwise
// keep a copy of its own, giving a thread one stripe there and another in
// the core, so that a count entered in one and left in the other would
// never be seen at zero again.
[[gnu::tls_model("initial-exec")]] extern thread_local constinit size_t g_threadStripePlusOne;
// The threads' turns, one per thread in the order of their first adds.
size_t NextThreadStripeTurn();

class StripedCount
{
 public:
   void add(int64_t n, std::memory_order order = std::memory_order_seq_cst) { stripe().fetch_add(n, order); }

   int64_t sum() const
   {
      int64_t total = 0;
      for (const Stripe &s : m_stripes)
         total += s.count.load();
      return total;
   }

   // True when no stripe counts anything; for counts that never go below
   // zero on any stripe, as when each thread takes off what it added.
   bool allZero() const
   {
      for (const Stripe &s : m_stripes)
         if (s.count.load() != 0)
            return false;
      return true;
   }

 private:
   static constexpr size_t STRIPES = 16;
   struct alignas(64) Stripe
   {
      std::atomic<int64_t> count{0};
   };
   Stripe m_stripes[STRIPES];

   std::atomic<int64_t> &stripe()
   {
      if (g_threadStripePlusOne == 0) [[unlikely]]
         g_threadStripePlusOne = NextThreadStripeTurn() % STRIPES + 1;
      return m_stripes[g_threadStripePlusOne - 1].count;
   }
};
