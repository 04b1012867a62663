// The one per-thread stripe choice of the striped counts, shared by the core
// and every module.
#include "ovcore-kernel-striped-count.h"

[[gnu::tls_model("initial-exec")]] thread_local constinit size_t g_threadStripePlusOne = 0;

size_t NextThreadStripeTurn()
{
   static std::atomic<size_t> nextTurn{0};
   return nextTurn.fetch_add(1, std::memory_order_relaxed);
}
