// Metrics of what the server holds: memory, notification channels, objects,
// storage drivers, pollers, queues, receivers, the syncer, thread pools and
// its uptime.
#include "internal-metrics.h"

#include <ovcore-comm-traffic.h>
#include <ovcore-datacoll-statistics.h>
#include <ovcore-dc-services-storage-metrics.h>
#include <ovcore-events-channel-status.h>
#include <ovcore-events-statistics.h>
#include <ovcore-objects-poller-count.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-syncer-stats.h>
#include <ovcore-server-statcoll.h>
#include <ovcore-server-stats.h>
#include <ovcore-server.h>
#include <ovheap.h>

#include <ctime>

// Supplies the table of resource metrics that FindMetric searches last, and the handlers behind
// it. Most handlers fetch one current figure and pass it to a shared writer, whose overload
// follows the type of the figure. Families that differ only in their source are templates over a
// function, an index or an enumeration value, so each table row gets a plain function pointer of
// its own and needs no context argument. Names with brackets are read in two ways: the channel and
// storage driver handlers take the arguments out here, into buffers of this size including the
// terminator, while the queue and thread pool handlers pass the whole name on.
static constexpr size_t ARGUMENT_SIZE = 64;

// The heap function is a template argument, not a call argument, because InternalMetricHandler has
// no room for one.
template <int64_t (*source)()> static int HeapStatistic(const wchar_t *, wchar_t *buffer, size_t size)
{
   int64_t value = source();
   // A source answers -1 when it has no figure; that becomes an unsupported metric, so that -1 is
   // not stored as an amount of memory.
   if (value == -1)
      return DCE_NOT_SUPPORTED;
   return SetMetricValue(buffer, size, value);
}

static int AlarmMemory(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, GetAlarmMemoryUsage());
}

static int DataCollectionCacheMemory(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, GetDCICacheMemoryUsage());
}

static int RawDataWriterMemory(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, GetRawDataWriterMemoryUsage());
}

// Second half of a channel metric: it gets a status already filled in and only chooses the field
// to write.
typedef int (*ChannelFieldWriter)(const NotificationChannelStatus &status, wchar_t *buffer, size_t size);

// Does the steps shared by the channel metrics, which are reading the channel name, fetching its
// status and handing that to the writer. For "Server.NotificationChannel.QueueSize(ops)" the
// channel is "ops" and the writer is ChannelQueueSize. A new channel metric needs only a writer
// and a table row.
template <ChannelFieldWriter writer> static int NotificationChannelMetric(const wchar_t *metric, wchar_t *buffer, size_t size)
{
   wchar_t channel[ARGUMENT_SIZE];
   // The two failures stay distinct: a name without an argument is unsupported, while an argument
   // that matches no channel is a missing instance.
   if (!GetMetricArgument(metric, 1, channel, ARGUMENT_SIZE))
      return DCE_NOT_SUPPORTED;
   NotificationChannelStatus status;
   if (!GetNotificationChannelStatus(channel, &status))
      return DCE_NO_SUCH_INSTANCE;
   return writer(status, buffer, size);
}

static int ChannelHealthCheck(const NotificationChannelStatus &status, wchar_t *buffer, size_t size)
{
   return SetMetricFlag(buffer, size, status.healthCheckPassed);
}

static int ChannelLastMessage(const NotificationChannelStatus &status, wchar_t *buffer, size_t size)
{
   // The cast settles on the signed 64-bit writer, so the time goes out as a plain number and not
   // as a formatted date.
   return SetMetricValue(buffer, size, static_cast<int64_t>(status.lastMessageTime));
}

static int ChannelMessageCount(const NotificationChannelStatus &status, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, status.messageCount);
}

static int ChannelQueueSize(const NotificationChannelStatus &status, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, status.queueSize);
}

static int ChannelFailures(const NotificationChannelStatus &status, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, status.failedSendCount);
}

static int ChannelSendStatus(const NotificationChannelStatus &status, wchar_t *buffer, size_t size)
{
   return SetMetricFlag(buffer, size, status.lastSendSuccessful);
}

// The index address is a template argument, so only indexes with static storage, such as the
// global ones, can be used. The count is the size the index itself reports, without a walk over
// its objects.
template <ObjectIndex *index> static int ObjectCount(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, index->size());
}

static int InterfaceCount(const wchar_t *, wchar_t *buffer, size_t size)
{
   uint32_t count = 0;
   // Interfaces are counted by class over the index of all objects, so the cost of this metric
   // grows with the total number of objects, not with the number of interfaces.
   g_idxObjectById.forEach(
       [&count](NetObj *object)
       {
          if (object->getObjectClass() == OBJECT_INTERFACE)
             count++;
          // Returned for objects of other classes too; ending the walk early would give too low a
          // count.
          return EnumerationCallbackResult::CONTINUE;
       });
   return SetMetricValue(buffer, size, count);
}

static int StorageDriverStatistic(const wchar_t *metric, wchar_t *buffer, size_t size)
{
   wchar_t driver[ARGUMENT_SIZE], driverMetric[ARGUMENT_SIZE];
   // Both arguments are required, the driver first and its metric second. The second is read only
   // when the first was found, and neither buffer is used unless both reads succeed.
   if (!GetMetricArgument(metric, 1, driver, ARGUMENT_SIZE) || !GetMetricArgument(metric, 2, driverMetric, ARGUMENT_SIZE))
      return DCE_NOT_SUPPORTED;
   // The result code of the lookup is returned unchanged, so an unknown driver or metric is
   // reported the way that function decides.
   return GetPerfDataStorageDriverMetric(driver, driverMetric, buffer, size);
}

template <PollType type> static int Pollers(const wchar_t *, wchar_t *buffer, size_t size)
{
   // The cast names one writer overload outright; the writers differ only in integer type, and a
   // count of another type could make the call ambiguous.
   return SetMetricValue(buffer, size, static_cast<int32_t>(GetPollerCount(type)));
}

static int AllPollers(const wchar_t *, wchar_t *buffer, size_t size)
{
   // The total comes from the overload without a type, not from adding up the poller rows of the
   // table.
   return SetMetricValue(buffer, size, static_cast<int32_t>(GetPollerCount()));
}

template <QueueStatistic statistic> static int QueueSize(const wchar_t *metric, wchar_t *buffer, size_t size)
{
   // The metric name goes on whole, brackets included, since the queue is not picked out here.
   return GetQueueStatistic(metric, statistic, buffer, size);
}

// Counters are unsigned 64-bit, so large values are written without a sign, and no value is set
// aside to mean "not available" as it is for the heap figures.
template <uint64_t (*counter)()> static int TrafficCount(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, counter());
}

template <SyncerRunTimeStatistic statistic> static int SyncerRunTime(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, GetSyncerRunTime(statistic));
}

template <ThreadPoolStat statistic> static int ThreadPoolStatistic(const wchar_t *metric, wchar_t *buffer, size_t size)
{
   // The statistic comes before the name here, the reverse of the order in GetQueueStatistic.
   return GetThreadPoolStat(statistic, metric, buffer, size);
}

static int EventsProcessed(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, GetTotalEventsProcessed());
}

static int Uptime(const wchar_t *, wchar_t *buffer, size_t size)
{
   // Wall-clock seconds since the start: started at 1000 and read at 4600 gives 3600. The signed
   // cast keeps the sign of the difference.
   return SetMetricValue(buffer, size, static_cast<int64_t>(time(nullptr) - g_serverStartTime));
}

// FindMetric stops at the null name, so that row must stay last. The bracket in a pattern is part
// of the match: "Server.ThreadPool.LoadAverage5(main)" does not fit "LoadAverage(*)", because "5"
// stands where "(" is expected, and reaches its own row. A bracketed metric asked for without
// brackets matches no row at all.
const InternalMetric g_serverResourceMetrics[] = {
    {L"Server.DroppedSNMPTraps", TrafficCount<GetDroppedSnmpTrapCount>},
    {L"Server.Heap.Active", HeapStatistic<GetActiveHeapMemory>},
    {L"Server.Heap.Allocated", HeapStatistic<GetAllocatedHeapMemory>},
    {L"Server.Heap.Mapped", HeapStatistic<GetMappedHeapMemory>},
    {L"Server.MemoryUsage.Alarms", AlarmMemory},
    {L"Server.MemoryUsage.DataCollectionCache", DataCollectionCacheMemory},
    {L"Server.MemoryUsage.RawDataWriter", RawDataWriterMemory},
    {L"Server.NotificationChannel.HealthCheckStatus(*)", NotificationChannelMetric<ChannelHealthCheck>},
    {L"Server.NotificationChannel.LastMessageTimestamp(*)", NotificationChannelMetric<ChannelLastMessage>},
    {L"Server.NotificationChannel.MessageCount(*)", NotificationChannelMetric<ChannelMessageCount>},
    {L"Server.NotificationChannel.QueueSize(*)", NotificationChannelMetric<ChannelQueueSize>},
    {L"Server.NotificationChannel.SendFailureCount(*)", NotificationChannelMetric<ChannelFailures>},
    {L"Server.NotificationChannel.SendStatus(*)", NotificationChannelMetric<ChannelSendStatus>},
    {L"Server.ObjectCount.AccessPoints", ObjectCount<&g_idxAccessPointById>},
    {L"Server.ObjectCount.Clusters", ObjectCount<&g_idxClusterById>},
    {L"Server.ObjectCount.CoolingZones", ObjectCount<&g_idxCoolingZoneById>},
    {L"Server.ObjectCount.Facilities", ObjectCount<&g_idxFacilityById>},
    {L"Server.ObjectCount.Interfaces", InterfaceCount},
    {L"Server.ObjectCount.Nodes", ObjectCount<&g_idxNodeById>},
    {L"Server.ObjectCount.PowerDomains", ObjectCount<&g_idxPowerDomainById>},
    {L"Server.ObjectCount.Sensors", ObjectCount<&g_idxSensorById>},
    {L"Server.ObjectCount.Total", ObjectCount<&g_idxObjectById>},
    {L"Server.PDS.DriverStat(*)", StorageDriverStatistic},
    {L"Server.Pollers.Autobind", Pollers<PollType::AUTOBIND>},
    {L"Server.Pollers.Configuration", Pollers<PollType::CONFIGURATION>},
    {L"Server.Pollers.Discovery", Pollers<PollType::DISCOVERY>},
    {L"Server.Pollers.ICMP", Pollers<PollType::ICMP>},
    {L"Server.Pollers.InstanceDiscovery", Pollers<PollType::INSTANCE_DISCOVERY>},
    {L"Server.Pollers.MapUpdate", Pollers<PollType::MAP_UPDATE>},
    {L"Server.Pollers.RoutingTable", Pollers<PollType::ROUTING_TABLE>},
    {L"Server.Pollers.Status", Pollers<PollType::STATUS>},
    {L"Server.Pollers.Topology", Pollers<PollType::TOPOLOGY>},
    {L"Server.Pollers.Total", AllPollers},
    {L"Server.QueueSize.Average(*)", QueueSize<QueueStatistic::AVERAGE>},
    {L"Server.QueueSize.Current(*)", QueueSize<QueueStatistic::CURRENT>},
    {L"Server.QueueSize.Max(*)", QueueSize<QueueStatistic::MAXIMUM>},
    {L"Server.QueueSize.Min(*)", QueueSize<QueueStatistic::MINIMUM>},
    {L"Server.ReceivedSNMPTraps", TrafficCount<GetReceivedSnmpTrapCount>},
    {L"Server.ReceivedSyslogMessages", TrafficCount<GetReceivedSyslogMessageCount>},
    {L"Server.ReceivedWindowsEvents", TrafficCount<GetReceivedWindowsEventCount>},
    {L"Server.SyncerRunTime.Average", SyncerRunTime<SyncerRunTimeStatistic::AVERAGE>},
    {L"Server.SyncerRunTime.Last", SyncerRunTime<SyncerRunTimeStatistic::LAST>},
    {L"Server.SyncerRunTime.Max", SyncerRunTime<SyncerRunTimeStatistic::MAXIMUM>},
    {L"Server.SyncerRunTime.Min", SyncerRunTime<SyncerRunTimeStatistic::MINIMUM>},
    {L"Server.ThreadPool.ActiveRequests(*)", ThreadPoolStatistic<ThreadPoolStat::ACTIVE_REQUESTS>},
    {L"Server.ThreadPool.AverageWaitTime(*)", ThreadPoolStatistic<ThreadPoolStat::AVERAGE_WAIT_TIME>},
    {L"Server.ThreadPool.CurrSize(*)", ThreadPoolStatistic<ThreadPoolStat::CURRENT_SIZE>},
    {L"Server.ThreadPool.Load(*)", ThreadPoolStatistic<ThreadPoolStat::LOAD>},
    {L"Server.ThreadPool.LoadAverage(*)", ThreadPoolStatistic<ThreadPoolStat::LOADAVG_1>},
    {L"Server.ThreadPool.LoadAverage5(*)", ThreadPoolStatistic<ThreadPoolStat::LOADAVG_5>},
    {L"Server.ThreadPool.LoadAverage15(*)", ThreadPoolStatistic<ThreadPoolStat::LOADAVG_15>},
    {L"Server.ThreadPool.MaxSize(*)", ThreadPoolStatistic<ThreadPoolStat::MAX_SIZE>},
    {L"Server.ThreadPool.MinSize(*)", ThreadPoolStatistic<ThreadPoolStat::MIN_SIZE>},
    {L"Server.ThreadPool.ScheduledRequests(*)", ThreadPoolStatistic<ThreadPoolStat::SCHEDULED_REQUESTS>},
    {L"Server.ThreadPool.Usage(*)", ThreadPoolStatistic<ThreadPoolStat::USAGE>},
    {L"Server.TotalEventsProcessed", EventsProcessed},
    {L"Server.Uptime", Uptime},
    {nullptr, nullptr}};
