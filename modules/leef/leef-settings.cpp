// The "LEEF" section of the configuration file: collector, syslog header
// form, LEEF header fields, delimiter and the extra attributes of the
// server's own records.
#include "leef.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovunicode-string.h>
#include <ovversion.h>

#include <cwchar>
#include <memory>

namespace
{
LeefSettings s_settings;

// UTF-8, cut to 31 bytes without splitting a character.
std::string HeaderText(const wchar_t *value, const std::string &defaultValue)
{
   // Only a missing entry takes the default; an empty one stays empty.
   if (value == nullptr)
      return defaultValue;
   std::string text = WideToUTF8(value);
   if (text.length() <= 31)
      return text;
   size_t end = 31;
   // text[31] is the first byte cut off. If it is a UTF-8 continuation byte (10xxxxxx), a
   // character straddles the cut, and end moves back to that character's first byte. A three-byte
   // character at bytes 30 to 32 gives end = 30, so it is dropped whole.
   while ((end > 0) && ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80))
      end--;
   return text.substr(0, end);
}

char Delimiter(const wchar_t *value, char previous)
{
   if ((value == nullptr) || (*value == 0))
      return previous;
   // A leading "x" starts a hexadecimal code: "x09" is a tab. A lone "x" parses as 0 and is
   // refused, so the letter x itself has to be written "x78".
   if (*value == L'x')
   {
      unsigned long code = wcstoul(value + 1, nullptr, 16);
      // Only the low byte counts: "x15E" gives 0x5E, "^", while "x100" gives 0 and keeps the
      // previous delimiter.
      if ((code & 0xFF) == 0)
      {
         ovlog_write_tag(OVLOG_WARNING, LEEF_DEBUG_TAG, L"Invalid separator char definition \"%ls\"", value);
         return previous;
      }
      return static_cast<char>(code & 0xFF);
   }
   return static_cast<char>(*value);
}

std::string ExtraData(const Config &config, char delimiter)
{
   std::string text;
   std::unique_ptr<ObjectArray<ConfigEntry>> entries = config.getSubEntries(L"/LEEF/ExtraData", L"*");
   if (entries == nullptr)
      return text;
   for (int i = 0; i < entries->size(); i++)
   {
      const ConfigEntry *entry = entries->get(i);
      int count = entry->getValueCount();
      // When an entry is given several times, its last value wins; an entry without values gets an
      // empty one.
      const wchar_t *value = (count > 0) ? entry->getValue(count - 1) : L"";
      // The delimiter leads each pair, so the text can follow an event's last attribute directly:
      // site with the value lab becomes "^site=lab".
      text += delimiter + EscapeLeefName(WideToUTF8(entry->getName()), delimiter) + "=" +
              EscapeLeefValue(WideToUTF8((value != nullptr) ? value : L""), delimiter);
   }
   return text;
}
} // namespace

LeefSettings ReadLeefSettings(const Config &config)
{
   LeefSettings settings;
   settings.version = ORVANE_VERSION_STRING_A;
   settings.serverName = config.getValue(L"/LEEF/Server", L"127.0.0.1");
   // Resolved once, here: the sender goes on using this address even when it re-creates its
   // socket.
   settings.server = InetAddress::resolveHostName(settings.serverName.c_str());
   settings.port = static_cast<uint16_t>(config.getValueAsUInt(L"/LEEF/Port", 514));
   settings.rfc5424Timestamp = config.getValueAsBoolean(L"/LEEF/RFC5424Timestamp", true);
   settings.facility = config.getValueAsInt(L"/LEEF/Facility", 13);
   settings.severity = config.getValueAsInt(L"/LEEF/Severity", 5);
   // The current member is passed as the default, which is why version is filled with the server's
   // own version before these calls.
   settings.vendor = HeaderText(config.getValue(L"/LEEF/Vendor"), settings.vendor);
   settings.product = HeaderText(config.getValue(L"/LEEF/Product"), settings.product);
   settings.version = HeaderText(config.getValue(L"/LEEF/ProductVersion"), settings.version);
   settings.eventCode = config.getValueAsUInt(L"/LEEF/EventCode", 0);
   settings.delimiter = Delimiter(config.getValue(L"/LEEF/Separator"), settings.delimiter);
   // Needs the final delimiter, since the pairs are both joined and escaped with it.
   settings.extraData = ExtraData(config, settings.delimiter);
   wchar_t hostName[256];
   if (GetLocalHostName(hostName, 256, true) != nullptr)
      settings.hostName = WideToUTF8(hostName).substr(0, 255);
   return settings;
}

const LeefSettings &GetLeefSettings()
{
   return s_settings;
}

void SetLeefSettings(const LeefSettings &settings)
{
   s_settings = settings;
}
