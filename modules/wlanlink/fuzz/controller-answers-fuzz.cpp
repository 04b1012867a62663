// Feeds arbitrary controller answers to the UniFi and HFCL bridges through
// a loopback HTTP server of this program that gives the same answer to
// every request, each bridge for a wireless domain of the fuzz server core
// that names the server (the UniFi one with an API key, the HFCL one with a
// session the controller gave earlier). The first byte picks the bridge and
// the reading (the access points, the stations, an access point's state or
// stations) and the answer's status; the rest is the body. Access points
// never outnumber the entries of the answer's list and are numbered in
// order, from 1 (UniFi) or 0 (HFCL), stations never outnumber the entries
// of the lists asked, and every SSID fits its 32 bytes.
#include "access-point-checks.h"
#include "bridge-fuzz-input.h"
#include "wlanlink.h"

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
constexpr size_t READINGS = 4;
const uint8_t LISTED_AP_MAC[6] = {0xf0, 0x9f, 0xc2, 0x00, 0x00, 0x01};
const char *const LISTED_AP_SERIAL = "HFCLSERIAL12345A";

struct Bridge
{
   const WirelessControllerBridge *calls;
   const char *list;      // the member of the answer that lists
   uint32_t firstIndex;   // of the access points
   bool stationsPerPoint; // the stations of each listed access point asked apart
   std::shared_ptr<WirelessDomain> domain;
};

std::shared_ptr<WirelessDomain> NewDomain(const wchar_t *name, std::initializer_list<std::pair<const wchar_t *, std::string>> attributes)
{
   auto domain = std::make_shared<WirelessDomain>(name);
   NetObjInsert(domain, true, false);
   for (const auto &[attribute, value] : attributes)
      domain->setCustomAttribute(attribute, SharedString(String(value.c_str()).cstr()), 0, StateChange::IGNORE);
   return domain;
}

std::vector<Bridge> Prepare(const FuzzHttpPeer &peer)
{
   StartFuzzServer();
   std::vector<Bridge> bridges = {
       {&g_unifiBridge, "data", 1, false, NewDomain(L"fuzz-unifi", {{L"unifi.base-url", peer.url()}, {L"unifi.token", "fuzz-key"}})},
       {&g_hfclBridge, "results", 0, true, NewDomain(L"fuzz-hfcl", {{L"hfcl.base-url", peer.url()}})},
   };
   SetDomainSession(bridges[1].domain->getId(), "Authorization: Token fuzz");
   return bridges;
}

size_t ListedEntries(const Bridge &bridge, const std::string &body)
{
   json_t *answer = json_loadb(body.data(), body.size(), 0, nullptr);
   size_t count = json_array_size(json_object_get(answer, bridge.list));
   json_decref(answer);
   return count;
}

void CheckAccessPoints(const Bridge &bridge, const std::string &body)
{
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(bridge.calls->getAccessPoints(bridge.domain.get()));
   if (aps == nullptr)
      return;
   if (static_cast<size_t>(aps->size()) > ListedEntries(bridge, body))
      abort();
   CheckAccessPointList(*aps, bridge.firstIndex, [](const wchar_t *ssid) { return wcsnlen(ssid, 33) <= 32; });
}

// Every listed access point's stations are asked apart, and get the same
// answer.
void CheckStations(const Bridge &bridge, ObjectArray<WirelessStationInfo> *stations, const std::string &body, bool all)
{
   std::unique_ptr<ObjectArray<WirelessStationInfo>> owned(stations);
   if (stations == nullptr)
      return;
   size_t listed = ListedEntries(bridge, body);
   if (static_cast<size_t>(stations->size()) > ((all && bridge.stationsPerPoint) ? listed * listed : listed))
      abort();
   for (int i = 0; i < stations->size(); i++)
      if (wcsnlen(stations->get(i)->ssid, 33) > 32)
         abort();
}

void Read(const Bridge &bridge, size_t reading, const std::string &body)
{
   WirelessDomain *domain = bridge.domain.get();
   MacAddress mac(LISTED_AP_MAC, 6);
   String serial(LISTED_AP_SERIAL);
   StructArray<RadioInterfaceInfo> radios;
   if (reading == 0)
      CheckAccessPoints(bridge, body);
   else if (reading == 1)
      CheckStations(bridge, bridge.calls->getWirelessStations(domain), body, true);
   else if (reading == 2)
      bridge.calls->getAccessPointState(domain, 1, mac, InetAddress(), serial.cstr(), radios);
   else
      CheckStations(bridge, bridge.calls->getAccessPointWirelessStations(domain, 1, mac, InetAddress(), serial.cstr()), body, false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzHttpPeer peer;
   static std::vector<Bridge> bridges = Prepare(peer);
   RunBridgeInput(peer, data, size, READINGS * bridges.size(), STATUSES,
                  [](const FuzzPeerInput &input) { Read(bridges[input.operation / READINGS], input.operation % READINGS, input.body); });
   return 0;
}
