// Feeds arbitrary REST answers to the connector's readers through a loopback
// HTTP server of this program that gives the same answer to every request,
// with the cache emptied before each input. The first byte picks the
// reading (the backend, the points, the active hosts, or one of the
// observer's, a point's and a host's metrics and tables) and the answer's
// status; the rest is the body. Points and hosts never outnumber the
// entries the answer listed, a host's key fits its room, a metric read is
// a text within its buffer and a table read gives a table.
#include "../../../libs/base/fuzz/fuzz-http-peer.h"

#include "ntopng.h"

#include <ovcore-business-traffic-connector.h>
#include <ovcore-objects-collection-error.h>
#include <ovtable.h>

#include <jansson.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
enum class Scope
{
   Observer,
   Point,
   Host
};

struct Reading
{
   Scope scope;
   const wchar_t *name;
   bool table;
};

const Reading READINGS[] = {
    {Scope::Observer, L"Version", false},     {Scope::Observer, L"Uptime", false},     {Scope::Point, L"ThroughputIn", false},
    {Scope::Point, L"PacketsOut", false},     {Scope::Point, L"BytesIn", false},       {Scope::Point, L"ActiveHosts", false},
    {Scope::Point, L"TcpRetransmits", false}, {Scope::Point, L"L7Breakdown", true},    {Scope::Point, L"TopTalkers", true},
    {Scope::Point, L"DSCPBreakdown", true},   {Scope::Host, L"BytesIn", false},        {Scope::Host, L"PacketsIn", false},
    {Scope::Host, L"ActiveFlows", false},     {Scope::Host, L"TcpRetransmits", false}, {Scope::Host, L"Alerts", false},
    {Scope::Host, L"Present", false},         {Scope::Host, L"L7Breakdown", true},     {Scope::Host, L"Peers", true},
};
constexpr size_t LISTINGS = 3;
constexpr size_t OPERATIONS = LISTINGS + sizeof(READINGS) / sizeof(READINGS[0]);
const std::vector<int> STATUSES = {200, 200, 200, 401, 500, 204};

// The entries of the answer's list, as either listing reads it.
size_t ListedEntries(const std::string &body)
{
   json_t *answer = json_loadb(body.data(), body.size(), 0, nullptr);
   json_t *response = json_object_get(answer, "rsp");
   size_t count = json_array_size(response) + json_array_size(json_object_get(response, "data"));
   json_decref(answer);
   return count;
}

void CheckPoints(json_t *credentials, const std::string &body)
{
   ObservationPointDescriptor *points = nullptr;
   NtopngDiscoverPoints(credentials, &points);
   size_t count = 0;
   while (points != nullptr)
   {
      ObservationPointDescriptor *next = points->next;
      delete points->localNetworks;
      delete points;
      points = next;
      count++;
   }
   if (count > ListedEntries(body))
      abort();
}

void CheckHosts(json_t *credentials, const std::string &body)
{
   ObjectArray<TrafficHostEntry> *hosts = NtopngGetActiveHosts("0", credentials);
   if (hosts == nullptr)
      return;
   if (static_cast<size_t>(hosts->size()) > ListedEntries(body))
      abort();
   for (int i = 0; i < hosts->size(); i++)
      if (memchr(hosts->get(i)->hostKey, 0, sizeof(hosts->get(i)->hostKey)) == nullptr)
         abort();
   delete hosts;
}

void CheckReading(json_t *credentials, const Reading &reading)
{
   if (reading.table)
   {
      std::shared_ptr<Table> table;
      uint32_t rc = (reading.scope == Scope::Point) ? NtopngGetPointTable("0", reading.name, &table, credentials)
                                                    : NtopngGetHostTable("0", "192.0.2.1@0", reading.name, &table, credentials);
      if ((rc == DCE_SUCCESS) && (table == nullptr))
         abort();
      return;
   }
   wchar_t value[64];
   wmemset(value, L'x', 64);
   uint32_t rc = (reading.scope == Scope::Observer) ? NtopngGetObserverMetric(reading.name, value, 64, credentials)
                 : (reading.scope == Scope::Point)  ? NtopngGetPointMetric("0", reading.name, value, 64, credentials)
                                                    : NtopngGetHostMetric("0", "192.0.2.1@0", reading.name, value, 64, credentials);
   if ((rc == DCE_SUCCESS) && (wmemchr(value, 0, 64) == nullptr))
      abort();
}
// Small pages and a small host limit, so that a listing takes several
// requests.
json_t *Credentials(const FuzzHttpPeer &peer)
{
   return json_pack("{s:s,s:s,s:i,s:i,s:i}", "url", peer.url().c_str(), "token", "fuzz", "timeout", 10, "pageSize", 4, "maxHosts", 10);
}

void Read(size_t operation, json_t *credentials, const std::string &body)
{
   TrafficBackendInfo info;
   if (operation == 0)
      NtopngGetBackendInfo(credentials, &info);
   else if (operation == 1)
      CheckPoints(credentials, body);
   else if (operation == 2)
      CheckHosts(credentials, body);
   else
      CheckReading(credentials, READINGS[operation - LISTINGS]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzHttpPeer peer;
   static json_t *credentials = Credentials(peer);
   FuzzPeerInput input;
   if (!ServeFuzzInput(peer, data, size, OPERATIONS, STATUSES, &input))
      return 0;
   ClearNtopngCaches();
   Read(input.operation, credentials, input.body);
   return 0;
}
