// The data writers' side of a deleted target's data removal. A target's
// values all take one data writer, so a removal queued behind them in that
// writer's queue is reached only after they are written; the writer then
// hands the removal's statements to the SQL queue and from then on drops the
// target's late values instead of letting them fail against its dropped
// table and cost their batch a second, careful pass.
#include "db-writer-internal.h"

#include <ovlog.h>

#include <algorithm>

static std::atomic<uint64_t> s_discardedValues{0};

uint64_t GetDBWriterDiscardedValueCount()
{
   return s_discardedValues.load(std::memory_order_relaxed);
}

size_t DiscardValuesOfRemovedTargets(IDataWriter *writer, IDataRecordList &records)
{
   if (writer->removedTargets.empty())
      return 0;
   auto kept = std::remove_if(records.begin(), records.end(),
                              [writer](const std::unique_ptr<IDataRecord> &r) { return writer->removedTargets.count(r->targetId) != 0; });
   size_t discarded = static_cast<size_t>(records.end() - kept);
   if (discarded == 0)
      return 0;
   records.erase(kept, records.end());
   s_discardedValues.fetch_add(discarded, std::memory_order_relaxed);
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 5, L"%d values of deleted data collection targets discarded", static_cast<int>(discarded));
   return discarded;
}

void RunTargetDataRemoval(IDataWriter *writer, const IDataRecord &removal)
{
   if (removal.removal == nullptr)
      return;
   writer->removedTargets.insert(removal.targetId);
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 5, L"Values queued for deleted target [%u] written, removing its collected data", removal.targetId);
   for (const String &statement : *removal.removal)
      QueueSQLRequest(statement);
}
