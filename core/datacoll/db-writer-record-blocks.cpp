// Where the data writers' records live. A value costs its producer a
// record and the writer that stores it the record's end; from the heap that
// was a malloc on the producer and, on the writer's thread, a free into the
// producer's arena under its lock, for every value. Records are carved
// instead from blocks: each producing thread carves its own block in turn
// (no lock, no atomic), so the records one thread queues lie packed in
// memory, and a block counts the records still living in it, so that it
// goes back to a list of free blocks once the last of them is written or
// dropped, whichever thread that happens on. Only taking and giving back a
// whole block takes a lock.
#include "db-writer-internal.h"

#include <ovcore-kernel-thread-object.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace
{
constexpr size_t RECORD_BLOCK_SIZE = 16384;
constexpr size_t CACHE_LINE = 64;

// The number of living records counts every slot from the start, and one
// more for the thread carving the block; that thread gives back the slots
// it did not carve when it leaves the block, so the count reaches zero only
// once the block is left and its last record is gone. The count has a
// cache line of its own, away from the records their producer writes.
struct alignas(CACHE_LINE) RecordBlock
{
   std::atomic<uint32_t> living;
};

// A slot is its block's address, then the record: a record finds its block
// without the block being aligned on its size, which the heap pays for
// with as much memory again.
constexpr size_t RECORD_SLOT_SIZE =
    (sizeof(RecordBlock *) + sizeof(IDataRecord) + alignof(IDataRecord) - 1) / alignof(IDataRecord) * alignof(IDataRecord);
constexpr size_t FIRST_RECORD_SLOT = sizeof(RecordBlock);
constexpr uint32_t RECORD_SLOTS = static_cast<uint32_t>((RECORD_BLOCK_SIZE - FIRST_RECORD_SLOT) / RECORD_SLOT_SIZE);
static_assert(RECORD_SLOTS >= 32, "a record block holds too few records");
static_assert(alignof(IDataRecord) <= alignof(RecordBlock *), "a record follows its block's address");
// Free blocks kept for reuse; more go back to the heap, so that a backlog
// written away gives its memory back.
constexpr size_t MAX_FREE_RECORD_BLOCKS = 1024;

// Trivially destructible, so that records freed while the process ends
// still find it.
struct FreeRecordBlocks
{
   std::mutex lock;
   RecordBlock *blocks[MAX_FREE_RECORD_BLOCKS];
   size_t count = 0;
   std::atomic<uint64_t> allocated{0};
};
FreeRecordBlocks s_freeRecordBlocks;

RecordBlock *TakeRecordBlock()
{
   RecordBlock *block = nullptr;
   {
      std::lock_guard<std::mutex> guard(s_freeRecordBlocks.lock);
      if (s_freeRecordBlocks.count > 0)
         block = s_freeRecordBlocks.blocks[--s_freeRecordBlocks.count];
   }
   if (block == nullptr)
   {
      void *memory = std::aligned_alloc(CACHE_LINE, RECORD_BLOCK_SIZE);
      if (memory == nullptr)
         throw std::bad_alloc();
      block = new (memory) RecordBlock();
      s_freeRecordBlocks.allocated.fetch_add(1, std::memory_order_relaxed);
   }
   block->living.store(RECORD_SLOTS + 1, std::memory_order_relaxed);
   return block;
}

void GiveBackRecordBlock(RecordBlock *block)
{
   {
      std::lock_guard<std::mutex> guard(s_freeRecordBlocks.lock);
      if (s_freeRecordBlocks.count < MAX_FREE_RECORD_BLOCKS)
      {
         s_freeRecordBlocks.blocks[s_freeRecordBlocks.count++] = block;
         return;
      }
   }
   block->~RecordBlock();
   std::free(block);
   s_freeRecordBlocks.allocated.fetch_sub(1, std::memory_order_relaxed);
}

// The release orders the record's last use before the block's reuse on
// another thread.
void ReleaseRecordSlots(RecordBlock *block, uint32_t slots)
{
   if (block->living.fetch_sub(slots, std::memory_order_acq_rel) == slots)
      GiveBackRecordBlock(block);
}

// The block a thread carves its records from.
class RecordCarver
{
 public:
   RecordCarver() = default;
   RecordCarver(const RecordCarver &) = delete;
   RecordCarver &operator=(const RecordCarver &) = delete;
   ~RecordCarver() { leaveBlock(); }

   void *carve()
   {
      if (m_block == nullptr || m_carved == RECORD_SLOTS)
      {
         leaveBlock();
         m_block = TakeRecordBlock();
      }
      char *slot = reinterpret_cast<char *>(m_block) + FIRST_RECORD_SLOT + RECORD_SLOT_SIZE * m_carved++;
      *reinterpret_cast<RecordBlock **>(slot) = m_block;
      return slot + sizeof(RecordBlock *);
   }

 private:
   RecordBlock *m_block = nullptr;
   uint32_t m_carved = 0;

   void leaveBlock()
   {
      if (m_block != nullptr)
         ReleaseRecordSlots(m_block, RECORD_SLOTS - m_carved + 1);
      m_block = nullptr;
      m_carved = 0;
   }
};

[[gnu::tls_model("initial-exec")]] thread_local RecordCarver *s_recordCarver = nullptr;
} // namespace

// The class is final, so size is always its own.
void *IDataRecord::operator new(size_t)
{
   return ThreadObject(s_recordCarver).carve();
}

void IDataRecord::operator delete(void *record)
{
   if (record == nullptr)
      return;
   ReleaseRecordSlots(*(reinterpret_cast<RecordBlock **>(record) - 1), 1);
}

uint64_t RecordBlocksAllocated()
{
   return s_freeRecordBlocks.allocated.load(std::memory_order_relaxed);
}
