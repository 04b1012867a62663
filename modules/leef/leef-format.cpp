// One LEEF 2.0 event in a syslog line: the priority and time (or the older
// time-only header), host name, LEEF header, delimiter declaration and
// attributes, each value escaped so that no text of a record can end its
// field or start another attribute.
#include "leef.h"

#include <cstdio>

namespace
{
const char *const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Line breaks become spaces; with escapes, a backslash and each special
// character get a backslash before them.
std::string Escaped(const std::string &text, const std::string &special, bool escapes = true)
{
   std::string result;
   result.reserve(text.length());
   for (char c : text)
   {
      if ((c == '\r') || (c == '\n'))
      {
         result += ' ';
         continue;
      }
      if (escapes && ((c == '\\') || (special.find(c) != std::string::npos)))
         result += '\\';
      result += c;
   }
   return result;
}

std::string SyslogHeader(const LeefSettings &settings, time_t now)
{
   struct tm utc;
   gmtime_r(&now, &utc);
   char text[64];
   if (settings.rfc5424Timestamp)
      snprintf(text, sizeof(text), "<%d>1 %04d-%02d-%02dT%02d:%02d:%02d.000Z ", settings.facility * 8 + settings.severity, utc.tm_year + 1900,
               utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
   else
      snprintf(text, sizeof(text), "%s %02d %02d:%02d:%02d ", MONTHS[utc.tm_mon], utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
   return text;
}

std::string DeviceTime(time_t recordTime)
{
   struct tm utc;
   gmtime_r(&recordTime, &utc);
   char text[32];
   strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S Z", &utc);
   return text;
}
} // namespace

std::string EscapeLeefValue(const std::string &value, char delimiter)
{
   return Escaped(value, std::string(1, delimiter));
}

std::string EscapeLeefName(const std::string &name, char delimiter)
{
   return Escaped(name, std::string(1, delimiter) + "=");
}

std::string EscapeLeefHeaderField(const std::string &field)
{
   return Escaped(field, "|");
}

LeefEventText::LeefEventText(const LeefSettings &settings, const LeefEvent &event, time_t now) : m_delimiter(settings.delimiter)
{
   m_text.reserve(8192);
   m_text = SyslogHeader(settings, now);
   char code[16], declaration[8];
   snprintf(code, sizeof(code), "%u|", settings.eventCode);
   snprintf(declaration, sizeof(declaration), "x%02X|", static_cast<unsigned char>(m_delimiter));
   m_text += Escaped(event.hostName, "", false) + " LEEF:2.0|" + EscapeLeefHeaderField(event.vendor) + "|" + EscapeLeefHeaderField(event.product) +
             "|" + EscapeLeefHeaderField(event.version) + "|" + code + declaration + "devTimeFormat=yyyy-MM-dd HH:mm:ss z";
   append("devTime", DeviceTime(event.recordTime));
   append("result", event.success ? "Success" : "Failed");
   append("description", event.description);
}

void LeefEventText::append(const std::string &name, const std::string &value)
{
   m_text += m_delimiter + EscapeLeefName(name, m_delimiter) + "=" + EscapeLeefValue(value, m_delimiter);
}
