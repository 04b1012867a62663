// The event's JSON form written straight to compact text: the event log
// stores one for every event, and building the document first and dumping
// it cost more than inserting the row. The text is the one
// json_dumps(toJson(), JSON_COMPACT) gives, member for member and byte for
// byte, so stored events read back the same whichever way they were made.
#include "ovcore-events-event.h"

#include <ovjson.h>

#include <charconv>
#include <cstdint>
#include <string>

// Every member but the first is written after its comma, as "," is part of the name given.
static void AppendInteger(std::string &out, const char *member, long long value)
{
   out += member;
   char digits[24];
   out.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

static void AppendText(std::string &out, const char *member, const wchar_t *text)
{
   out += member;
   json_append_string_w(out, text);
}

void Event::appendTagsAsJson(std::string &out) const
{
   if (m_tags.empty())
   {
      out += "null";
      return;
   }
   char separator = '[';
   for (const std::wstring &tag : m_tags)
   {
      out += separator;
      json_append_string_w(out, tag.c_str());
      separator = ',';
   }
   out += ']';
}

void Event::appendParametersAsJson(std::string &out) const
{
   out += '[';
   for (int i = 0; i < m_parameters.size(); i++)
   {
      AppendText(out, (i == 0) ? "{\"name\":" : ",{\"name\":", m_parameters.getName(i));
      AppendText(out, ",\"value\":", m_parameters.getValue(i));
      out += '}';
   }
   out += ']';
}

std::string Event::toJsonText() const
{
   std::string out;
   out.reserve(512);
   // json_integer takes a signed 64-bit value, so identifiers past its range read negative.
   AppendInteger(out, "{\"id\":", static_cast<long long>(m_id));
   AppendInteger(out, ",\"rootId\":", static_cast<long long>(m_rootId));
   AppendInteger(out, ",\"code\":", m_code);
   AppendText(out, ",\"name\":", m_name);
   AppendInteger(out, ",\"timestamp\":", m_timestamp);
   AppendInteger(out, ",\"originTimestamp\":", m_originTimestamp);
   AppendInteger(out, ",\"origin\":", static_cast<int32_t>(m_origin));
   AppendInteger(out, ",\"source\":", m_sourceId);
   AppendInteger(out, ",\"zone\":", m_zoneUIN);
   AppendInteger(out, ",\"dci\":", m_dciId);
   AppendInteger(out, ",\"severity\":", m_severity);
   AppendText(out, ",\"message\":", m_message.cstrOrNull());
   AppendText(out, ",\"lastAlarmKey\":", m_lastAlarmKey.cstrOrNull());
   AppendText(out, ",\"lastAlarmMessage\":", m_lastAlarmMessage.cstrOrNull());
   AppendInteger(out, ",\"lastAlarmId\":", m_lastAlarmId);
   out += ",\"tags\":";
   appendTagsAsJson(out);
   out += ",\"parameters\":";
   appendParametersAsJson(out);
   if (m_collectProcessingMetadata)
   {
      // Rare and small: the document's own dump keeps both forms equal.
      json_t *executions = ruleExecutionsToJson();
      char *text = json_dumps(executions, JSON_COMPACT);
      out += ",\"processingMetadata\":";
      out += text;
      free(text);
      json_decref(executions);
   }
   out += '}';
   return out;
}
