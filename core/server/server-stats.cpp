// The summary of the server's objects, items, alarms and uptime.
#include "ovcore-server-stats.h"
#include "ovcore-datacoll-statistics.h"
#include "ovcore-events-statistics.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-server.h"

#include <ovjson.h>
#include <ovsrvconsole.h>

#include <jansson.h>

namespace
{
// Collects one set of counts and renders it either as JSON or as console text. GetServerStats and
// ShowServerStats both start from CollectServerStats, so a new figure belongs in this struct, in
// the collector and in both renderers. Totals that have an index of their own come from its size,
// while interfaces and data collection items are counted by walking the index of all objects.
// Nothing is cached between calls.
struct ServerStats
{
   int totalObjects;
   int nodes;
   int interfaces;
   int accessPoints;
   int sensors;
   int collectibleItems;
   uint32_t activeAlarms;
   String uptime;
};
} // namespace

// Checks the class of each object in the full index, so the cost grows with the total number of
// objects, not with the number of interfaces.
static int CountInterfaces()
{
   int count = 0;
   g_idxObjectById.forEach(
       [&count](NetObj *object)
       {
          if (object->getObjectClass() == OBJECT_INTERFACE)
             count++;
          return EnumerationCallbackResult::CONTINUE;
       });
   return count;
}

int GetTotalDataCollectionItemCount()
{
   int count = 0;
   g_idxObjectById.forEach(
       [&count](NetObj *object)
       {
          // The per-object count is asked for only after this test; other objects add nothing to
          // the sum.
          if (object->isDataCollectionTarget())
             count += GetDataCollectionItemCount(*object);
          return EnumerationCallbackResult::CONTINUE;
       });
   return count;
}

// Sums bytes over the same objects as the item count above, in 64 bits. The summary does not
// include this figure.
uint64_t GetDCICacheMemoryUsage()
{
   uint64_t bytes = 0;
   g_idxObjectById.forEach(
       [&bytes](NetObj *object)
       {
          if (object->isDataCollectionTarget())
             bytes += GetDataCollectionCacheMemoryUsage(*object);
          return EnumerationCallbackResult::CONTINUE;
       });
   return bytes;
}

// Negative input, possible when the clock is set back behind the start time, counts as 0. For
// example, 93784 seconds give 1 day, then 7384 / 3600 = 2 hours, 184 / 60 = 3 minutes and 4
// seconds: "1 days,  2:03:04", with the hours padded by a space.
String FormatServerUptime(int64_t seconds)
{
   auto s = static_cast<uint64_t>(seconds < 0 ? 0 : seconds);
   return String::format(L"%u days, %2u:%02u:%02u", static_cast<unsigned>(s / 86400), static_cast<unsigned>(s % 86400 / 3600),
                         static_cast<unsigned>(s % 3600 / 60), static_cast<unsigned>(s % 60));
}

// The figures are read one after another, not as a snapshot, so objects created or deleted
// meanwhile can leave the total and the partial counts slightly out of step.
static ServerStats CollectServerStats()
{
   ServerStats stats;
   stats.totalObjects = static_cast<int>(g_idxObjectById.size());
   stats.nodes = static_cast<int>(g_idxNodeById.size());
   stats.interfaces = CountInterfaces();
   stats.accessPoints = static_cast<int>(g_idxAccessPointById.size());
   stats.sensors = static_cast<int>(g_idxSensorById.size());
   stats.collectibleItems = GetTotalDataCollectionItemCount();
   stats.activeAlarms = GetAlarmCount();
   stats.uptime = FormatServerUptime(time(nullptr) - g_serverStartTime);
   return stats;
}

// The caller owns the returned object and releases it with json_decref; json_object_set_new hands
// each value's reference over to it.
json_t *GetServerStats()
{
   ServerStats stats = CollectServerStats();
   json_t *json = json_object();
   json_object_set_new(json, "total_object_count", json_integer(stats.totalObjects));
   json_object_set_new(json, "node_object_count", json_integer(stats.nodes));
   json_object_set_new(json, "interface_object_count", json_integer(stats.interfaces));
   json_object_set_new(json, "access_point_object_count", json_integer(stats.accessPoints));
   json_object_set_new(json, "sensor_object_count", json_integer(stats.sensors));
   json_object_set_new(json, "metric_count", json_integer(stats.collectibleItems));
   json_object_set_new(json, "alarm_count", json_integer(stats.activeAlarms));
   json_object_set_new(json, "uptime", json_string_w(stats.uptime));
   return json;
}

void ShowServerStats(ServerConsole *console)
{
   ServerStats stats = CollectServerStats();
   console->printf(L"Objects............: %d\n   Nodes...........: %d\n   Interfaces......: %d\n   Access points...: %d\n"
                   L"   Sensors.........: %d\nCollectible DCIs...: %d\nActive alarms......: %u\nUptime.............: %ls\n\n",
                   stats.totalObjects, stats.nodes, stats.interfaces, stats.accessPoints, stats.sensors, stats.collectibleItems,
                   stats.activeAlarms, stats.uptime.cstr());
}
