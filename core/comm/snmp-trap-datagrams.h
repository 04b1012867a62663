// Datagrams of the trap port on their way from the thread that reads the
// sockets to the thread that decodes them: batches as one recvmmsg call
// read them, in a hand-off bounded by the bytes it holds, so that a flood
// the decoder cannot keep up with costs memory only up to the bound and the
// reader never waits. What does not fit is dropped and counted
// (snmp-trap-drops.h).
//
// Thread-safety: one reader offers, one decoder takes; queuedDatagrams may
// be read from any thread. A batch belongs to whoever holds it.
#pragma once

#include <ovinetaddr.h>
#include <ovqueue.h>
#include <ovsocket.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct TrapDatagram
{
   size_t offset; // into the batch's bytes
   size_t length;
   SockAddrBuffer sender;
};

struct TrapDatagramBatch
{
   SOCKET socket = INVALID_SOCKET;
   std::vector<uint8_t> bytes;
   std::vector<TrapDatagram> datagrams;

   // What the batch holds of the hand-off's bound.
   size_t footprint() const { return bytes.size() + datagrams.size() * sizeof(TrapDatagram); }
};

class TrapDatagramHandOff
{
 public:
   explicit TrapDatagramHandOff(size_t byteLimit) : m_byteLimit(byteLimit) {}

   // Queues the batch unless it would pass the bound; its datagrams are
   // counted as dropped then. False when dropped.
   bool offer(std::unique_ptr<TrapDatagramBatch> batch);
   // Moves the queued batches to the end of batches, waiting for the first;
   // false once stop has been called and everything before it was taken.
   bool take(std::vector<std::unique_ptr<TrapDatagramBatch>> *batches);
   // The decoder takes what is queued, then take answers false.
   void stop();

   size_t queuedDatagrams() const { return m_queuedDatagrams.load(std::memory_order_relaxed); }

 private:
   ObjectQueue<TrapDatagramBatch> m_queue{256, Ownership::True};
   const size_t m_byteLimit;
   // Only the reader raises them and only the decoder lowers them, so the
   // reader's test against the bound can only be too cautious, never pass it.
   std::atomic<size_t> m_queuedBytes{0};
   std::atomic<size_t> m_queuedDatagrams{0};
};
