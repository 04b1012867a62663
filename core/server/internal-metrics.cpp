// The server's internal metrics: a metric name is looked up in the activity metrics, the cluster
// ones and the resource metrics, in that order, exact names or patterns ending in "(*)".
#include "internal-metrics.h"

#include <ovtext.h>

#include <cwchar>

#define CLUSTER_METRIC_PREFIX L"Server.HA."

static bool IsPattern(const wchar_t *name)
{
   size_t length = wcslen(name);
   return length >= 3 && !wcscmp(name + length - 3, L"(*)");
}

static bool NameMatches(const wchar_t *name, const wchar_t *metric)
{
   return IsPattern(name) ? MatchStringW(name, metric, false) : !wcscasecmp(name, metric);
}

// First match wins, so the tables keep the order in which names are tested.
static const InternalMetric *FindMetric(const InternalMetric *table, const wchar_t *metric)
{
   for (; table->name != nullptr; table++)
   {
      if (NameMatches(table->name, metric))
         return table;
   }
   return nullptr;
}

int GetLocalManagementServerMetric(const wchar_t *metric, wchar_t *buffer, size_t size)
{
   const InternalMetric *entry = FindMetric(g_serverActivityMetrics, metric);
   if (entry != nullptr)
      return entry->handler(metric, buffer, size);
   if (!wcsncasecmp(metric, CLUSTER_METRIC_PREFIX, wcslen(CLUSTER_METRIC_PREFIX)))
      return GetClusterMetric(metric, buffer, size);
   entry = FindMetric(g_serverResourceMetrics, metric);
   if (entry != nullptr)
      return entry->handler(metric, buffer, size);
   return DCE_NOT_SUPPORTED;
}
