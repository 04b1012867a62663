// The Ruckus bridge: the documents a local bridge process serves on
// 127.0.0.1:5000 (inventory, clients and those of one access point), with the
// per-access-point document cached ten seconds.
#include "ap-cache.h"
#include "wlanlink.h"

#include <ovlog.h>
#include <ovunicode-string.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <mutex>

#define DEBUG_TAG L"wlanlink.ruckus"

namespace
{
// Guards s_cache and the documents in it. Although it is recursive, a thread must hold it only
// once on entry to GetAccessPointData: the unlock there gives back one level, and a second would
// block the other threads for the whole transfer.
std::recursive_mutex s_lock;
// Keyed by the MAC address text of the access points the server asks about.
AccessPointCache s_cache;

json_t *ReadBridgeDocument(const std::string &name)
{
   HttpRequest request(32768);
   std::string url = ("http://127.0.0.1:5000/" + name).substr(0, 255);
   // The handle is tested first because setUrl works on it. Every failure in this function ends in
   // null; on success the caller owns the document.
   if (request.handle() == nullptr || !request.setUrl(url.c_str(), DEBUG_TAG))
      return nullptr;
   long status;
   CURLcode code = request.perform(&status);
   if (code != CURLE_OK)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Call to curl_easy_perform() failed (%d: %hs)", code, request.errorText(code));
      return nullptr;
   }
   ovlog_debug_tag(DEBUG_TAG, 7, L"Got %d bytes", static_cast<int>(request.response().size()));
   if (status != 200)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Error response from bridge process: HTTP response code is %d", static_cast<int>(status));
      return nullptr;
   }
   // parseResponse also returns null for an empty body, but without a word; this check puts the
   // reason in the log.
   if (request.response().size() == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Empty response from bridge process");
      return nullptr;
   }
   return request.parseResponse(DEBUG_TAG);
}

// The document when it is an array; null otherwise, logged as the
// operation's failure to read the named document.
json_t *ReadArrayDocument(const std::string &name, const wchar_t *operation, const wchar_t *what)
{
   json_t *document = ReadBridgeDocument(name);
   if (document == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"%ls: cannot read %ls document from bridge process", operation, what);
      return nullptr;
   }
   // Iterating over a non-array runs zero times, so without this check a wrong document would look
   // like a valid empty list.
   if (!json_is_array(document))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"%ls: invalid %ls document received from bridge process", operation, what);
      json_decref(document);
      return nullptr;
   }
   return document;
}

// Serves both as the cache key and as the last part of the document name, so one address must
// always give one spelling: upper-case digits with colons. An address that is not six bytes long
// gives an empty text.
std::string MacText(const MacAddress &mac)
{
   char text[32];
   const uint8_t *b = mac.value();
   if (mac.length() != 6)
      return std::string();
   snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
   return text;
}

AccessPointState StateOf(json_t *ap)
{
   // Used for an inventory element and for the single access point's document alike, since both
   // carry "apState".
   int64_t state = JsonNumber(ap, "apState");
   return (state == 1) ? AP_UP : ((state == 2) ? AP_DOWN : AP_UNKNOWN);
}

// The decimal text of "txPower", held to what 32 bits hold.
int32_t PowerDBm(json_t *radio)
{
   // "17" reads as 17 and text without leading digits as 0. A member that is not a JSON string
   // also counts as 0. strtol saturates at the range of long, which may be wider than 32 bits,
   // hence the clamp.
   long dBm = strtol(JsonHasText(radio, "txPower") ? JsonText(radio, "txPower").c_str() : "0", nullptr, 10);
   return static_cast<int32_t>(std::clamp<long>(dBm, INT32_MIN, INT32_MAX));
}

// Truncated; a power past what 32 bits of milliwatts hold (from 94 dBm)
// reads as the most they hold.
int32_t Milliwatts(int32_t dBm)
{
   // 20 dBm gives 100 and 17 dBm gives 50 (from 50.1), while -10 dBm gives 0 (from 0.1). The
   // comparison comes before the cast because converting a double that does not fit is undefined.
   double milliwatts = pow(10.0, dBm / 10.0);
   return (milliwatts < static_cast<double>(INT32_MAX)) ? static_cast<int32_t>(milliwatts) : INT32_MAX;
}

// Adds one entry per WLAN of each radio, not one per radio: two radios with three WLANs each make
// six entries. A radio without a WLAN that has a usable BSSID adds none.
void AddRadios(AccessPointInfo *ap, json_t *radios)
{
   const char *key;
   json_t *radioObject;
   json_object_foreach(radios, key, radioObject)
   {
      RadioInterfaceInfo radio = {};
      // The member name is the radio's number, "0" or "1" for example; a name that does not start
      // with a number reads as 0.
      radio.index = static_cast<uint32_t>(strtoul(key, nullptr, 10));
      swprintf(radio.name, 64, L"radio%u", radio.index);
      radio.channel = static_cast<uint16_t>(JsonNumber(radioObject, "channel"));
      radio.powerDBm = PowerDBm(radioObject);
      radio.powerMW = Milliwatts(radio.powerDBm);
      // Without a band the zero-initialised frequency stays, because a channel number alone does
      // not tell the band. A text other than the two known ones gives the unknown band.
      if (JsonHasText(radioObject, "band"))
      {
         std::string band = JsonText(radioObject, "band");
         radio.band = (band == "2.4G") ? RADIO_BAND_2_4_GHZ : ((band == "5G") ? RADIO_BAND_5_GHZ : RADIO_BAND_UNKNOWN);
         radio.frequency = WirelessChannelToFrequency(radio.band, radio.channel);
      }
      size_t i;
      json_t *wlan;
      // A missing "wlans" member is fine: the loop then runs zero times.
      json_array_foreach(json_object_get(radioObject, "wlans"), i, wlan)
      {
         MacAddress bssid = ParseMacText(JsonText(wlan, "bssid"));
         if (!IsUsableMac(bssid))
            continue;
         // Copied per WLAN, so the BSSID and SSID of one never carry over into the next entry.
         RadioInterfaceInfo copy = radio;
         memcpy(copy.bssid, bssid.value(), 6);
         CopyUtf8(copy.ssid, 33, JsonText(wlan, "ssid").substr(0, 32));
         ap->radioInterfaces.add(copy);
      }
   }
}

ObjectArray<AccessPointInfo> *GetAccessPoints(WirelessDomain *)
{
   json_t *inventory = ReadArrayDocument("inventory", L"GetAccessPoints", L"inventory");
   // Null tells the server that the read failed; an inventory without usable access points gives
   // an empty list instead.
   if (inventory == nullptr)
      return nullptr;
   // The list owns its elements, and the caller owns the list.
   auto list = new ObjectArray<AccessPointInfo>(0, 16, Ownership::True);
   size_t i;
   json_t *element;
   json_array_foreach(inventory, i, element)
   {
      MacAddress mac = ParseMacText(JsonText(element, "ap"));
      if (!IsUsableMac(mac))
         continue;
      // The MAC address stands in only when "deviceName" is missing or not a string; an empty
      // string is kept as the name.
      std::wstring name = JsonHasText(element, "deviceName") ? UTF8ToWide(JsonText(element, "deviceName").c_str())
                                                             : std::wstring(mac.toString(MacAddressNotation::COLON_SEPARATED).cstr());
      // The first argument is the position in the inventory, counting skipped elements: if the
      // second of three has no usable MAC address, the others get 0 and 2.
      auto ap = new AccessPointInfo(static_cast<uint32_t>(i), mac, AddressOrZero(JsonText(element, "ip")), StateOf(element),
                                    name.c_str(), L"Ruckus Networks", UTF8ToWide(JsonText(element, "model").c_str()).c_str(),
                                    UTF8ToWide(JsonText(element, "serialNumber").c_str()).c_str());
      json_t *radios = json_object_get(element, "radios");
      if (json_is_object(radios))
         AddRadios(ap, radios);
      list->add(ap);
   }
   // Releases the elements and their radios as well, so everything kept must have been copied into
   // the list by now.
   json_decref(inventory);
   return list;
}

WirelessStationInfo *RuckusStationFromJson(json_t *client)
{
   WirelessStationInfo *station =
       StationFromMembers(client, {"clientMac", "ipAddress", "vlan", "bssid", "receiveSignalStrength", "ssid"});
   station->rfIndex = static_cast<uint32_t>(JsonNumber(client, "radioId"));
   return station;
}

// Both station calls end here and differ only in the document's name. As with the inventory, null
// means a failed read and an empty list means no clients.
ObjectArray<WirelessStationInfo> *StationsFromDocument(const std::string &name, const wchar_t *operation, const wchar_t *what)
{
   json_t *document = ReadArrayDocument(name, operation, what);
   if (document == nullptr)
      return nullptr;
   auto list = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   size_t i;
   json_t *client;
   json_array_foreach(document, i, client)
      list->add(RuckusStationFromJson(client));
   json_decref(document);
   return list;
}

ObjectArray<WirelessStationInfo> *GetWirelessStations(WirelessDomain *)
{
   return StationsFromDocument("clients", L"GetWirelessStations", L"client list");
}

ObjectArray<WirelessStationInfo> *GetAccessPointWirelessStations(WirelessDomain *, uint32_t, const MacAddress &macAddr, const InetAddress &,
                                                                 const wchar_t *)
{
   // The bridge process does the filtering: the name ends in the access point's address, as in
   // "clients/6C:F3:7F:00:00:01". Station lists are read anew on each call; only the
   // per-access-point documents are cached.
   return StationsFromDocument("clients/" + MacText(macAddr), L"GetAccessPointWirelessStations", L"inventory");
}

// The access point's document, read when the cached one is older than ten
// seconds; the caller holds the lock.
json_t *GetAccessPointData(std::unique_lock<std::recursive_mutex> &guard, const MacAddress &mac)
{
   // The returned document belongs to the cache entry. Callers must not release it, and may use it
   // only while they still hold the lock.
   std::string key = MacText(mac);
   AccessPointCacheEntry &entry = s_cache.entry(key);
   if (IsFreshEntry(entry, 10))
      return entry.data;
   // Another thread is already fetching this document, so this one waits for that result and sends
   // no second request.
   if (entry.reading)
      return s_cache.waitForRead(guard, key).data;
   // Set before the lock is released, so that later callers take the waiting path. It also keeps
   // the entry from being swept, which keeps the reference valid during the transfer.
   entry.reading = true;
   // A transfer can last as long as the request time-out; holding the lock would stall queries for
   // all other access points.
   guard.unlock();
   json_t *document = ReadBridgeDocument("inventory/" + key);
   if (document == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"GetAccessPointData: cannot read client list document from bridge process");
   }
   else if (!json_is_object(document))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"GetAccessPointData: invalid client list document received from bridge process");
      json_decref(document);
      // A document of the wrong type is then handled below just like a failed read.
      document = nullptr;
   }
   guard.lock();
   // The entry takes over the reference, hence no json_decref here. The result is stored before
   // the flag is cleared, both under the lock, so no thread sees a finished read without its
   // result.
   StoreEntryData(entry, document, BridgeNow());
   entry.reading = false;
   return document;
}

AccessPointState GetAccessPointState(WirelessDomain *, uint32_t, const MacAddress &macAddr, const InetAddress &, const wchar_t *,
                                     const StructArray<RadioInterfaceInfo> &)
{
   std::unique_lock<std::recursive_mutex> guard(s_lock);
   json_t *document = GetAccessPointData(guard, macAddr);
   // The guard lives until the return, so the cached document cannot be replaced while its state
   // is read.
   return (document != nullptr) ? StateOf(document) : AP_UNKNOWN;
}

int GetAccessPointMetric(WirelessDomain *, uint32_t, const MacAddress &macAddr, const InetAddress &, const wchar_t *, const wchar_t *name,
                         wchar_t *value, size_t size)
{
   std::unique_lock<std::recursive_mutex> guard(s_lock);
   json_t *document = GetAccessPointData(guard, macAddr);
   // No document is a collection error, which may pass; a document without the named value is
   // reported as not supported.
   return (document != nullptr) ? ReadMetricFromDocument(document, name, value, size) : WLANLINK_RESULT_COLLECTION_ERROR;
}
} // namespace

// Filled by position: the order must follow the structure's fields.
WirelessControllerBridge g_ruckusBridge = {GetAccessPoints, GetWirelessStations, GetAccessPointState, GetAccessPointMetric,
                                           GetAccessPointWirelessStations};
