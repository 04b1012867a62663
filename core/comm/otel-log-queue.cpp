// The bounded queue of received OpenTelemetry log records: a record that finds it full is
// dropped and counted, and the first drop of an episode logged.
#include "otel-log-queue.h"

#include <ovlog.h>

bool OtelLogQueue::put(OtelLogRecord *record)
{
   size_t limit = m_limit;
   size_t size = m_records.size();
   if (size < limit)
   {
      if (size <= limit / 2)
         m_dropping = false;
      m_records.put(record);
      return true;
   }
   delete record;
   m_dropped++;
   if (!m_dropping.exchange(true))
      ovlog_write_tag(OVLOG_WARNING, L"otel.log", L"OpenTelemetry log %ls queue is full (%zu records), new records are dropped", m_name,
                      limit);
   return false;
}
