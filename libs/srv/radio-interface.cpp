// Radio interfaces of an access point: two lists compared radio by radio, and a radio as JSON.
#include "ovsrv-wireless.h"

#include <ovjson.h>

#include <cstring>
#include <cwchar>

static bool SameRadio(const RadioInterfaceInfo &a, const RadioInterfaceInfo &b)
{
   return memcmp(a.bssid, b.bssid, sizeof(a.bssid)) == 0 && a.frequency == b.frequency && a.band == b.band && a.channel == b.channel &&
          a.ifIndex == b.ifIndex && wcscmp(a.name, b.name) == 0 && a.powerDBm == b.powerDBm && a.powerMW == b.powerMW &&
          wcscmp(a.ssid, b.ssid) == 0;
}

static const RadioInterfaceInfo *FindRadio(const StructArray<RadioInterfaceInfo> *list, uint32_t index)
{
   for (const RadioInterfaceInfo &radio : *list)
      if (radio.index == index)
         return &radio;
   return nullptr;
}

bool CompareRadioInterfaceLists(const StructArray<RadioInterfaceInfo> *a, const StructArray<RadioInterfaceInfo> *b)
{
   if (a == nullptr || b == nullptr)
      return a == b;
   if (a->size() != b->size())
      return false;
   for (const RadioInterfaceInfo &radio : *a)
   {
      const RadioInterfaceInfo *other = FindRadio(b, radio.index);
      if (other == nullptr || !SameRadio(radio, *other))
         return false;
   }
   return true;
}

json_t *RadioInterfaceInfo::toJson() const
{
   wchar_t bssidText[MAC_ADDR_MAX_TEXT_LEN];
   json_t *json = json_object();
   json_object_set_new(json, "index", json_integer(index));
   json_object_set_new(json, "ifIndex", json_integer(ifIndex));
   json_object_set_new(json, "name", json_string_w(name));
   json_object_set_new(json, "bssid", json_string_w(MacAddress(bssid, sizeof(bssid)).toStringW(bssidText)));
   json_object_set_new(json, "ssid", json_string_w(ssid));
   json_object_set_new(json, "band", json_integer(band));
   json_object_set_new(json, "channel", json_integer(channel));
   json_object_set_new(json, "frequency", json_integer(frequency));
   json_object_set_new(json, "powerDBm", json_integer(powerDBm));
   json_object_set_new(json, "powerMW", json_integer(powerMW));
   return json;
}
