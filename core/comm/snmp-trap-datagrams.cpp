// The bounded hand-off between the trap port's reader and its decoder.
#include "snmp-trap-datagrams.h"
#include "snmp-trap-drops.h"

// The decoder waits without gathering: the reader's batches are already
// whole recvmmsg reads, and a gathering pause would only add latency.
static const uint32_t NO_GATHERING = 0;
static const size_t BATCHES_PER_TAKE = 1024;

bool TrapDatagramHandOff::offer(std::unique_ptr<TrapDatagramBatch> batch)
{
   size_t footprint = batch->footprint();
   size_t count = batch->datagrams.size();
   if (m_queuedBytes.load(std::memory_order_relaxed) + footprint > m_byteLimit)
   {
      CountTrapsDroppedAtHandOff(count);
      return false;
   }
   m_queuedBytes.fetch_add(footprint, std::memory_order_relaxed);
   m_queuedDatagrams.fetch_add(count, std::memory_order_relaxed);
   m_queue.put(batch.release());
   return true;
}

bool TrapDatagramHandOff::take(std::vector<std::unique_ptr<TrapDatagramBatch>> *batches)
{
   std::vector<TrapDatagramBatch *> taken;
   bool stopped = m_queue.getAll(taken, BATCHES_PER_TAKE, NO_GATHERING, UINT32_MAX);
   for (TrapDatagramBatch *batch : taken)
   {
      m_queuedBytes.fetch_sub(batch->footprint(), std::memory_order_relaxed);
      m_queuedDatagrams.fetch_sub(batch->datagrams.size(), std::memory_order_relaxed);
      batches->emplace_back(batch);
   }
   return !stopped;
}

void TrapDatagramHandOff::stop()
{
   m_queue.putStopMarker();
}
