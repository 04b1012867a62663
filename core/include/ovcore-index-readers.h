// How many readers are inside one copy of a two-copy index. Every object
// look-up enters and leaves a copy, so a single counter was one cache line
// that all threads looking up objects contended for (several times for each
// event on each of its threads). The count is spread over stripes on cache
// lines of their own, each thread counting on one; only the writer, which is
// rare, reads them all.
//
// Thread-safety: a thread leaves on the thread it entered on. Every
// operation but leave is sequentially consistent, as the index's writer
// protocol needs (see core/kernel/index-copies.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class IndexReaderCount
{
 public:
   void enter() { stripe().fetch_add(1); }
   void leave() { stripe().fetch_sub(1, std::memory_order_release); }
   bool isEmpty() const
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
      std::atomic<int32_t> count{0};
   };
   Stripe m_stripes[STRIPES];

   std::atomic<int32_t> &stripe()
   {
      static std::atomic<size_t> nextStripe{0};
      static thread_local size_t threadStripe = nextStripe.fetch_add(1, std::memory_order_relaxed) % STRIPES;
      return m_stripes[threadStripe].count;
   }
};
