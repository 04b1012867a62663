// The container metrics: their definitions for clients, and their values
// read from the container's inspection (restarts) or one statistics sample.
#include "docker.h"

#include <ovcore-objects-collection-error.h>
#include <ovjson.h>

#include <strings.h>

#include <cstdint>
#include <cwchar>
#include <string>

namespace
{
constexpr size_t MAX_RESULT_LENGTH = 256;

struct Definition
{
   const wchar_t *name;
   const wchar_t *displayName;
   const wchar_t *unit;
   const wchar_t *description;
   int32_t code1;
   int32_t number;
};

// DockerGetMetricDefinitions copies these rows in this order. A name offered here also needs its
// branch in ReadStatistic, or in DockerGetMetric as restart_count has; otherwise reading it ends
// in DCE_NOT_SUPPORTED.
const Definition s_definitions[] = {
    {L"cpu_percent", L"CPU Usage", L"Percent", L"Container CPU usage as a percentage of total host CPU", 7, 30},
    {L"memory_usage", L"Memory Usage", L"Bytes", L"Current memory usage of the container", 7, 30},
    {L"memory_limit", L"Memory Limit", L"Bytes", L"Memory limit assigned to the container", 1, 300},
    {L"memory_percent", L"Memory Usage Percentage", L"Percent", L"Container memory usage as a percentage of its limit", 7, 30},
    {L"network_rx_bytes", L"Network RX Bytes", L"Bytes", L"Total bytes received across all container network interfaces", 7, 30},
    {L"network_tx_bytes", L"Network TX Bytes", L"Bytes", L"Total bytes transmitted across all container network interfaces", 7, 30},
    {L"block_read_bytes", L"Block Read Bytes", L"Bytes", L"Total bytes read from block devices", 7, 30},
    {L"block_write_bytes", L"Block Write Bytes", L"Bytes", L"Total bytes written to block devices", 7, 30},
    {L"pids", L"Process Count", L"Count", L"Number of processes running in the container", 7, 30},
    {L"restart_count", L"Restart Count", L"Count", L"Number of times the container has been restarted", 1, 60},
};

// The path's steps are separated by slashes, and 0 is the fallback when no integer is found there.
int64_t Number(json_t *stats, const char *path)
{
   return json_integer_or(json_object_get_by_path_a(stats, path), 0);
}

// The container's share of the host's CPU time between two samples, scaled by the number of CPUs,
// so a container busy on several can exceed 100. With usage going from 200 to 400, system time
// from 8000 to 10000 and 4 CPUs, it is 200 / 2000 * 4 * 100 = 40.
double CpuPercent(json_t *stats)
{
   json_t *current = json_object_get(stats, "cpu_stats");
   json_t *previous = json_object_get(stats, "precpu_stats");
   // Both samples are needed for a difference; if either lacks its usage object the result is 0.
   if (!json_is_object(json_object_get(current, "cpu_usage")) || !json_is_object(json_object_get(previous, "cpu_usage")))
      return 0;
   int64_t usage = json_integer_value(json_object_get_by_path_a(current, "cpu_usage/total_usage"));
   int64_t previousUsage = json_integer_value(json_object_get_by_path_a(previous, "cpu_usage/total_usage"));
   int64_t system = json_integer_value(json_object_get(current, "system_cpu_usage"));
   int64_t previousSystem = json_integer_value(json_object_get(previous, "system_cpu_usage"));
   json_t *online = json_object_get(current, "online_cpus");
   // A count that is missing, not an integer or below 2 is taken as 1, so the factor never wipes
   // out or negates the result.
   int64_t cpus = (json_is_integer(online) && (json_integer_value(online) >= 2)) ? json_integer_value(online) : 1;
   // System time that has not advanced would make the divisor zero or negative, and usage that has
   // gone back, as after a counter reset, would make the percentage negative. Equal usage passes
   // and gives 0.
   if ((previousSystem >= system) || (usage < previousUsage))
      return 0;
   // The counters come from the Engine and may lie anywhere in their range:
   // their differences are taken in floating point, where they cannot overflow.
   return (static_cast<double>(usage) - static_cast<double>(previousUsage)) /
          (static_cast<double>(system) - static_cast<double>(previousSystem)) * static_cast<double>(cpus) * 100.0;
}

double MemoryPercent(json_t *stats)
{
   int64_t limit = Number(stats, "memory_stats/limit");
   // Usage 256 with limit 1024 gives 25. A limit that is absent, zero or negative gives 0 instead
   // of a division.
   return (limit > 0) ? static_cast<double>(Number(stats, "memory_stats/usage")) / static_cast<double>(limit) * 100.0 : 0;
}

// A sum of the Engine's counters, held at the ends of the range it would leave.
int64_t SaturatedSum(int64_t sum, int64_t value)
{
   int64_t result;
   if (!__builtin_add_overflow(sum, value, &result))
      return result;
   // An addition overflows only when both operands have the same sign, so the sign of the value
   // tells which end was passed: INT64_MAX - 1 plus 5 stays at INT64_MAX.
   return (value > 0) ? INT64_MAX : INT64_MIN;
}

// Adds one counter over the container's interfaces: rx_bytes of 100 and 50 give 150. Interfaces
// without an integer there are passed over, and a sample without networks gives 0.
int64_t NetworkSum(json_t *stats, const char *member)
{
   int64_t sum = 0;
   const char *name;
   json_t *interface;
   json_object_foreach(json_object_get(stats, "networks"), name, interface)
   {
      json_t *value = json_object_get(interface, member);
      if (json_is_integer(value))
         sum = SaturatedSum(sum, json_integer_value(value));
   }
   return sum;
}

// The list has one entry per device and operation, so entries of the wanted operation are picked
// out and added. For Read 4096, Write 512 and Read 1024, "read" gives 5120. A missing list gives
// 0.
int64_t BlockSum(json_t *stats, const char *operation)
{
   int64_t sum = 0;
   size_t i;
   json_t *entry;
   json_array_foreach(json_object_get_by_path_a(stats, "blkio_stats/io_service_bytes_recursive"), i, entry)
   {
      const char *op = json_string_value(json_object_get(entry, "op"));
      json_t *value = json_object_get(entry, "value");
      // Case is ignored because Engines report the operation both as "Read" and as "read".
      if ((op != nullptr) && !strcasecmp(op, operation) && json_is_integer(value))
         sum = SaturatedSum(sum, json_integer_value(value));
   }
   return sum;
}

void WriteInteger(wchar_t *buffer, size_t size, int64_t value)
{
   // The cast makes the argument match %lld on platforms where int64_t is a plain long.
   swprintf(buffer, size, L"%lld", static_cast<long long>(value));
}

void WritePercent(wchar_t *buffer, size_t size, double value)
{
   // The precision is passed as an argument, giving two decimals: 40 is written as "40.00".
   swprintf(buffer, size, L"%1.*f", 2, value);
}

// Maps a metric name to its place in the statistics sample. An unknown name leaves the buffer
// untouched. The restart count has no branch, since it comes from the inspection document that
// DockerGetMetric reads itself.
int ReadStatistic(json_t *stats, const wchar_t *name, wchar_t *buffer, size_t size)
{
   if (!wcscmp(name, L"cpu_percent"))
      WritePercent(buffer, size, CpuPercent(stats));
   else if (!wcscmp(name, L"memory_usage"))
      WriteInteger(buffer, size, Number(stats, "memory_stats/usage"));
   else if (!wcscmp(name, L"memory_limit"))
      WriteInteger(buffer, size, Number(stats, "memory_stats/limit"));
   else if (!wcscmp(name, L"memory_percent"))
      WritePercent(buffer, size, MemoryPercent(stats));
   else if (!wcscmp(name, L"network_rx_bytes"))
      WriteInteger(buffer, size, NetworkSum(stats, "rx_bytes"));
   else if (!wcscmp(name, L"network_tx_bytes"))
      WriteInteger(buffer, size, NetworkSum(stats, "tx_bytes"));
   else if (!wcscmp(name, L"block_read_bytes"))
      WriteInteger(buffer, size, BlockSum(stats, "read"));
   else if (!wcscmp(name, L"block_write_bytes"))
      WriteInteger(buffer, size, BlockSum(stats, "write"));
   else if (!wcscmp(name, L"pids"))
      WriteInteger(buffer, size, Number(stats, "pids_stats/current"));
   else
      return DCE_NOT_SUPPORTED;
   return DCE_SUCCESS;
}
} // namespace

// Only containers have metrics; other types and a null type give null. The array is new for the
// caller and owns its elements, so deleting it releases the definitions too.
ObjectArray<MetricDefinition> *DockerGetMetricDefinitions(const wchar_t *resourceType)
{
   if ((resourceType == nullptr) || (wcscmp(resourceType, L"docker.container") != 0))
      return nullptr;
   auto definitions = new ObjectArray<MetricDefinition>(16, 16, Ownership::True);
   for (const Definition &source : s_definitions)
   {
      auto definition = new MetricDefinition();
      CopyText(definition->name, source.name);
      CopyText(definition->displayName, source.displayName);
      CopyText(definition->unit, source.unit);
      CopyText(definition->description, source.description);
      definition->code1 = source.code1;
      definition->number = source.number;
      definitions->add(definition);
   }
   return definitions;
}

// Each read costs one request, even when several metrics could come from the same sample.
// DCE_COMM_ERROR covers both unusable credentials and a request without a usable answer. The
// metric name must not be null, as it is compared directly.
int DockerGetMetric(const wchar_t *resourceId, const wchar_t *metricName, void *, wchar_t *buffer, size_t bufferSize, json_t *credentials)
{
   DockerClient client;
   if (!client.configure(credentials))
      return DCE_COMM_ERROR;
   // The size counts wide characters, not bytes, and the smaller of the two bounds is the limit
   // for the formatted text.
   size_t size = (bufferSize < MAX_RESULT_LENGTH) ? bufferSize : MAX_RESULT_LENGTH;
   std::string id = DockerPathSegment(resourceId);
   bool restarts = !wcscmp(metricName, L"restart_count");
   // The restart count is in the inspection, the rest in the statistics. Without stream=false the
   // Engine would keep sending samples and the request would run into its timeout. An unknown
   // metric name also takes the statistics path and is refused only after the answer has arrived.
   std::string path = "/containers/" + id + (restarts ? "/json" : "/stats?stream=false&one-shot=true");
   json_t *answer = client.httpGet(path.c_str());
   if (answer == nullptr)
      return DCE_COMM_ERROR;
   int rc = DCE_SUCCESS;
   if (restarts)
   {
      json_t *count = json_object_get(answer, "RestartCount");
      // An absent count is written as 0 and still reported as success.
      WriteInteger(buffer, size, json_is_integer(count) ? json_integer_value(count) : 0);
   }
   else
   {
      rc = ReadStatistic(answer, metricName, buffer, size);
   }
   // The value is already in the caller's buffer as text, so nothing refers to the document any
   // more.
   json_decref(answer);
   return rc;
}
