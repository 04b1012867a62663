// Reading a syslog message's header: the priority, then either the RFC 5424
// form (fixed-format timestamp, four header fields, structured data) or the
// looser BSD form, which never fails and leaves what it does not recognise
// in the message text.
#include "ovcore-comm-syslog.h"

#include <ovjson.h>
#include <ovunicode.h>

#include <cctype>
#include <cstring>

static const char *const MONTHS[] = {"Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ", "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};
static const size_t SD_NAME_LIMIT = 64;
static const size_t SD_VALUE_LIMIT = 1023;
static const time_t ONE_DAY = 86400;

SyslogMessage::SyslogMessage(const InetAddress &sourceAddress, time_t timestamp, int32_t zoneUIN, uint32_t sourceObjectId,
                             const char *bytes, size_t length)
    : m_timestamp(timestamp), m_zoneUIN(zoneUIN), m_sourceObjectId(sourceObjectId), m_sourceAddress(sourceAddress), m_raw(bytes, length)
{
}

// Exactly count decimal digits.
static bool ReadNumber(const char *text, int count, int *value)
{
   *value = 0;
   for (int i = 0; i < count; i++)
   {
      if (!isdigit(static_cast<unsigned char>(text[i])))
         return false;
      *value = *value * 10 + (text[i] - '0');
   }
   return true;
}

bool SyslogMessage::parse(bool keepReceiptTime)
{
   size_t pos = 0;
   if (at(0) == '<')
   {
      int priority = 0;
      size_t digits = 0;
      for (; (digits < 4) && isdigit(static_cast<unsigned char>(at(1 + digits))); digits++)
         priority = priority * 10 + (at(1 + digits) - '0');
      if ((digits == 0) || (digits > 3) || (at(1 + digits) != '>'))
         return false;
      m_facility = static_cast<int16_t>(priority / 8);
      m_severity = static_cast<int16_t>(priority % 8);
      pos = digits + 2;
   }
   if ((at(pos) == '1') && (at(pos + 1) == ' '))
      return parseRfc5424(pos + 2, keepReceiptTime);
   parseBsd(pos, keepReceiptTime);
   return true;
}

// The UTC time of an RFC 5424 timestamp and the bytes it takes, 0 when it
// is malformed.
static size_t ReadRfc5424Timestamp(const char *text, size_t available, time_t *result)
{
   if (available < 20)
      return 0;
   struct tm fields = {};
   int year, month;
   if (!ReadNumber(text, 4, &year) || (text[4] != '-') || !ReadNumber(text + 5, 2, &month) || (text[7] != '-') ||
       !ReadNumber(text + 8, 2, &fields.tm_mday) || (text[10] != 'T') || !ReadNumber(text + 11, 2, &fields.tm_hour) || (text[13] != ':') ||
       !ReadNumber(text + 14, 2, &fields.tm_min) || (text[16] != ':') || !ReadNumber(text + 17, 2, &fields.tm_sec))
      return 0;
   fields.tm_year = year - 1900;
   fields.tm_mon = month - 1;
   size_t pos = 19;
   if (text[pos] == '.')
   {
      pos++;
      while ((pos < available) && isdigit(static_cast<unsigned char>(text[pos])))
         pos++;
   }
   time_t offset = 0;
   if (text[pos] == 'Z')
   {
      pos++;
   }
   else if ((text[pos] == '+') || (text[pos] == '-'))
   {
      int hours, minutes;
      if ((pos + 6 > available) || !ReadNumber(text + pos + 1, 2, &hours) || (text[pos + 3] != ':') ||
          !ReadNumber(text + pos + 4, 2, &minutes))
         return 0;
      offset = hours * 3600 + minutes * 60;
      if (text[pos] == '-')
         offset = -offset;
      pos += 6;
   }
   else
   {
      return 0;
   }
   if ((pos >= available) || (text[pos] != ' '))
      return 0;
   time_t utc = timegm(&fields);
   if (utc == -1)
      return 0;
   *result = utc - offset;
   return pos + 1;
}

bool SyslogMessage::parseRfc5424(size_t pos, bool keepReceiptTime)
{
   if (at(pos) == '-')
   {
      if (at(pos + 1) != ' ')
         return false;
      pos += 2;
      if (!keepReceiptTime)
         m_timestamp = time(nullptr);
   }
   else
   {
      time_t headerTime;
      size_t length = ReadRfc5424Timestamp(m_raw.c_str() + pos, m_raw.size() - pos, &headerTime);
      if (length == 0)
         return false;
      pos += length;
      if (!keepReceiptTime)
         m_timestamp = headerTime;
   }

   pos = readHeaderField(pos, m_hostName, sizeof(m_hostName) - 1);
   pos = readHeaderField(pos, m_tag, sizeof(m_tag) - 1);
   pos = readHeaderField(pos, m_processId, sizeof(m_processId) - 1);
   pos = readHeaderField(pos, m_messageId, sizeof(m_messageId) - 1);

   if (at(pos) == '[')
      pos = readStructuredData(pos);
   else if (at(pos) == '-')
      pos++;

   if (at(pos) == ' ')
      pos++;
   if ((m_raw.size() >= pos + 3) && !memcmp(m_raw.c_str() + pos, "\xEF\xBB\xBF", 3))
      pos += 3;
   m_messageStart = std::min(pos, m_raw.size());
   return true;
}

// A field longer than its limit is cut, and the rest of it up to the next
// space is passed over, so it cannot become the start of the next field.
size_t SyslogMessage::readHeaderField(size_t pos, char *field, size_t limit)
{
   if (at(pos) == '-')
   {
      pos++;
   }
   else
   {
      size_t length = 0;
      for (; (pos < m_raw.size()) && (m_raw[pos] != ' ') && (m_raw[pos] != 0); pos++)
      {
         if (length < limit)
            field[length++] = m_raw[pos];
      }
      field[length] = 0;
   }
   if (at(pos) == ' ')
      pos++;
   return pos;
}

// A name or value as a JSON string, decoded from the default code page and
// cut to limit wide characters.
static void AppendJsonString(std::string *json, const std::string &bytes, size_t limit)
{
   wchar_t *text = WideStringFromMBString(bytes.c_str());
   if (wcslen(text) > limit)
      text[limit] = 0;
   json_append_string_w(*json, text);
   MemFree(text);
}

// Converts the structured data starting at its first "[" and returns the
// position behind it.
size_t SyslogMessage::readStructuredData(size_t pos)
{
   std::string json = "{";
   for (bool firstElement = true; at(pos) == '['; firstElement = false)
   {
      pos++;
      std::string id;
      for (; (pos < m_raw.size()) && (m_raw[pos] != ' ') && (m_raw[pos] != ']') && (m_raw[pos] != 0); pos++)
      {
         if (id.size() < SD_NAME_LIMIT)
            id.push_back(m_raw[pos]);
      }
      if (!firstElement)
         json.push_back(',');
      AppendJsonString(&json, id, 255);
      json.append(":{");

      if (at(pos) == ' ')
      {
         pos++;
         for (bool firstParameter = true; pos < m_raw.size(); firstParameter = false)
         {
            std::string name;
            for (; (pos < m_raw.size()) && (m_raw[pos] != '=') && (m_raw[pos] != ']') && (m_raw[pos] != 0); pos++)
            {
               if (name.size() < SD_NAME_LIMIT)
                  name.push_back(m_raw[pos]);
            }
            if (at(pos) != '=')
               break;
            pos++;
            if (at(pos) != '"')
               break;
            pos++;
            std::string value;
            for (; (pos < m_raw.size()) && (m_raw[pos] != '"') && (m_raw[pos] != 0); pos++)
            {
               char c = m_raw[pos];
               char next = at(pos + 1);
               if ((c == '\\') && ((next == '"') || (next == '\\') || (next == ']')) && (pos + 1 < m_raw.size()))
                  c = m_raw[++pos];
               if (value.size() < SD_VALUE_LIMIT)
                  value.push_back(c);
            }
            if (at(pos) == '"')
               pos++;
            if (!firstParameter)
               json.push_back(',');
            AppendJsonString(&json, name, 255);
            json.push_back(':');
            AppendJsonString(&json, value, SD_VALUE_LIMIT);
            if (at(pos) != ' ')
               break;
            pos++;
         }
      }
      json.push_back('}');
      if (at(pos) == ']')
         pos++;
   }
   json.push_back('}');
   m_structuredData = std::move(json);
   return pos;
}

void SyslogMessage::parseBsd(size_t pos, bool keepReceiptTime)
{
   size_t afterTimestamp = readBsdTimestamp(pos, keepReceiptTime);
   if (afterTimestamp != pos)
      pos = readBsdHostName(afterTimestamp);
   readBsdTag(pos);
   m_messageStart = pos;
}

// A BSD timestamp has no year: the current one, or the previous one when
// that would put the message more than a day ahead of the clock (a message
// of 31 December read on 1 January).
static time_t BsdLocalTime(struct tm *fields, time_t now)
{
   time_t result = mktime(fields);
   if ((result != -1) && (result > now + ONE_DAY))
   {
      fields->tm_year--;
      result = mktime(fields);
   }
   return result;
}

// The position behind the timestamp, or pos unchanged when there is none.
size_t SyslogMessage::readBsdTimestamp(size_t pos, bool keepReceiptTime)
{
   if (m_raw.size() < pos + 16)
      return pos;
   const char *text = m_raw.c_str() + pos;
   int month = 0;
   while ((month < 12) && memcmp(text, MONTHS[month], 4))
      month++;
   if (month == 12)
      return pos;

   time_t now = time(nullptr);
   struct tm fields;
   localtime_r(&now, &fields);
   int tens = 0;
   if (text[4] != ' ' && !ReadNumber(text + 4, 1, &tens))
      return pos;
   int units;
   if (!ReadNumber(text + 5, 1, &units) || (text[6] != ' ') || !ReadNumber(text + 7, 2, &fields.tm_hour) || (text[9] != ':') ||
       !ReadNumber(text + 10, 2, &fields.tm_min) || (text[12] != ':') || !ReadNumber(text + 13, 2, &fields.tm_sec))
      return pos;
   size_t length = 15;
   if (text[length] == '.')
   {
      length++;
      for (int digits = 0; (digits < 3) && isdigit(static_cast<unsigned char>(text[length])); digits++)
         length++;
   }
   if (text[length] != ' ')
      return pos;
   fields.tm_mon = month;
   fields.tm_mday = tens * 10 + units;
   time_t headerTime = BsdLocalTime(&fields, now);
   if (headerTime == -1)
      return pos;
   if (!keepReceiptTime)
      m_timestamp = headerTime;
   return pos + length + 1;
}

size_t SyslogMessage::readBsdHostName(size_t pos)
{
   size_t length = 0;
   size_t end = pos;
   while ((end < m_raw.size()) && (length < sizeof(m_hostName) - 1) && (m_raw[end] >= 0x21) && (m_raw[end] <= 0x7E))
      m_hostName[length++] = m_raw[end++];
   if ((end < m_raw.size()) && (m_raw[end] == ' '))
   {
      m_hostName[length] = 0;
      return end + 1;
   }
   m_hostName[0] = 0;
   return pos;
}

void SyslogMessage::readBsdTag(size_t pos)
{
   size_t end = pos;
   while ((end < m_raw.size()) && isalnum(static_cast<unsigned char>(m_raw[end])))
      end++;
   size_t length = end - pos;
   if ((length >= 1) && (length < sizeof(m_tag)) && (end < m_raw.size()))
   {
      memcpy(m_tag, m_raw.c_str() + pos, length);
      m_tag[length] = 0;
   }
}
