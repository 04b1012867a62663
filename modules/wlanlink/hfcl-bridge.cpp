// The HFCL bridge: access points keyed by their whole serial number, their
// details, states and metric data cached a few seconds each (and dropped
// once nothing refreshed them for minutes), and the stations of every
// access point or of one.
#include "ap-cache.h"
#include "hfcl.h"
#include "wlanlink.h"

#include <ovcore-classes-wirelessdomain.h>
#include <ovlog.h>
#include <ovunicode-string.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace
{
// Entries are found by the whole serial number: two serial numbers that
// share a prefix are two access points.
std::recursive_mutex s_lock;
// s_lock guards these three caches and s_listReading. It is released during controller requests,
// so a reading mark, not the lock, tells other threads that a fetch is under way.
AccessPointCache s_details;
AccessPointCache s_states;
AccessPointCache s_metrics;
// Set while one thread fetches the device list for the state cache. A single flag is enough
// because one list answer refreshes many entries at once.
bool s_listReading = false;

// The controller's is_connected is accepted as a number, as text or as a boolean: 1, "1" and true
// give AP_UP, while 0, "0" and false give AP_DOWN. A missing member or another type gives
// AP_UNKNOWN.
AccessPointState ConnectedState(json_t *ap)
{
   json_t *value = json_object_get(ap, "is_connected");
   if (json_is_integer(value))
      return (json_integer_value(value) != 0) ? AP_UP : AP_DOWN;
   // strtol gives 0 for text that does not start with a number, so an empty string counts as down.
   if (json_is_string(value))
      return (strtol(json_string_value(value), nullptr, 10) != 0) ? AP_UP : AP_DOWN;
   if (json_is_boolean(value))
      return json_is_true(value) ? AP_UP : AP_DOWN;
   return AP_UNKNOWN;
}

// The format must hold exactly one %s, which receives the escaped serial number. The result has at
// most 63 characters: "devices/retrieve/%s/" uses 18 itself and leaves 45 for the serial.
std::string SerialPath(const char *format, const std::string &serial)
{
   char path[64];
   snprintf(path, sizeof(path), format, EscapeUrlPart(serial).c_str());
   return path;
}

// The controller's details of the access point, read with the lock
// released; null when it has none.
json_t *FetchDetails(std::unique_lock<std::recursive_mutex> &guard, WirelessDomain *domain, const std::string &serial)
{
   // The mutex is recursive and this gives back one level only, so callers must hold it exactly
   // once; otherwise other threads would stay blocked for the whole transfer.
   guard.unlock();
   json_t *reply = HfclRequest(domain, SerialPath("devices/retrieve/%s/", serial), nullptr);
   json_t *data = nullptr;
   if (reply == nullptr)
      ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"GetAccessPointData: cannot read access point details from controller (apSerial=%hs)", serial.c_str());
   else if (!json_is_object(json_object_get(reply, "data")))
      ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"GetAccessPointData: invalid document received from controller (apSerial=%hs)", serial.c_str());
   else
      data = json_incref(json_object_get(reply, "data"));
   // data holds its own reference, so it outlives the reply. json_decref accepts the null of a
   // failed request.
   json_decref(reply);
   guard.lock();
   return data;
}

// The details of an access point the list answer names (a new reference,
// or null), through the details cache while it has room; the caller holds
// the lock.
json_t *ReadDetails(std::unique_lock<std::recursive_mutex> &guard, WirelessDomain *domain, const std::string &serial)
{
   AccessPointCacheEntry *entry = s_details.answerEntry(serial);
   // Without an entry there is no reading mark to wait on, so each such call sends its own
   // request.
   if (entry == nullptr)
      return FetchDetails(guard, domain, serial);
   if (IsFreshEntry(*entry, 10))
      return json_incref(entry->data);
   if (entry->reading)
      return json_incref(s_details.waitForRead(guard, serial).data);
   // Set before FetchDetails releases the lock, so that a second thread asking for this serial
   // waits above instead of sending the same request.
   entry->reading = true;
   json_t *data = FetchDetails(guard, domain, serial);
   // One reference goes to the cache and the other to the caller. The entry is used here after the
   // lock was released in between, so the cache must leave an entry in place while it is marked as
   // reading.
   StoreEntryData(*entry, json_incref(data), BridgeNow());
   entry->reading = false;
   return data;
}

// Builds the radios from flat members of the details: a radio_count of 2 adds radio0 and radio1,
// with addresses from radio_mac_0 and radio_mac_1. The same SSID goes to each radio.
void AddRadios(AccessPointInfo *ap, json_t *details)
{
   int64_t count = JsonNumber(details, "radio_count");
   std::string ssid = JsonText(details, "wlan_list");
   // Only the first name of the list is used: "Staff;Guest" gives "Staff". Without a semicolon
   // find returns npos and the whole text is kept, up to 32 bytes.
   ssid = ssid.substr(0, ssid.find(';')).substr(0, 32);
   // The count comes from the controller, so the loop is capped at 64; zero or a negative count
   // adds nothing.
   for (int j = 0; j < count && j < 64; j++)
   {
      RadioInterfaceInfo radio = {};
      radio.index = j;
      swprintf(radio.name, 64, L"radio%d", j);
      char member[32];
      snprintf(member, sizeof(member), "radio_mac_%d", j);
      MacAddress bssid = ParseMacText(JsonText(details, member));
      // An unusable address leaves the bssid zeroed by the initialiser above.
      if (IsUsableMac(bssid))
         memcpy(radio.bssid, bssid.value(), 6);
      CopyUtf8(radio.ssid, 33, ssid);
      ap->radioInterfaces.add(radio);
   }
}

// Null means the list request failed; a reply without a "results" array gives an empty list. The
// caller owns the list, and the list owns its elements.
ObjectArray<AccessPointInfo> *GetAccessPoints(WirelessDomain *domain)
{
   json_t *reply = HfclRequest(domain, "devices/list/", nullptr);
   if (reply == nullptr)
      return nullptr;
   auto list = new ObjectArray<AccessPointInfo>(0, 16, Ownership::True);
   json_t *results = json_object_get(reply, "results");
   if (json_is_array(results))
      ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"GetAccessPoints(%ls): %d access point entries", domain->getName(), static_cast<int>(json_array_size(results)));
   size_t i;
   json_t *element;
   json_array_foreach(results, i, element)
   {
      std::string serial = JsonText(element, "serial_no");
      std::string name = JsonText(element, "ap_name");
      // The index is the position in "results", starting at 0, and an access point without a name
      // is shown under its serial number.
      auto ap = new AccessPointInfo(static_cast<uint32_t>(i), ParseMacText(JsonText(element, "ap_mac")),
                                    InetAddress::parse(JsonText(element, "deviceIP").c_str()), ConnectedState(element),
                                    UTF8ToWide((name.empty() ? serial : name).c_str()).c_str(), L"HFCL",
                                    UTF8ToWide(JsonText(element, "ap_model").c_str()).c_str(), UTF8ToWide(serial.c_str()).c_str());
      {
         // The lock is taken anew for each access point, and ReadDetails drops it while fetching.
         // Missing details leave the access point listed without radios.
         std::unique_lock<std::recursive_mutex> guard(s_lock);
         json_t *details = ReadDetails(guard, domain, serial);
         if (details != nullptr)
            AddRadios(ap, details);
         json_decref(details);
      }
      list->add(ap);
   }
   json_decref(reply);
   return list;
}

// Only the exact text "5GHz" selects radio 1; any other or missing interface falls to radio 0.
WirelessStationInfo *HfclStationFromJson(json_t *client)
{
   WirelessStationInfo *station = StationFromMembers(client, {"client_mac", "ip_address", "vlan_id", "bssid", "rssi", "ssid"});
   station->rfIndex = (JsonText(client, "interface") == "5GHz") ? 1 : 0;
   return station;
}

// The stations the controller lists for one access point; false when the
// request failed.
bool ReadStations(WirelessDomain *domain, const std::string &serial, ObjectArray<WirelessStationInfo> *list, bool bySerial)
{
   json_t *reply = HfclRequest(domain, SerialPath("sites/ap-client/list/%s/", serial), nullptr);
   if (reply == nullptr)
      return false;
   size_t i;
   json_t *client;
   json_array_foreach(json_object_get(reply, "results"), i, client)
   {
      WirelessStationInfo *station = HfclStationFromJson(client);
      // The domain-wide list mixes stations of many access points, so each one carries the serial
      // it was listed under. A query for one access point passes false and skips this.
      if (bySerial)
      {
         station->apMatchPolicy = AP_MATCH_BY_SERIAL;
         CopyUtf8(station->apSerial, 24, serial);
      }
      list->add(station);
   }
   json_decref(reply);
   return true;
}

// Sends one request for the device list and then one for each entry, so ten access points take
// eleven HfclRequest calls. No cache is involved and s_lock is not taken.
ObjectArray<WirelessStationInfo> *GetWirelessStations(WirelessDomain *domain)
{
   json_t *reply = HfclRequest(domain, "devices/list/", nullptr);
   if (reply == nullptr)
      return nullptr;
   auto list = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   size_t i;
   json_t *element;
   // The result of ReadStations is ignored on purpose of partial answers: an access point whose
   // request fails adds no stations, and the others are still returned.
   json_array_foreach(json_object_get(reply, "results"), i, element)
      ReadStations(domain, JsonText(element, "serial_no"), list, true);
   json_decref(reply);
   return list;
}

// Every access point of the list into the state cache; the caller holds the lock.
void StoreDeviceList(json_t *reply, const std::string &serial)
{
   time_t now = BridgeNow();
   bool found = false;
   size_t i;
   json_t *element;
   json_array_foreach(json_object_get(reply, "results"), i, element)
   {
      std::string elementSerial = JsonText(element, "serial_no");
      bool requested = (elementSerial == serial);
      // The requested serial gets its entry in any case, since the caller reads it next. Others go
      // through answerEntry, which may give null, and are then skipped.
      AccessPointCacheEntry *entry = requested ? &s_states.entry(serial) : s_states.answerEntry(elementSerial);
      if (entry == nullptr)
         continue;
      ovlog_debug_tag(HFCL_DEBUG_TAG, 8, L"GetAccessPointState(%hs): adding cache entry for AP %hs", serial.c_str(), elementSerial.c_str());
      // The cache needs its own reference because the caller releases the whole reply afterwards.
      StoreEntryData(*entry, json_incref(element), now);
      found = found || requested;
   }
   if (!found)
   {
      ovlog_debug_tag(HFCL_DEBUG_TAG, 6, L"GetAccessPointState(%hs): AP data not found in device list retrieved from controller", serial.c_str());
      // Clears the data of an access point that left the list, so its state becomes unknown. Time
      // 0 instead of now keeps this absence from passing as a recent answer.
      StoreEntryData(s_states.entry(serial), nullptr, 0);
   }
}

// Only the serial number identifies the access point here. One list request refreshes the states
// of the others too, so their next calls within 30 seconds can be answered from the cache.
AccessPointState GetAccessPointState(WirelessDomain *domain, uint32_t, const MacAddress &, const InetAddress &, const wchar_t *serialText,
                                     const StructArray<RadioInterfaceInfo> &)
{
   std::string serial = WideToUTF8(serialText);
   std::unique_lock<std::recursive_mutex> guard(s_lock);
   if (!IsFreshEntry(s_states.entry(serial), 30))
   {
      if (s_listReading)
      {
         ovlog_debug_tag(HFCL_DEBUG_TAG, 8, L"GetAccessPointState(%hs): waiting for outstanding controller read by other thread", serial.c_str());
         // After the wait the cached state is used as it stands; this thread sends no request of
         // its own, even if the other read failed.
         WaitWhileReading(guard, s_listReading);
      }
      else
      {
         s_listReading = true;
         guard.unlock();
         json_t *reply = HfclRequest(domain, "devices/list/", nullptr);
         guard.lock();
         // A failed request leaves the cache untouched, so an older state, if there is one, is
         // still reported below.
         if (reply == nullptr)
            ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"GetAccessPointState(%hs): cannot read access point list from controller", serial.c_str());
         else
            StoreDeviceList(reply, serial);
         json_decref(reply);
         // Cleared under the lock and only after the list is stored, so waiting threads find the
         // new states.
         s_listReading = false;
      }
   }
   // Looked up again because the lock may have been released since the first lookup.
   json_t *data = s_states.entry(serial).data;
   if (data == nullptr)
   {
      ovlog_debug_tag(HFCL_DEBUG_TAG, 6, L"GetAccessPointState(%ls): cannot get AP state from controller", serialText);
      return AP_UNKNOWN;
   }
   return ConnectedState(data);
}

int GetAccessPointMetric(WirelessDomain *domain, uint32_t, const MacAddress &, const InetAddress &, const wchar_t *serialText,
                         const wchar_t *name, wchar_t *value, size_t size)
{
   std::string serial = WideToUTF8(serialText);
   std::unique_lock<std::recursive_mutex> guard(s_lock);
   bool made;
   AccessPointCacheEntry *entry = &s_metrics.entry(serial, &made);
   if (made)
      ovlog_debug_tag(HFCL_DEBUG_TAG, 8, L"ReadAccessPointData(%ls [%u]): added cache entry for AP %hs", domain->getName(), domain->getId(),
                      serial.c_str());
   if (!IsFreshEntry(*entry, 30))
   {
      if (entry->reading)
      {
         // The entry is taken anew from waitForRead, as the lock is released during the wait.
         entry = &s_metrics.waitForRead(guard, serial);
      }
      else
      {
         entry->reading = true;
         guard.unlock();
         // Blocks until the domain's reader answers or its time limit passes, which gives null.
         // The lock must be free meanwhile, or calls for other access points could not join the
         // same batch.
         json_t *data = ReadAccessPointDataThroughReader(domain, serial);
         guard.lock();
         // The reference from the reader passes to the cache, so there is no json_incref here,
         // unlike in ReadDetails.
         StoreEntryData(*entry, data, BridgeNow());
         entry->reading = false;
      }
   }
   if (entry->data == nullptr)
   {
      ovlog_debug_tag(HFCL_DEBUG_TAG, 6, L"GetAccessPointMetric(%ls/%ls, %ls): cannot read access point data", domain->getName(), serialText, name);
      return WLANLINK_RESULT_COLLECTION_ERROR;
   }
   // Runs under the lock because the document belongs to the cache entry.
   return ReadMetricFromDocument(entry->data, name, value, size);
}

ObjectArray<WirelessStationInfo> *GetAccessPointWirelessStations(WirelessDomain *domain, uint32_t, const MacAddress &, const InetAddress &,
                                                                 const wchar_t *serial)
{
   auto list = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   // A failed request gives null, while an access point without clients gives an empty list.
   if (!ReadStations(domain, WideToUTF8(serial), list, false))
   {
      delete list;
      return nullptr;
   }
   return list;
}
} // namespace

// Counts entries, not access points: one that is present in all three caches counts three times.
size_t HfclCacheEntryCount()
{
   std::lock_guard<std::recursive_mutex> guard(s_lock);
   return s_details.size() + s_states.size() + s_metrics.size();
}

// The initialiser is positional, so the functions must stay in the member order of
// WirelessControllerBridge.
WirelessControllerBridge g_hfclBridge = {GetAccessPoints, GetWirelessStations, GetAccessPointState, GetAccessPointMetric,
                                         GetAccessPointWirelessStations};
