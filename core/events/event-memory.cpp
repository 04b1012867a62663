// The memory pool of events and their parameter blocks: size classes kept per thread and
// traded a batch at a time with a shared stock, which gives its surplus back.
#include "event-memory.h"

#include "ovcore-kernel-thread-object.h"

#include <cpuid.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

// Blocks come in sizes of whole granules up to the largest pooled size;
// a bigger request goes to the C library's allocator.
static const size_t GRANULE = 256;
static const size_t SIZE_CLASSES = 16;
static const size_t UNPOOLED = SIZE_CLASSES;
// Small enough that the many threads which post an event now and then hold
// little memory idle.
static const size_t BATCH = 32;
static const size_t LOCAL_LIMIT = 2 * BATCH;
// What the shared stock keeps of one size class beyond this goes back to
// the C library, so a burst does not hold its memory for ever.
static const size_t SHARED_LIMIT_BYTES = 16 * 1024 * 1024;

static size_t ClassBytes(size_t sizeClass)
{
   return (sizeClass + 1) * GRANULE;
}

struct SharedStock
{
   std::mutex lock;
   std::vector<void *> blocks[SIZE_CLASSES];
};

// Never destroyed: threads may still return blocks while the process ends.
static SharedStock &Shared()
{
   static SharedStock *stock = new SharedStock();
   return *stock;
}

static void ReleaseBlock(void *block, size_t sizeClass)
{
   ASAN_UNPOISON_MEMORY_REGION(block, ClassBytes(sizeClass));
   free(block);
}

// Moves count blocks from the end of local to the shared stock.
static void GiveToShared(std::vector<void *> &local, size_t sizeClass, size_t count)
{
   SharedStock &shared = Shared();
   std::vector<void *> surplus;
   {
      std::lock_guard<std::mutex> guard(shared.lock);
      std::vector<void *> &stock = shared.blocks[sizeClass];
      size_t limit = SHARED_LIMIT_BYTES / ClassBytes(sizeClass);
      size_t room = (stock.size() < limit) ? limit - stock.size() : 0;
      size_t kept = std::min(count, room);
      stock.insert(stock.end(), local.end() - count, local.end() - (count - kept));
      surplus.assign(local.end() - (count - kept), local.end());
   }
   local.resize(local.size() - count);
   for (void *block : surplus)
      ReleaseBlock(block, sizeClass);
}

static void TakeFromShared(std::vector<void *> &local, size_t sizeClass)
{
   SharedStock &shared = Shared();
   std::lock_guard<std::mutex> guard(shared.lock);
   std::vector<void *> &stock = shared.blocks[sizeClass];
   size_t count = std::min(BATCH, stock.size());
   local.insert(local.end(), stock.end() - count, stock.end());
   stock.resize(stock.size() - count);
}

struct LocalStock
{
   std::vector<void *> blocks[SIZE_CLASSES];
   ~LocalStock();
};

// A thread's frees after its stock is gone (from other thread-local
// destructors) go straight to the shared stock.
[[gnu::tls_model("initial-exec")]] static thread_local LocalStock *t_stock = nullptr;
[[gnu::tls_model("initial-exec")]] static thread_local bool t_stockGone = false;

LocalStock::~LocalStock()
{
   for (size_t sizeClass = 0; sizeClass < SIZE_CLASSES; sizeClass++)
      GiveToShared(blocks[sizeClass], sizeClass, blocks[sizeClass].size());
}

// Null once the thread's stock is gone.
static std::vector<void *> *LocalBlocks(size_t sizeClass)
{
   LocalStock *stock = ThreadObjectUnlessGone(t_stock, t_stockGone);
   return (stock != nullptr) ? &stock->blocks[sizeClass] : nullptr;
}

// A block comes back from the thread that freed it, which last wrote it,
// so the first writes into it wait for its lines to move over. The lines
// of the block a thread will take next are fetched for writing as it
// takes one, so they arrive while it works on the event: as many as this
// request of the class covers, up to the first six, which hold what the
// posting thread writes of an event and of a parameter block. More lines
// than that at once fill the core's miss buffers and stall the thread on
// the fetches themselves. A fetch for reading would leave each line shared
// with the thread that freed it, and the first write would still wait for
// the other copy to go, so the fetch asks for the line to own where the
// processor can.
static const size_t CACHE_LINE = 64;
static const size_t PREFETCHED_BYTES = 6 * CACHE_LINE;

static bool CanPrefetchForOwning()
{
   unsigned int eax, ebx, ecx, edx;
   return (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0) && ((ecx & bit_PRFCHW) != 0);
}

// Written out, since the compiler's prefetch for writing falls back to one
// for reading on the baseline instruction set.
static void PrefetchLinesForOwning(const char *start, const char *end)
{
   for (const char *line = start; line < end; line += CACHE_LINE)
      asm volatile("prefetchw %0" : : "m"(*line));
}

// Where the processor has no such fetch.
static void PrefetchLinesForSharing(const char *start, const char *end)
{
   for (const char *line = start; line < end; line += CACHE_LINE)
      __builtin_prefetch(line, 1);
}

static void PrefetchForWriting(const void *block, size_t bytes)
{
   static const bool owning = CanPrefetchForOwning();
   const char *start = static_cast<const char *>(block);
   const char *end = start + std::min(bytes, PREFETCHED_BYTES);
   if (owning)
      PrefetchLinesForOwning(start, end);
   else
      PrefetchLinesForSharing(start, end);
}

// Whole lines, so that an event's lines are the fewest it can lie on.
static void *AllocateBlock(size_t sizeClass)
{
   return aligned_alloc(CACHE_LINE, ClassBytes(sizeClass));
}

static void *TakeBlock(size_t sizeClass, size_t bytes)
{
   std::vector<void *> *local = LocalBlocks(sizeClass);
   if (local == nullptr)
      return AllocateBlock(sizeClass);
   if (local->empty())
      TakeFromShared(*local, sizeClass);
   if (local->empty())
      return AllocateBlock(sizeClass);
   void *block = local->back();
   local->pop_back();
   if (!local->empty())
      PrefetchForWriting(local->back(), bytes);
   ASAN_UNPOISON_MEMORY_REGION(block, ClassBytes(sizeClass));
   return block;
}

static void ReturnBlock(void *block, size_t sizeClass)
{
   ASAN_POISON_MEMORY_REGION(block, ClassBytes(sizeClass));
   std::vector<void *> *local = LocalBlocks(sizeClass);
   if (local == nullptr)
   {
      std::vector<void *> single{block};
      GiveToShared(single, sizeClass, 1);
      return;
   }
   local->push_back(block);
   if (local->size() > LOCAL_LIMIT)
      GiveToShared(*local, sizeClass, BATCH);
}

// A free names the size it asked for, so a block carries no header: an
// event begins on its block's first line and lies on the fewest lines.
static size_t SizeClassOf(size_t size)
{
   return (size <= SIZE_CLASSES * GRANULE) ? (std::max<size_t>(size, 1) - 1) / GRANULE : UNPOOLED;
}

void *AllocateEventMemory(size_t size)
{
   size_t sizeClass = SizeClassOf(size);
   void *block = (sizeClass != UNPOOLED) ? TakeBlock(sizeClass, size) : malloc(size);
   if (block == nullptr)
      throw std::bad_alloc();
   return block;
}

void FreeEventMemory(void *block, size_t size)
{
   if (block == nullptr)
      return;
   size_t sizeClass = SizeClassOf(size);
   if (sizeClass == UNPOOLED)
      free(block);
   else
      ReturnBlock(block, sizeClass);
}
