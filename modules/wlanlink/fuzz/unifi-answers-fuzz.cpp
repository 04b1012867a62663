// Feeds arbitrary UniFi controller answers to the bridge through a loopback
// HTTP server of this program that gives the same answer to every request,
// for a wireless domain of the fuzz server core that names it with an API
// key. The first byte picks the reading (the access points, the stations,
// an access point's state or stations) and the answer's status; the rest is
// the body. Access points and stations never outnumber the entries of the
// answer's "data", access points are numbered from 1 in order, and every
// SSID fits its 32 bytes.
#include "../../../libs/base/fuzz/fuzz-http-peer.h"

#include "access-point-checks.h"
#include "wlanlink.h"

#include <fuzz-server.h>

#include <ovcore-classes-wirelessdomain.h>
#include <ovcore-objects-insert.h>

#include <jansson.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::vector<int> STATUSES = {200, 200, 200, 401, 500, 302};
constexpr size_t OPERATIONS = 4;
const uint8_t LISTED_AP_MAC[6] = {0xf0, 0x9f, 0xc2, 0x00, 0x00, 0x01};

std::shared_ptr<WirelessDomain> Prepare(const FuzzHttpPeer &peer)
{
   StartFuzzServer();
   auto domain = std::make_shared<WirelessDomain>(L"fuzz-campus");
   NetObjInsert(domain, true, false);
   domain->setCustomAttribute(L"unifi.base-url", SharedString(String(peer.url().c_str()).cstr()), 0, StateChange::IGNORE);
   domain->setCustomAttribute(L"unifi.token", SharedString(L"fuzz-key"), 0, StateChange::IGNORE);
   return domain;
}

size_t ListedEntries(const std::string &body)
{
   json_t *answer = json_loadb(body.data(), body.size(), 0, nullptr);
   size_t count = json_array_size(json_object_get(answer, "data"));
   json_decref(answer);
   return count;
}

void CheckAccessPoints(WirelessDomain *domain, const std::string &body)
{
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(g_unifiBridge.getAccessPoints(domain));
   if (aps == nullptr)
      return;
   if (static_cast<size_t>(aps->size()) > ListedEntries(body))
      abort();
   CheckAccessPointList(*aps, [](const wchar_t *ssid) { return wcsnlen(ssid, 33) <= 32; });
}

void CheckStations(ObjectArray<WirelessStationInfo> *stations, const std::string &body)
{
   std::unique_ptr<ObjectArray<WirelessStationInfo>> owned(stations);
   if (stations == nullptr)
      return;
   if (static_cast<size_t>(stations->size()) > ListedEntries(body))
      abort();
   for (int i = 0; i < stations->size(); i++)
      if (wcsnlen(stations->get(i)->ssid, 33) > 32)
         abort();
}

void Read(WirelessDomain *domain, const FuzzPeerInput &input)
{
   MacAddress mac(LISTED_AP_MAC, 6);
   StructArray<RadioInterfaceInfo> radios;
   if (input.operation == 0)
      CheckAccessPoints(domain, input.body);
   else if (input.operation == 1)
      CheckStations(g_unifiBridge.getWirelessStations(domain), input.body);
   else if (input.operation == 2)
      g_unifiBridge.getAccessPointState(domain, 1, mac, InetAddress(), L"", radios);
   else
      CheckStations(g_unifiBridge.getAccessPointWirelessStations(domain, 1, mac, InetAddress(), L""), input.body);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzHttpPeer peer;
   static std::shared_ptr<WirelessDomain> domain = Prepare(peer);
   FuzzPeerInput input;
   if (ServeFuzzInput(peer, data, size, OPERATIONS, STATUSES, &input))
      Read(domain.get(), input);
   CollectFuzzOutput();
   return 0;
}
