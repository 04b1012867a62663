// A queue of OpenTelemetry log records with an upper bound. A record that
// finds the queue full is freed and counted; the first drop of an episode is
// logged once, so a flood does not flood the log as well. An episode ends
// when the queue has drained to half the bound: a queue that hovers at the
// bound under steady overload stays in one episode. The bound may be passed
// by a few records when producers race.
//
// Thread-safety: any number of producers and consumers.
#pragma once

#include <ovcore-comm-otel.h>
#include <ovqueue.h>

#include <atomic>

class OtelLogQueue
{
 public:
   explicit OtelLogQueue(const wchar_t *name) : m_name(name) {}

   // Takes ownership; false when the record was dropped.
   bool put(OtelLogRecord *record);
   void putStopMarker() { m_records.putStopMarker(); }
   // Null on time-out, ObjectQueue's stop marker at the end.
   OtelLogRecord *getOrBlock(uint32_t timeout = UINT32_MAX) { return m_records.getOrBlock(timeout); }
   static bool isStopMarker(const OtelLogRecord *record) { return record == ObjectQueue<OtelLogRecord>::stopMarker(); }

   size_t size() const { return m_records.size(); }
   void setLimit(size_t limit) { m_limit = limit; }
   uint64_t getDropCount() const { return m_dropped; }

 private:
   const wchar_t *m_name;
   ObjectQueue<OtelLogRecord> m_records{256, Ownership::True};
   std::atomic<size_t> m_limit{1000000};
   std::atomic<uint64_t> m_dropped{0};
   std::atomic<bool> m_dropping{false};
};
