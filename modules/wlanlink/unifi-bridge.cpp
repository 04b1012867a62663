// The UniFi bridge: access points of type "uap" from "stat/device" with
// their radios and VAPs, their state, and the wireless stations of
// "stat/sta" for the domain or one access point.
#include "unifi.h"
#include "wlanlink.h"

#include <ovlog.h>
#include <ovunicode-string.h>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>

namespace
{
// Turns the controller's JSON replies into the server's access point, radio and station objects
// and publishes the functions through g_unifiBridge. A call fetches "stat/device" or "stat/sta"
// with UnifiRequest, passes the reply through DataArray, walks the array and releases the reply at
// the end. Nothing is kept between calls, so a state query reads the whole device list again. List
// functions return null when the reply cannot be used and an empty list when nothing matches; a
// returned list belongs to the caller and owns its elements.
struct RadioTableEntry
{
   uint16_t channel;
   RadioBand band;
};

// The reply's array "data"; null (the reply released) when there is none.
json_t *DataArray(json_t *reply)
{
   // Returns the whole reply and not the array, so the caller has one reference to release. A null
   // reply is fine too, since jansson's type checks and json_decref accept null;
   // GetAccessPointState relies on this.
   if (json_is_object(reply) && json_is_array(json_object_get(reply, "data")))
      return reply;
   json_decref(reply);
   return nullptr;
}

RadioBand BandOfCode(const std::string &code)
{
   if (code == "ng")
      return RADIO_BAND_2_4_GHZ;
   if (code == "na")
      return RADIO_BAND_5_GHZ;
   if (code == "6e")
      return RADIO_BAND_6_GHZ;
   // Not an error: AddRadios then derives the band from the channel number.
   return RADIO_BAND_UNKNOWN;
}

std::string FirstText(json_t *object, const char *first, const char *second, const char *fallback)
{
   if (JsonHasText(object, first))
      return JsonText(object, first);
   if (JsonHasText(object, second))
      return JsonText(object, second);
   return fallback;
}

// The MAC is written before it is judged, so *mac may have changed even when the result is false.
// Callers use it only after true.
bool IsAccessPointWithMac(json_t *device, MacAddress *mac)
{
   if (!json_is_object(device) || (JsonText(device, "type") != "uap") || !JsonHasText(device, "mac"))
      return false;
   *mac = ParseMacText(JsonText(device, "mac"));
   return IsUsableMac(*mac);
}

// Works in two passes: the radio table is first indexed by radio name, then each VAP with a usable
// BSSID becomes one radio entry, filled up from the table where its own data has gaps.
void AddRadios(AccessPointInfo *ap, json_t *device)
{
   std::map<std::string, RadioTableEntry> radioTable;
   size_t i;
   json_t *element;
   json_array_foreach(json_object_get(device, "radio_table"), i, element)
   {
      if (JsonHasText(element, "name"))
         radioTable[JsonText(element, "name")] = {static_cast<uint16_t>(JsonNumber(element, "channel")), BandOfCode(JsonText(element, "radio"))};
   }
   std::map<std::string, uint32_t> radioNumbers;
   json_array_foreach(json_object_get(device, "vap_table"), i, element)
   {
      MacAddress bssid = ParseMacText(JsonText(element, "bssid"));
      if (!IsUsableMac(bssid))
         continue;
      // Zeroed first, because band and frequency are not set below when no channel is known.
      RadioInterfaceInfo radio = {};
      // At most 32 bytes of the SSID are kept, which leaves room for the terminator in the 33
      // characters. The radio name is cut to 63 for 64 in the same way.
      CopyUtf8(radio.ssid, 33, FirstText(element, "essid", "ssid", "").substr(0, 32));
      std::string radioName = FirstText(element, "radio_name", "radio", "radio").substr(0, 63);
      CopyUtf8(radio.name, 64, radioName);
      // Numbers the radios by first appearance. The size is read before the insertion, and emplace
      // keeps an existing entry, so VAPs on wifi0, wifi1 and wifi0 get 1, 2 and 1. Several SSIDs
      // of one radio thus share an index.
      auto number = radioNumbers.emplace(radioName, static_cast<uint32_t>(radioNumbers.size() + 1)).first;
      radio.index = number->second;
      radio.ifIndex = number->second;
      memcpy(radio.bssid, bssid.value(), 6);
      auto recorded = radioTable.find(radioName);
      radio.channel = static_cast<uint16_t>(JsonNumber(element, "channel"));
      // The VAP's own channel wins, and the table only fills in for a zero.
      if ((radio.channel == 0) && (recorded != radioTable.end()))
         radio.channel = recorded->second.channel;
      if (radio.channel != 0)
      {
         RadioBand recordedBand = (recorded != radioTable.end()) ? recorded->second.band : RADIO_BAND_UNKNOWN;
         // A band recorded in the table takes precedence over the guess by channel. Without one,
         // channel 11 counts as 2.4 GHz and channel 36 as 5 GHz. A 6 GHz radio is recognised only
         // through its table entry, because its channel numbers overlap those of the other bands.
         radio.band = (recordedBand != RADIO_BAND_UNKNOWN) ? recordedBand : ((radio.channel < 15) ? RADIO_BAND_2_4_GHZ : RADIO_BAND_5_GHZ);
         radio.frequency = WirelessChannelToFrequency(radio.band, radio.channel);
      }
      radio.powerDBm = static_cast<int32_t>(JsonNumber(element, "tx_power"));
      ap->radioInterfaces.add(radio);
   }
}

AccessPointState StateOfNumber(int64_t state)
{
   return (state == 1) ? AP_UP : ((state == 0) ? AP_DOWN : AP_UNKNOWN);
}

ObjectArray<AccessPointInfo> *GetAccessPoints(WirelessDomain *domain)
{
   json_t *reply = UnifiRequest(domain, "stat/device");
   if (reply == nullptr)
   {
      ovlog_debug_tag(UNIFI_DEBUG_TAG, 5, L"GetAccessPoints: cannot read device list from controller");
      return nullptr;
   }
   if ((reply = DataArray(reply)) == nullptr)
   {
      ovlog_debug_tag(UNIFI_DEBUG_TAG, 5, L"GetAccessPoints: invalid device list document");
      return nullptr;
   }
   auto list = new ObjectArray<AccessPointInfo>(0, 16, Ownership::True);
   size_t i;
   json_t *device;
   json_array_foreach(json_object_get(reply, "data"), i, device)
   {
      MacAddress mac;
      if (!IsAccessPointWithMac(device, &mac))
         continue;
      InetAddress ip = InetAddress::parse(JsonText(device, "ip").c_str());
      json_t *network = json_object_get(device, "config_network");
      // The address in the device's network settings is used only if the reported one does not
      // parse.
      if (!ip.isValid() && json_is_object(network))
         ip = InetAddress::parse(JsonText(network, "ip").c_str());
      std::wstring name = JsonHasText(device, "name") ? UTF8ToWide(JsonText(device, "name").c_str())
                                                      : std::wstring(mac.toString(MacAddressNotation::COLON_SEPARATED).cstr());
      // The index is taken before the new entry is added, so it runs from 1 without gaps for
      // skipped devices. A missing state is read as -1 and becomes AP_UNKNOWN instead of AP_DOWN.
      auto ap = new AccessPointInfo(static_cast<uint32_t>(list->size() + 1), mac, ip, StateOfNumber(JsonNumber(device, "state", -1)),
                                    name.c_str(), L"Ubiquiti, Inc.", UTF8ToWide(JsonText(device, "model").c_str()).c_str(),
                                    UTF8ToWide(JsonText(device, "serial").c_str()).c_str());
      AddRadios(ap, device);
      list->add(ap);
   }
   json_decref(reply);
   return list;
}

WirelessStationInfo *UnifiStationFromJson(json_t *client)
{
   auto station = new WirelessStationInfo();
   CopyMacMember(station->macAddr, client, "mac");
   station->ipAddr = AddressOrZero(FirstText(client, "ip", "last_ip", "0.0.0.0"));
   station->vlan = static_cast<int32_t>(JsonNumber(client, "vlan"));
   CopyMacMember(station->bssid, client, "bssid");
   CopyUtf8(station->ssid, 33, FirstText(client, "essid", "ssid", "").substr(0, 32));
   station->rssi = static_cast<int32_t>(JsonNumber(client, "signal"));
   // Zero stands for no signal value here, so the "rssi" member is taken instead.
   if (station->rssi == 0)
      station->rssi = static_cast<int32_t>(JsonNumber(client, "rssi"));
   std::string radioName = JsonText(client, "radio_name");
   size_t digits = radioName.size();
   // Walks back over the digits at the end of the name: for "wifi1" it stops at position 4 and "1"
   // gives index 1. A name without final digits leaves an empty text, which strtoul turns into 0.
   // The cast is needed because isdigit is undefined for negative char values.
   while ((digits > 0) && isdigit(static_cast<unsigned char>(radioName[digits - 1])))
      digits--;
   station->rfIndex = static_cast<uint32_t>(strtoul(radioName.substr(digits).c_str(), nullptr, 10));
   station->apMatchPolicy = AP_MATCH_BY_BSSID;
   return station;
}

// The wireless stations, all or those of the access point with that MAC.
ObjectArray<WirelessStationInfo> *ReadStations(WirelessDomain *domain, const MacAddress *apMac)
{
   json_t *reply = UnifiRequest(domain, "stat/sta");
   if (reply == nullptr)
      return nullptr;
   if ((reply = DataArray(reply)) == nullptr)
   {
      // Only the domain-wide read logs this; the read for one access point returns null silently.
      if (apMac == nullptr)
         ovlog_debug_tag(UNIFI_DEBUG_TAG, 5, L"GetWirelessStations: invalid station list document");
      return nullptr;
   }
   auto list = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   size_t i;
   json_t *client;
   json_array_foreach(json_object_get(reply, "data"), i, client)
   {
      // A station counts as wired only if the member is the JSON value true, so one without
      // "is_wired" is kept.
      if (!json_is_object(client) || json_is_true(json_object_get(client, "is_wired")))
         continue;
      // When filtering, a station that does not say which access point it uses is left out.
      if ((apMac != nullptr) && !(JsonHasText(client, "ap_mac") && ParseMacText(JsonText(client, "ap_mac")).equals(*apMac)))
         continue;
      list->add(UnifiStationFromJson(client));
   }
   json_decref(reply);
   return list;
}

ObjectArray<WirelessStationInfo> *GetWirelessStations(WirelessDomain *domain)
{
   return ReadStations(domain, nullptr);
}

ObjectArray<WirelessStationInfo> *GetAccessPointWirelessStations(WirelessDomain *domain, uint32_t, const MacAddress &macAddr,
                                                                 const InetAddress &, const wchar_t *)
{
   return ReadStations(domain, &macAddr);
}

AccessPointState GetAccessPointState(WirelessDomain *domain, uint32_t, const MacAddress &macAddr, const InetAddress &, const wchar_t *,
                                     const StructArray<RadioInterfaceInfo> &)
{
   // A failed request and a reply without "data" both end as AP_UNKNOWN, so an unreachable
   // controller does not make access points look down.
   json_t *reply = DataArray(UnifiRequest(domain, "stat/device"));
   if (reply == nullptr)
      return AP_UNKNOWN;
   AccessPointState state = AP_UNKNOWN;
   size_t i;
   json_t *device;
   json_array_foreach(json_object_get(reply, "data"), i, device)
   {
      if (!json_is_object(device) || (JsonText(device, "type") != "uap") || !ParseMacText(JsonText(device, "mac")).equals(macAddr))
         continue;
      json_t *value = json_object_get(device, "state");
      // The state may arrive as a boolean, a number or a text: true, 1 and "1" mean up, false, 0
      // and "0" mean down. Another JSON type leaves AP_UNKNOWN.
      if (json_is_boolean(value))
         state = json_is_true(value) ? AP_UP : AP_DOWN;
      else if (json_is_integer(value) || json_is_string(value))
         state = StateOfNumber(JsonNumber(device, "state", -1));
      // The first device with this MAC address decides.
      break;
   }
   json_decref(reply);
   return state;
}

} // namespace

// The functions are assigned by position, so their order must follow the members of
// WirelessControllerBridge.
WirelessControllerBridge g_unifiBridge = {GetAccessPoints, GetWirelessStations, GetAccessPointState, UnsupportedAccessPointMetric,
                                          GetAccessPointWirelessStations};
