// Reads of the queue gauges: the internal table, one statistic of one gauge
// and the list of gauge names.
#include "ovcore-server-statcoll.h"
#include "stat-collector.h"

#include <ovcore-objects-collection-error.h>
#include <ovagent.h>
#include <ovtable.h>
#include <ovtext.h>

#include <cwchar>

// Data collection data types of the table columns.
static constexpr int32_t DCI_DT_UINT64 = 3;
static constexpr int32_t DCI_DT_STRING = 4;
static constexpr int32_t DCI_DT_FLOAT = 5;

static constexpr int AVERAGE_PRECISION = 6;

// Gives one row to each registered gauge, in registry order. The column numbers passed to set()
// follow the order of the addColumn calls.
void GetAllQueueStatistics(Table *table)
{
   table->addColumn(L"NAME", DCI_DT_STRING, L"Queue name", true);
   table->addColumn(L"CURRENT", DCI_DT_UINT64, L"Current size");
   table->addColumn(L"MIN", DCI_DT_UINT64, L"Minimum size");
   table->addColumn(L"MAX", DCI_DT_UINT64, L"Maximum size");
   table->addColumn(L"AVERAGE", DCI_DT_FLOAT, L"Average size");

   LockGuard guard(QueueGaugeRegistryLock());
   for (const std::unique_ptr<Gauge64> &gauge : QueueGauges())
   {
      table->addRow();
      table->set(0, gauge->getName());
      // A gauge without a sample yet still gets its row, with zeros, whereas GetQueueStatistic
      // answers DCE_COLLECTION_ERROR for it.
      bool sampled = !gauge->isNull();
      table->set(1, sampled ? gauge->getCurrent() : INT64_C(0));
      table->set(2, sampled ? gauge->getMin() : INT64_C(0));
      table->set(3, sampled ? gauge->getMax() : INT64_C(0));
      table->set(4, sampled ? gauge->getAverage() : 0.0);
   }
}

static void FormatStatistic(const Gauge64 &gauge, QueueStatistic statistic, wchar_t *buffer, size_t size)
{
   switch (statistic)
   {
   case QueueStatistic::CURRENT:
      swprintf(buffer, size, L"%lld", static_cast<long long>(gauge.getCurrent()));
      break;
   case QueueStatistic::MINIMUM:
      swprintf(buffer, size, L"%lld", static_cast<long long>(gauge.getMin()));
      break;
   case QueueStatistic::MAXIMUM:
      swprintf(buffer, size, L"%lld", static_cast<long long>(gauge.getMax()));
      break;
   case QueueStatistic::AVERAGE:
      // An average of 2.5 is first written as 2.500000; the next call then trims the zeros.
      swprintf(buffer, size, L"%1.*f", AVERAGE_PRECISION, gauge.getAverage());
      RemoveTrailingZeroesW(buffer, 2);
      break;
   }
}

int GetQueueStatistic(const wchar_t *metric, QueueStatistic statistic, wchar_t *buffer, size_t size)
{
   wchar_t name[Gauge64::NAME_SIZE];
   // The gauge name is the metric's first argument, for example DBWriter.Total. A missing or empty
   // one is rejected before the registry is touched.
   if (!AgentGetMetricArgW(metric, 1, name, Gauge64::NAME_SIZE) || name[0] == 0)
      return DCE_NOT_SUPPORTED;

   // Held until the text is written: the pointer from FindQueueGauge refers to an object of the
   // registry, and RegisterQueueGauge destroys a gauge when it replaces it.
   LockGuard guard(QueueGaugeRegistryLock());
   const Gauge64 *gauge = FindQueueGauge(name);
   if (gauge == nullptr)
      return DCE_NO_SUCH_INSTANCE;
   // The name is known but nothing has been sampled, as between the registration and the
   // collector's first pass 5 seconds later.
   if (gauge->isNull())
      return DCE_COLLECTION_ERROR;
   FormatStatistic(*gauge, statistic, buffer, size);
   return DCE_SUCCESS;
}

// Includes gauges that have no sample yet, so a listed name can still give DCE_COLLECTION_ERROR.
StringList GetServerQueueNames()
{
   StringList names;
   LockGuard guard(QueueGaugeRegistryLock());
   for (const std::unique_ptr<Gauge64> &gauge : QueueGauges())
      names.add(gauge->getName());
   return names;
}
