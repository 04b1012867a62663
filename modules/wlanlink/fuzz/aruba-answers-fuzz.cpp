// Feeds arbitrary answers of an Aruba controller's REST interface (its
// login and "show" command answers, JSON documents) to the bridge through a
// loopback HTTP server of this program that gives every request the same
// answer, for a wireless domain of the fuzz server core that names the
// server. The first byte picks the reading (the access points, the
// stations, an access point's state or stations), whether the domain holds
// a session the controller gave earlier or logs in first, and the answer's
// status; the rest is the body. A session is only ever the one the domain
// held or the one the login answer gave; after an answer of status 200,
// access points and stations never outnumber the lines of the answer's
// command output; every SSID fits its 32 bytes.
#include "bridge-fuzz-input.h"
#include "show-tables.h"
#include "wlanlink.h"

#include <ovcore-classes-wirelessdomain.h>
#include <ovcore-objects-insert.h>
#include <ovsecret.h>

#include <jansson.h>

#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::vector<int> STATUSES = {200, 200, 200, 401, 502, 500};
constexpr size_t READINGS = 4;
const uint8_t ASKED_AP_MAC[6] = {0x6c, 0xf3, 0x7f, 0x00, 0x00, 0x01};
const char *const HELD_SESSION = "SID-fuzz";

std::shared_ptr<WirelessDomain> Prepare(const FuzzHttpPeer &peer)
{
   StartFuzzServer();
   UseFuzzClock();
   char stored[256];
   if (!EncryptPasswordA("admin", "secret", stored, sizeof(stored)))
      abort();
   auto domain = std::make_shared<WirelessDomain>(L"fuzz-aruba");
   NetObjInsert(domain, true, false);
   for (const auto &[attribute, value] : {std::pair<const wchar_t *, std::string>{L"aruba.base-url", peer.url()},
                                          {L"aruba.login", "admin"},
                                          {L"aruba.password", stored}})
      domain->setCustomAttribute(attribute, SharedString(String(value.c_str()).cstr()), 0, StateChange::IGNORE);
   return domain;
}

// The lines of the answer's command output; none when it holds none.
size_t OutputLines(const std::string &body)
{
   json_t *answer = json_loadb(body.data(), body.size(), 0, nullptr);
   size_t lines = JsonHasText(answer, "Command output") ? SplitShowLines(JsonText(answer, "Command output")).size() : 0;
   json_decref(answer);
   return lines;
}

template <typename Record> void CheckList(ObjectArray<Record> *list, size_t allowed)
{
   std::unique_ptr<ObjectArray<Record>> owned(list);
   if (list == nullptr)
      return;
   if (static_cast<size_t>(list->size()) > allowed)
      abort();
}

void CheckSsids(ObjectArray<AccessPointInfo> *aps)
{
   for (int i = 0; (aps != nullptr) && (i < aps->size()); i++)
      for (int r = 0; r < aps->get(i)->radioInterfaces.size(); r++)
         if (wcsnlen(aps->get(i)->radioInterfaces.get(r)->ssid, 33) > 32)
            abort();
}

void CheckSsids(ObjectArray<WirelessStationInfo> *stations)
{
   for (int i = 0; (stations != nullptr) && (i < stations->size()); i++)
      if (wcsnlen(stations->get(i)->ssid, 33) > 32)
         abort();
}

void Read(WirelessDomain *domain, size_t reading, const std::string &body, size_t allowed)
{
   MacAddress mac(ASKED_AP_MAC, 6);
   StructArray<RadioInterfaceInfo> radios;
   if (reading == 0)
   {
      ObjectArray<AccessPointInfo> *aps = g_arubaBridge.getAccessPoints(domain);
      CheckSsids(aps);
      CheckList(aps, allowed);
   }
   else if (reading == 1)
   {
      ObjectArray<WirelessStationInfo> *stations = g_arubaBridge.getWirelessStations(domain);
      CheckSsids(stations);
      CheckList(stations, allowed);
   }
   else if (reading == 2)
   {
      AccessPointState state = g_arubaBridge.getAccessPointState(domain, 1, mac, InetAddress(), L"", radios);
      if ((state != AP_UP) && (state != AP_DOWN) && (state != AP_UNKNOWN))
         abort();
   }
   else
   {
      ObjectArray<WirelessStationInfo> *stations = g_arubaBridge.getAccessPointWirelessStations(domain, 1, mac, InetAddress(), L"");
      CheckSsids(stations);
      CheckList(stations, allowed);
   }
}

void CheckSession(WirelessDomain *domain, bool held, const std::string &body)
{
   std::string session = GetDomainSession(domain->getId());
   if (session.empty() || (held && (session == HELD_SESSION)))
      return;
   json_t *answer = json_loadb(body.data(), body.size(), 0, nullptr);
   bool given = (session == JsonText(answer, "sid"));
   json_decref(answer);
   if (!given)
      abort();
}

// An operation from READINGS on finds a session held; one below logs in first.
void ReadAnswer(WirelessDomain *domain, const FuzzPeerInput &input, uint8_t first)
{
   bool held = (input.operation / READINGS) != 0;
   if (held)
      SetDomainSession(domain->getId(), HELD_SESSION);
   else
      ClearDomainSession(domain->getId());
   int status = STATUSES[(first / (READINGS * 2)) % STATUSES.size()];
   Read(domain, input.operation % READINGS, input.body, (status == 200) ? OutputLines(input.body) : SIZE_MAX);
   CheckSession(domain, held, input.body);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzHttpPeer peer;
   static std::shared_ptr<WirelessDomain> domain = Prepare(peer);
   RunBridgeInput(peer, data, size, READINGS * 2, STATUSES, [&](const FuzzPeerInput &input) { ReadAnswer(domain.get(), input, data[0]); });
   return 0;
}
