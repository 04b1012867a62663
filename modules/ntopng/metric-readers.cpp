// The value readers behind the connector table: the observer's version and
// uptime (asked each time), an interface's counters and a host's values
// (from the cache), and the active host list as host records.
#include "ntopng.h"

#include <ovcore-objects-collection-error.h>
#include <ovjson.h>
#include <ovunicode-string.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace
{
// Answers requests for single values by mapping a metric name to a JSON path or to a small reader
// of its own, and writes the value as text into the caller's buffer. Observer values cost a REST
// request each time. Interface and host values are borrowed from the shared cache, so their
// readers take the cache lock first and keep it until the text is written. A host value is looked
// for in the active host list first, and the host's own detail is asked for only when the list has
// no path for the name.
struct NamedPath
{
   const wchar_t *name;
   const char *path;
};

const NamedPath s_interfacePaths[] = {
    {L"ThroughputIn", "throughput/download/bps"}, {L"ThroughputOut", "throughput/upload/bps"},
    {L"PacketsIn", "packets_download"},           {L"PacketsOut", "packets_upload"},
    {L"BytesIn", "bytes_download"},               {L"BytesOut", "bytes_upload"},
    {L"ActiveHosts", "num_hosts"},                {L"ActiveFlows", "num_flows"},
    {L"Drops", "drops"},                          {L"TcpRetransmits", "tcpPacketStats/retransmissions"},
    {L"Uptime", "uptime_sec"},
};

// The values read from a host's entry of the active host list.
const NamedPath s_activeHostPaths[] = {
    {L"BytesIn", "bytes/rcvd"},
    {L"BytesOut", "bytes/sent"},
    {L"ActiveFlows", "num_flows/total"},
};

// Compares exact, case-sensitive names. Null means the table has no such name: for an interface
// that is "not supported", for a host it sends the reader on to the detail.
const char *PathOf(const NamedPath *table, size_t count, const wchar_t *name)
{
   for (size_t i = 0; i < count; i++)
      if (wcscmp(table[i].name, name) == 0)
         return table[i].path;
   return nullptr;
}

// The value at the path of the "rsp" of one uncached request.
uint32_t ReadResponseValue(json_t *credentials, const char *path, const char *valuePath, wchar_t *buffer, size_t size)
{
   TrafficConnectorStatus status;
   json_t *envelope = NtopngApiRequest(credentials, path, nullptr, &status);
   if (envelope == nullptr)
      return DCE_COMM_ERROR;
   // The "rsp" member is borrowed from the envelope, so its value has to become text before the
   // envelope is released.
   uint32_t rc = JsonValueToText(json_object_get(envelope, "rsp"), valuePath, buffer, size);
   json_decref(envelope);
   return rc;
}

// Takes two requests: the first interface in the list supplies an id, and that interface's
// "uptime_sec" is the answer.
uint32_t ReadUptime(json_t *credentials, wchar_t *buffer, size_t size)
{
   TrafficConnectorStatus status;
   json_t *envelope = NtopngApiRequest(credentials, "/lua/rest/v2/get/ntopng/interfaces.lua", nullptr, &status);
   if (envelope == nullptr)
      return DCE_COMM_ERROR;
   // Jansson's getters pass a null along, so an empty list or a missing "ifid" ends as -1.
   // Interface id 0 is valid, which is why only negative values are refused below.
   int64_t ifid = json_integer_or(json_object_get(json_array_get(json_object_get(envelope, "rsp"), 0), "ifid"), -1);
   json_decref(envelope);
   if (ifid < 0)
      return DCE_COLLECTION_ERROR;
   // The fixed text takes 41 characters and a non-negative 64-bit id at most 19, so with the
   // terminator 61 of the 96 bytes can be used.
   char path[96];
   snprintf(path, sizeof(path), "/lua/rest/v2/get/interface/data.lua?ifid=%lld", static_cast<long long>(ifid));
   return ReadResponseValue(credentials, path, "uptime_sec", buffer, size);
}

void WriteInteger(wchar_t *buffer, size_t size, int64_t value)
{
   swprintf(buffer, size, L"%lld", static_cast<long long>(value));
}

// A detail value that is no path: alerts and the retransmissions of both
// directions.
uint32_t ReadDetailValue(json_t *detail, const wchar_t *name, wchar_t *buffer, size_t size)
{
   if (!wcscmp(name, L"PacketsIn"))
      return JsonValueToText(detail, "packets.rcvd", buffer, size);
   if (!wcscmp(name, L"PacketsOut"))
      return JsonValueToText(detail, "packets.sent", buffer, size);
   if (!wcscmp(name, L"Alerts"))
   {
      // "total_alerts" is consulted only when "num_alerts" is absent. A "num_alerts" of another
      // type is not replaced and ends as a collection error.
      json_t *alerts = json_object_get(detail, "num_alerts");
      if (alerts == nullptr)
         alerts = json_object_get(detail, "total_alerts");
      if (!json_is_number(alerts))
         return DCE_COLLECTION_ERROR;
      // A real number loses its fraction, so 2.9 is written as 2.
      WriteInteger(buffer, size, json_is_integer(alerts) ? json_integer_value(alerts) : static_cast<int64_t>(json_real_value(alerts)));
      return DCE_SUCCESS;
   }
   if (!wcscmp(name, L"TcpRetransmits"))
   {
      // The dot is part of the member's name here. When that flat member is absent, the same data
      // is looked for nested, as "sent" and "rcvd" inside "tcpPacketStats".
      json_t *sent = json_object_get(detail, "tcpPacketStats.sent");
      json_t *received = json_object_get(detail, "tcpPacketStats.rcvd");
      if (sent == nullptr)
         sent = json_object_get(json_object_get(detail, "tcpPacketStats"), "sent");
      if (received == nullptr)
         received = json_object_get(json_object_get(detail, "tcpPacketStats"), "rcvd");
      // One direction is enough and the other then counts as 0: 3 sent with no received object
      // gives 3. With neither there is an error, so that missing data is not reported as zero
      // retransmissions.
      if (!json_is_object(sent) && !json_is_object(received))
         return DCE_COLLECTION_ERROR;
      WriteInteger(buffer, size,
                   json_integer_or(json_object_get(sent, "retransmissions"), 0) + json_integer_or(json_object_get(received, "retransmissions"), 0));
      return DCE_SUCCESS;
   }
   return DCE_NOT_SUPPORTED;
}

// Builds one record from a member of the active host list; the caller takes ownership. Addresses
// are parsed only when the member is a string, otherwise the entry keeps its initial address.
TrafficHostEntry *HostEntryOf(const char *key, json_t *host)
{
   auto entry = new TrafficHostEntry();
   CopyText(entry->hostKey, key);
   const char *ip = json_string_value(json_object_get(host, "ip"));
   if (ip != nullptr)
      entry->ipAddress = InetAddress::parse(ip);
   entry->vlan = static_cast<int32_t>(json_integer_or(json_object_get(host, "vlan"), 0));
   const char *mac = json_string_value(json_object_get(host, "mac"));
   if (mac != nullptr)
      entry->macAddress = MacAddress::parse(mac);
   CopyText(entry->name, UTF8ToWide(json_string_value(json_object_get(host, "name"))).c_str());
   entry->firstSeen = static_cast<time_t>(json_integer_or(json_object_get(host, "first_seen"), 0));
   entry->lastSeen = static_cast<time_t>(json_integer_or(json_object_get(host, "last_seen"), 0));
   // The position in this array is the bit number: local 1, multicast 2, broadcast 4, blacklisted
   // 8. A local, blacklisted host gets 1 + 8 = 9, so reordering the names changes the meaning of
   // the flags.
   const char *flagMembers[] = {"is_localhost", "is_multicast", "is_broadcast", "is_blacklisted"};
   for (uint32_t i = 0; i < 4; i++)
      if (NtopngIsTrue(json_object_get(host, flagMembers[i])))
         entry->flags |= 1u << i;
   return entry;
}
} // namespace

uint32_t NtopngGetObserverMetric(const wchar_t *name, wchar_t *buffer, size_t size, json_t *credentials)
{
   if (!wcscmp(name, L"Version"))
      return ReadResponseValue(credentials, "/lua/rest/v2/get/ntopng/about.lua", "version", buffer, size);
   if (!wcscmp(name, L"Uptime"))
      return ReadUptime(credentials, buffer, size);
   return DCE_NOT_SUPPORTED;
}

uint32_t NtopngGetPointMetric(const char *pointId, const wchar_t *name, wchar_t *buffer, size_t size, json_t *credentials)
{
   // The name is resolved before the lock is taken, so an unknown metric causes neither waiting
   // nor a fetch.
   const char *path = PathOf(s_interfacePaths, sizeof(s_interfacePaths) / sizeof(s_interfacePaths[0]), name);
   if (path == nullptr)
      return DCE_NOT_SUPPORTED;
   std::unique_lock<std::mutex> lock = NtopngCacheLock();
   json_t *data = GetCachedInterfaceData(lock, credentials, pointId);
   // The text is made while the lock is still held, because the data belongs to the cache.
   return (data != nullptr) ? JsonValueToText(data, path, buffer, size) : static_cast<uint32_t>(DCE_COMM_ERROR);
}

// Null means the list could not be had, while an interface without hosts gives an empty array. The
// caller owns the array, which owns its entries.
ObjectArray<TrafficHostEntry> *NtopngGetActiveHosts(const char *pointId, json_t *credentials)
{
   std::unique_lock<std::mutex> lock = NtopngCacheLock();
   json_t *hosts = GetCachedActiveHosts(lock, credentials, pointId);
   if (hosts == nullptr)
      return nullptr;
   auto entries = new ObjectArray<TrafficHostEntry>(static_cast<int>(json_object_size(hosts)), 64, Ownership::True);
   const char *key;
   json_t *host;
   json_object_foreach(hosts, key, host) entries->add(HostEntryOf(key, host));
   return entries;
}

uint32_t NtopngGetHostMetric(const char *pointId, const char *hostKey, const wchar_t *name, wchar_t *buffer, size_t size,
                             json_t *credentials)
{
   std::unique_lock<std::mutex> lock = NtopngCacheLock();
   json_t *hosts = GetCachedActiveHosts(lock, credentials, pointId);
   if (hosts == nullptr)
      return DCE_COMM_ERROR;
   json_t *host = json_object_get(hosts, hostKey);
   // This test comes before the check for a missing host, because here absence is the answer "0"
   // and not an error.
   if (!wcscmp(name, L"Present"))
   {
      wcsncpy(buffer, (host != nullptr) ? L"1" : L"0", size);
      return DCE_SUCCESS;
   }
   const char *path = PathOf(s_activeHostPaths, sizeof(s_activeHostPaths) / sizeof(s_activeHostPaths[0]), name);
   // Checked before the name is judged, so an unknown metric of an absent host reports a missing
   // instance, not an unsupported metric.
   if (host == nullptr)
      return DCE_NO_SUCH_INSTANCE;
   if (path != nullptr)
      return JsonValueToText(host, path, buffer, size);
   // Reached only for a listed host and a name without a list path, such as "Alerts". The host
   // borrowed from the list is not used after this call.
   json_t *detail = GetCachedHostDetail(lock, credentials, pointId, hostKey);
   if (detail == nullptr)
      return DCE_COMM_ERROR;
   return ReadDetailValue(detail, name, buffer, size);
}
