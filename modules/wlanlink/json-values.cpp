// The lenient readings of controller documents the bridges share: numbers
// in any form a controller writes them, texts only from JSON strings, and a
// metric value found at a path of member names.
#include "wlanlink.h"

#include <ovjson.h>
#include <ovtext.h>
#include <ovunicode.h>
#include <ovunicode-string.h>

#include <cstring>
#include <cwchar>

int64_t JsonNumber(json_t *object, const char *member, int64_t defaultValue)
{
   return json_integer_or(json_is_object(object) ? json_object_get(object, member) : nullptr, defaultValue);
}

std::string JsonText(json_t *object, const char *member)
{
   json_t *value = json_is_object(object) ? json_object_get(object, member) : nullptr;
   // The length is taken from jansson, so a zero byte inside the string does not cut it. Missing
   // members and numbers both read as empty; JsonHasText tells an empty string from those.
   return json_is_string(value) ? std::string(json_string_value(value), json_string_length(value)) : std::string();
}

bool JsonHasText(json_t *object, const char *member)
{
   return json_is_object(object) && json_is_string(json_object_get(object, member));
}

// size counts wide characters, not bytes, and must be at least 1 because the last element is
// always overwritten with the terminator.
void CopyUtf8(wchar_t *buffer, size_t size, const std::string &text)
{
   utf8_to_wchar(text.c_str(), -1, buffer, size);
   buffer[size - 1] = 0;
}

MacAddress ParseMacText(const std::string &text)
{
   return MacAddress::parse(text.c_str());
}

void CopyMacMember(uint8_t *to, json_t *object, const char *member)
{
   MacAddress mac = ParseMacText(JsonText(object, member));
   // Any other length leaves the target as it was, so the caller must have initialised those six
   // bytes.
   if (mac.length() == 6)
      memcpy(to, mac.value(), 6);
}

InetAddress AddressOrZero(const std::string &text)
{
   InetAddress address = InetAddress::parse(text.c_str());
   return address.isValid() ? address : InetAddress::parse("0.0.0.0");
}

WirelessStationInfo *StationFromMembers(json_t *client, const StationMembers &members)
{
   auto station = new WirelessStationInfo();
   CopyMacMember(station->macAddr, client, members.mac);
   station->ipAddr = AddressOrZero(JsonText(client, members.ipAddress));
   station->vlan = static_cast<int32_t>(JsonNumber(client, members.vlan));
   CopyMacMember(station->bssid, client, members.bssid);
   station->rssi = static_cast<int32_t>(JsonNumber(client, members.signal));
   // 32 bytes is the longest SSID. They decode to at most 32 wide characters, which leaves the
   // 33rd for the terminator.
   CopyUtf8(station->ssid, 33, JsonText(client, members.ssid).substr(0, 32));
   return station;
}

bool IsUsableMac(const MacAddress &mac)
{
   // Checked first because the loop below reads six bytes. 00:00:00:00:00:00 is refused; a single
   // non-zero byte is enough to pass.
   if (mac.length() != 6)
      return false;
   for (size_t i = 0; i < 6; i++)
   {
      if (mac.value()[i] != 0)
         return true;
   }
   return false;
}

int ReadMetricFromDocument(json_t *document, const wchar_t *name, wchar_t *value, size_t size)
{
   std::string path = WideToUTF8(name);
   if (path.size() > 1023)
      path.resize(1023);
   json_t *found = json_object_get_by_path_a(document, path.c_str());
   // Only a path that leads nowhere is unsupported. A value that is null, an object or an array
   // succeeds with empty text. A real prints with six decimals, so 2.5 gives "2.500000".
   if (found == nullptr)
      return WLANLINK_RESULT_NOT_SUPPORTED;
   if (json_is_string(found))
      CopyUtf8(value, size, json_string_value(found));
   else if (json_is_integer(found))
      swprintf(value, size, L"%lld", static_cast<long long>(json_integer_value(found)));
   else if (json_is_real(found))
      swprintf(value, size, L"%f", json_real_value(found));
   else if (json_is_boolean(found))
      wcslcpy(value, json_is_true(found) ? L"true" : L"false", size);
   else
      value[0] = 0;
   return WLANLINK_RESULT_SUCCESS;
}
