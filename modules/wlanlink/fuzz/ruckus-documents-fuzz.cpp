// Feeds arbitrary documents of the Ruckus bridge process to the bridge
// through a loopback HTTP server of this program, to which the process's
// fixed address is routed and which gives every request the same answer.
// The first byte picks the reading (the inventory's access points, the
// clients of the domain or of one access point, an access point's state or
// its metrics) and the answer's status; the rest is the document.
// Access points never outnumber the inventory's entries and keep their
// places in it, stations never outnumber the clients listed, every SSID
// fits its 32 bytes, a radio's power in milliwatts is never negative, and a
// metric is read (0), not found (2) or not to be had (5), its text inside
// the buffer.
#include "bridge-fuzz-input.h"
#include "wlanlink.h"

#include <ovcore-classes-wirelessdomain.h>
#include <ovcurl.h>

#include <jansson.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::vector<int> STATUSES = {200, 200, 200, 404, 500};
constexpr size_t READINGS = 5;
const uint8_t ASKED_AP_MAC[6] = {0x24, 0x79, 0x2a, 0x00, 0x00, 0x01};
const wchar_t *const METRICS[] = {L"apState", L"radios/0/channel", L"radios/1/wlans", L"deviceName", L"", L"/"};

std::shared_ptr<WirelessDomain> Prepare(const FuzzHttpPeer &peer)
{
   StartFuzzServer();
   LibCURLTestRoutes routes;
   routes.connectToEntries.push_back("127.0.0.1:5000:" + peer.url().substr(strlen("http://")));
   SetLibCURLTestRoutes(routes);
   UseFuzzClock();
   return std::make_shared<WirelessDomain>(L"fuzz-ruckus");
}

size_t ListedEntries(const std::string &body)
{
   json_t *document = json_loadb(body.data(), body.size(), 0, nullptr);
   size_t count = json_array_size(document);
   json_decref(document);
   return count;
}

void CheckAccessPoints(WirelessDomain *domain, const std::string &body)
{
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(g_ruckusBridge.getAccessPoints(domain));
   if (aps == nullptr)
      return;
   size_t listed = ListedEntries(body);
   if (static_cast<size_t>(aps->size()) > listed)
      abort();
   for (int i = 0; i < aps->size(); i++)
   {
      AccessPointInfo *ap = aps->get(i);
      if ((ap->index >= listed) || ((i > 0) && (ap->index <= aps->get(i - 1)->index)))
         abort();
      for (int r = 0; r < ap->radioInterfaces.size(); r++)
      {
         RadioInterfaceInfo *radio = ap->radioInterfaces.get(r);
         if ((wcsnlen(radio->ssid, 33) > 32) || (radio->powerMW < 0))
            abort();
      }
   }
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

void CheckMetrics(WirelessDomain *domain, const MacAddress &mac)
{
   for (const wchar_t *name : METRICS)
   {
      wchar_t value[64];
      wmemset(value, L'*', 64);
      int result = g_ruckusBridge.getAccessPointMetric(domain, 1, mac, InetAddress(), L"", name, value, 64);
      if ((result != 0) && (result != 2) && (result != 5))
         abort();
      if ((result == 0) && (wcsnlen(value, 64) == 64))
         abort();
   }
}

void Read(WirelessDomain *domain, size_t reading, const std::string &body)
{
   MacAddress mac(ASKED_AP_MAC, 6);
   StructArray<RadioInterfaceInfo> radios;
   if (reading == 0)
   {
      CheckAccessPoints(domain, body);
   }
   else if (reading == 1)
   {
      CheckStations(g_ruckusBridge.getWirelessStations(domain), body);
   }
   else if (reading == 2)
   {
      CheckStations(g_ruckusBridge.getAccessPointWirelessStations(domain, 1, mac, InetAddress(), L""), body);
   }
   else if (reading == 3)
   {
      AccessPointState state = g_ruckusBridge.getAccessPointState(domain, 1, mac, InetAddress(), L"", radios);
      if ((state != AP_UP) && (state != AP_DOWN) && (state != AP_UNKNOWN))
         abort();
   }
   else
   {
      CheckMetrics(domain, mac);
   }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzHttpPeer peer;
   static std::shared_ptr<WirelessDomain> domain = Prepare(peer);
   RunBridgeInput(peer, data, size, READINGS, STATUSES, [](const FuzzPeerInput &input) { Read(domain.get(), input.operation, input.body); });
   return 0;
}
