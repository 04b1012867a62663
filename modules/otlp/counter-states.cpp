// The last value and time of every cumulative counter series, from which
// its per-second rate is taken.
#include "otlp-clock.h"
#include "otlp-metrics.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-lookup.h>
#include <ovlog.h>

#include <mutex>
#include <set>
#include <unordered_map>

namespace
{
// Holds the last point of each counter series in one map guarded by s_counterMutex, keyed by node,
// item, metric name and attributes. UpdateCounterState stores a first point and turns later ones
// into rates, while PruneCounterStates drops series that are forgotten, idle or without their
// item.
struct CounterState
{
   uint32_t nodeId;
   uint32_t dciId;
   std::string metricName;
   double lastValue;
   uint64_t lastTime;
   time_t touched; // module clock, when the series last sent a point
};

std::mutex s_counterMutex;
std::unordered_map<std::string, CounterState> s_counterStates;

void AppendField(std::string *key, const std::string &field)
{
   // Without the lengths, the fields "ab", "c" and "a", "bc" would both give "abc" and two series
   // would share one state.
   uint32_t length = static_cast<uint32_t>(field.size());
   key->append(reinterpret_cast<const char *>(&length), sizeof(length));
   key->append(field);
}

// Length-prefixed fields, so no name or value can run into the next.
std::string SeriesKey(uint32_t nodeId, const std::string &metricName, uint32_t dciId, const AttributeMap &attributes)
{
   std::string key;
   key.append(reinterpret_cast<const char *>(&nodeId), sizeof(nodeId));
   key.append(reinterpret_cast<const char *>(&dciId), sizeof(dciId));
   AppendField(&key, metricName);
   // Equal attribute sets must iterate in the same order here, or one series would get two keys.
   for (const auto &attribute : attributes)
   {
      AppendField(&key, attribute.first);
      AppendField(&key, attribute.second);
   }
   return key;
}

bool ItemExists(uint32_t nodeId, uint32_t dciId)
{
   std::shared_ptr<NetObj> node = FindObjectById(nodeId, OBJECT_NODE);
   return (node != nullptr) && (static_cast<Node &>(*node).getDCObjectById(dciId, 0) != nullptr);
}
} // namespace

bool UpdateCounterState(uint32_t nodeId, const std::string &metricName, uint32_t dciId, const AttributeMap &attributes, double value,
                        uint64_t timeNs, double *rate)
{
   std::string key = SeriesKey(nodeId, metricName, dciId, attributes);
   std::lock_guard<std::mutex> lock(s_counterMutex);
   auto entry = s_counterStates.find(key);
   if (entry == s_counterStates.end())
   {
      // A first point has nothing to be compared with, so it is only stored; false tells the
      // caller that rate was not written.
      s_counterStates.emplace(std::move(key), CounterState{nodeId, dciId, metricName, value, timeNs, OtlpNow()});
      return false;
   }
   CounterState &state = entry->second;
   // The signed cast makes a point that is 5 seconds older than the last one give -5 instead of a
   // huge unsigned difference, so it yields no rate.
   double elapsed = static_cast<double>(static_cast<int64_t>(timeNs - state.lastTime)) / 1e9;
   bool hasRate = elapsed > 0;
   // A value below the last one is taken as a counter restarted from zero. Over 10 seconds, 100 to
   // 150 gives 5 per second, and 100 to 30 gives 3.
   if (hasRate)
      *rate = ((value < state.lastValue) ? value : value - state.lastValue) / elapsed;
   state.lastValue = value;
   state.lastTime = timeNs;
   // Uses the module clock, not the point's own time, because pruning compares it with a cutoff
   // from the same clock.
   state.touched = OtlpNow();
   return hasRate;
}

void ClearCounterStates()
{
   std::lock_guard<std::mutex> lock(s_counterMutex);
   s_counterStates.clear();
}

void PruneCounterStates(const std::vector<std::pair<uint32_t, std::string>> &forgottenMetrics)
{
   std::set<std::pair<uint32_t, std::string>> forgotten(forgottenMetrics.begin(), forgottenMetrics.end());
   time_t cutoff = OtlpNow() - static_cast<time_t>(ConfigReadULong(L"OTLP.MetricCatalogRetention", 86400));
   // Many series can belong to one item, so the set reduces them to one lookup per node and item.
   std::set<std::pair<uint32_t, uint32_t>> items;
   {
      std::lock_guard<std::mutex> lock(s_counterMutex);
      for (auto entry = s_counterStates.begin(); entry != s_counterStates.end();)
      {
         if ((forgotten.count({entry->second.nodeId, entry->second.metricName}) != 0) || (entry->second.touched < cutoff))
         {
            entry = s_counterStates.erase(entry);
            continue;
         }
         items.emplace(entry->second.nodeId, entry->second.dciId);
         ++entry;
      }
   }
   // The object lookups run without the mutex, which the receivers take
   // for every counter point.
   std::set<std::pair<uint32_t, uint32_t>> gone;
   for (const auto &item : items)
      if (!ItemExists(item.first, item.second))
         gone.insert(item);
   if (gone.empty())
      return;
   // The map may have changed while the mutex was free, so it is scanned again by ids; iterators
   // kept from the first pass could be invalid.
   std::lock_guard<std::mutex> lock(s_counterMutex);
   for (auto entry = s_counterStates.begin(); entry != s_counterStates.end();)
      entry = (gone.count({entry->second.nodeId, entry->second.dciId}) != 0) ? s_counterStates.erase(entry) : std::next(entry);
}

size_t GetCounterStateCount()
{
   std::lock_guard<std::mutex> lock(s_counterMutex);
   return s_counterStates.size();
}
