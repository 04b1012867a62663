// The metric catalog's store and its housekeeper.
#include "otlp-catalog.h"
#include "otlp-clock.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovlog.h>
#include <ovthreadpool.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t HOUSEKEEPER_INTERVAL_MS = 300000;

std::mutex s_catalogMutex;
std::map<uint32_t, CatalogNode> s_catalog;
std::atomic<bool> s_enabled{false};
std::function<void(const ForgottenMetrics &)> s_evictionObserver;

void MetricCatalogHousekeeper()
{
   if (!s_enabled.load())
      return;
   EvictStaleCatalogEntries();
   if (s_enabled.load())
      ThreadPoolScheduleRelative(g_mainThreadPool, HOUSEKEEPER_INTERVAL_MS, MetricCatalogHousekeeper);
}
} // namespace

void UpdateMetricCatalog(uint32_t nodeId, const std::string &metricName, CatalogKind kind, const AttributeMap &attributes)
{
   time_t now = OtlpNow();
   std::lock_guard<std::mutex> lock(s_catalogMutex);
   CatalogMetric &metric = s_catalog[nodeId][metricName];
   metric.kind = static_cast<int16_t>(kind);
   metric.lastSeen = now;
   for (const auto &attribute : attributes)
      metric.attributeKeys[attribute.first] = now;
}

void EvictStaleCatalogEntries()
{
   time_t cutoff = OtlpNow() - static_cast<time_t>(ConfigReadULong(L"OTLP.MetricCatalogRetention", 86400));
   ForgottenMetrics evicted;
   {
      std::lock_guard<std::mutex> lock(s_catalogMutex);
      for (auto node = s_catalog.begin(); node != s_catalog.end();)
      {
         for (auto metric = node->second.begin(); metric != node->second.end();)
         {
            auto &keys = metric->second.attributeKeys;
            for (auto key = keys.begin(); key != keys.end();)
               key = (key->second < cutoff) ? keys.erase(key) : std::next(key);
            if (metric->second.lastSeen < cutoff)
            {
               evicted.emplace_back(node->first, metric->first);
               metric = node->second.erase(metric);
            }
            else
            {
               ++metric;
            }
         }
         node = node->second.empty() ? s_catalog.erase(node) : std::next(node);
      }
   }
   if (!evicted.empty())
      ovlog_debug_tag(OTLP_DEBUG_TAG, 6, L"Metric catalog housekeeper evicted %d stale metric(s)", static_cast<int>(evicted.size()));
   if (s_evictionObserver)
      s_evictionObserver(evicted);
}

void SetCatalogEvictionObserver(std::function<void(const ForgottenMetrics &)> observer)
{
   s_evictionObserver = std::move(observer);
}

void InitMetricCatalog()
{
   s_enabled.store(true);
   ThreadPoolScheduleRelative(g_mainThreadPool, HOUSEKEEPER_INTERVAL_MS, MetricCatalogHousekeeper);
   ovlog_debug_tag(OTLP_DEBUG_TAG, 1, L"OTLP metric catalog initialized");
}

void ShutdownMetricCatalog()
{
   s_enabled.store(false);
   {
      std::lock_guard<std::mutex> lock(s_catalogMutex);
      s_catalog.clear();
   }
   ovlog_debug_tag(OTLP_DEBUG_TAG, 1, L"OTLP metric catalog shut down");
}

void ReadCatalogNode(uint32_t nodeId, const std::function<void(const CatalogNode *)> &reader)
{
   std::lock_guard<std::mutex> lock(s_catalogMutex);
   auto node = s_catalog.find(nodeId);
   reader((node != s_catalog.end()) ? &node->second : nullptr);
}

const char *CatalogKindName(int16_t kind)
{
   switch (kind)
   {
      case 0:
         return "gauge";
      case 1:
         return "sum";
      case 2:
         return "histogram";
      default:
         return "unknown";
   }
}
