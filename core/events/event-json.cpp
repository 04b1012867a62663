// The event's JSON form, which the event log stores as raw data, and its
// reading back from every form earlier servers wrote.
#include "ovcore-events-event.h"

#include <ovdb.h>
#include <ovjson.h>
#include <ovunicode.h>

#include <cstdint>
#include <string>

// Turns an Event into a JSON object and rebuilds one from stored text. LoadEventFromDatabase
// fetches the raw text, parses it and hands the object to createFromJson, which first settles the
// form through the member tables and then fills a new Event field by field. The tables must agree
// with the names and types toJson writes, or stored events can no longer be read back. A row that
// is missing, unparsable or of no known form gives null; an event that is returned belongs to the
// caller.
static const size_t MAX_ALARM_KEY = 255;
static const size_t MAX_ALARM_MESSAGE = 1999;

// The caller owns the returned object and releases it with json_decref. The _new calls take over
// the reference to each fresh value, so none is released here.
json_t *Event::toJson() const
{
   json_t *json = json_object();
   // Jansson integers are signed 64-bit, so an id above 2^63 - 1 is stored as a negative number,
   // which the cast in createFromJson turns back.
   json_object_set_new(json, "id", json_integer(static_cast<json_int_t>(m_id)));
   json_object_set_new(json, "rootId", json_integer(static_cast<json_int_t>(m_rootId)));
   json_object_set_new(json, "code", json_integer(m_code));
   json_object_set_new(json, "name", json_string_w(m_name));
   json_object_set_new(json, "timestamp", json_integer(m_timestamp));
   json_object_set_new(json, "originTimestamp", json_integer(m_originTimestamp));
   json_object_set_new(json, "origin", json_integer(static_cast<int32_t>(m_origin)));
   json_object_set_new(json, "source", json_integer(m_sourceId));
   json_object_set_new(json, "zone", json_integer(m_zoneUIN));
   json_object_set_new(json, "dci", json_integer(m_dciId));
   json_object_set_new(json, "severity", json_integer(m_severity));
   json_object_set_new(json, "message", json_string_w(m_message.cstrOrNull()));
   json_object_set_new(json, "lastAlarmKey", json_string_w(m_lastAlarmKey.cstrOrNull()));
   json_object_set_new(json, "lastAlarmMessage", json_string_w(m_lastAlarmMessage.cstrOrNull()));
   json_object_set_new(json, "lastAlarmId", json_integer(m_lastAlarmId));
   // An event without tags still gets the member, as JSON null, because createFromJson refuses an
   // object that has neither "tags" nor "tag".
   json_t *tags = json_null();
   if (!m_tags.empty())
   {
      tags = json_array();
      for (const std::wstring &tag : m_tags)
         json_array_append_new(tags, json_string_w(tag.c_str()));
   }
   json_object_set_new(json, "tags", tags);
   json_t *parameters = json_array();
   for (int i = 0; i < m_parameters.size(); i++)
      json_array_append_new(parameters, json_pack("{s:o,s:o}", "name", json_string_w(m_parameters.getName(i)), "value",
                                                  json_string_w(m_parameters.getValue(i))));
   json_object_set_new(json, "parameters", parameters);
   // Optional: createFromJson neither requires nor reads this member.
   if (m_collectProcessingMetadata)
      json_object_set_new(json, "processingMetadata", ruleExecutionsToJson());
   return json;
}

// Member kinds: 'I' and 'i' integers, 's' a string, 'n' a string or null
// (what toJson writes for a text the event does not have).
struct JsonMember
{
   const char *name;
   char kind;
};

static bool HasMember(json_t *json, const JsonMember &member)
{
   // A missing member gives a null pointer, for which every json_is_ test is false. So even kind
   // 'n' needs the null written out.
   json_t *value = json_object_get(json, member.name);
   switch (member.kind)
   {
   case 's':
      return json_is_string(value);
   case 'n':
      return json_is_string(value) || json_is_null(value);
   default:
      return json_is_integer(value);
   }
}

// The order matters, since MatchingFullForm tests leading runs of this table: the members a form
// may lack stand last, and the shortest accepted run, 12 members, ends at "message".
static const JsonMember FULL_FORM[] = {
    {"id", 'I'},           {"rootId", 'I'},           {"code", 'i'},       {"name", 's'}, {"timestamp", 'I'}, {"originTimestamp", 'I'},
    {"origin", 'i'},       {"source", 'i'},           {"zone", 'i'},       {"dci", 'i'},  {"severity", 'i'},  {"message", 'n'},
    {"lastAlarmKey", 'n'}, {"lastAlarmMessage", 'n'}, {"lastAlarmId", 'i'}};
// Has no origin and no originTimestamp. All ten members also stand in FULL_FORM, so a fuller
// object would match here too; this table is therefore tried only after the other has failed.
static const JsonMember OLDEST_FORM[] = {{"id", 'I'},     {"rootId", 'I'}, {"code", 'i'}, {"name", 's'},     {"timestamp", 'I'},
                                         {"source", 'i'}, {"zone", 'i'},   {"dci", 'i'},  {"severity", 'i'}, {"message", 'n'}};
static const size_t FULL_FORM_SIZE = sizeof(FULL_FORM) / sizeof(FULL_FORM[0]);

static bool HasLeadingMembers(json_t *json, const JsonMember *members, size_t count)
{
   for (size_t i = 0; i < count; i++)
      if (!HasMember(json, members[i]))
         return false;
   return true;
}

// How many of FULL_FORM's leading members the object carries, since later
// forms drop lastAlarmId, then lastAlarmMessage, then lastAlarmKey; 0 when
// it is none of the four forms with origin.
static size_t MatchingFullForm(json_t *json)
{
   // Tries 15, 14, 13, then 12 members. An object with lastAlarmKey but neither lastAlarmMessage
   // nor lastAlarmId fails at 15 and 14 and matches at 13.
   for (size_t count = FULL_FORM_SIZE; count >= FULL_FORM_SIZE - 3; count--)
      if (HasLeadingMembers(json, FULL_FORM, count))
         return count;
   return 0;
}

static SharedString JsonText(json_t *json, const char *member, size_t maxLength)
{
   json_t *value = json_object_get(json, member);
   // JSON null, a missing member and a value of another type all give a default SharedString, so
   // the alarm texts that shorter forms lack need no check by the caller.
   if (!json_is_string(value))
      return SharedString();
   String text = json_text_or_empty(value);
   // A lastAlarmKey of 300 characters keeps its first 255. The message is read with SIZE_MAX and
   // so is never cut.
   return SharedString((text.length() <= maxLength) ? text : String(text.cstr(), maxLength));
}

void Event::readTags(json_t *tags)
{
   // A plain string counts as one tag, under either member name. JSON null has array size 0 for
   // Jansson, so the loop below then adds nothing.
   if (json_is_string(tags))
   {
      addTag(json_text_or_empty(tags).cstr());
      return;
   }
   size_t index;
   json_t *tag;
   json_array_foreach(tags, index, tag)
   {
      if (json_is_string(tag))
         addTag(json_text_or_empty(tag).cstr());
   }
}

// Every element takes a position, so later parameters keep their numbers.
void Event::readParameters(json_t *parameters)
{
   size_t index;
   json_t *element;
   // An object without "parameters" passes a null pointer here, which Jansson also treats as an
   // array of size 0.
   json_array_foreach(parameters, index, element)
   {
      json_t *name = json_object_get(element, "name");
      json_t *value = json_object_get(element, "value");
      // If the second of three elements is malformed, an empty pair holds its place and the third
      // stays third.
      if (json_is_string(name) && json_is_string(value))
         addParameter(json_text_or_empty(name).cstr(), json_text_or_empty(value).cstr());
      else
         addParameter(L"", L"");
   }
}

Event *Event::createFromJson(json_t *json)
{
   // A "tags" member holding JSON null is still a non-null pointer, so only an absent one falls
   // back to "tag".
   json_t *tags = json_object_get(json, "tags");
   if (tags == nullptr)
      tags = json_object_get(json, "tag");
   size_t fullMembers = MatchingFullForm(json);
   bool oldest = (fullMembers == 0) && HasLeadingMembers(json, OLDEST_FORM, sizeof(OLDEST_FORM) / sizeof(OLDEST_FORM[0]));
   if ((tags == nullptr) || ((fullMembers == 0) && !oldest))
      return nullptr;

   // Allocated only once the form is accepted, so a refusal has nothing to free. From here the
   // required members are known to have their types, so the name's string is not null.
   Event *event = new Event();
   event->m_id = static_cast<uint64_t>(json_integer_value(json_object_get(json, "id")));
   event->m_rootId = static_cast<uint64_t>(json_integer_value(json_object_get(json, "rootId")));
   event->m_code = static_cast<uint32_t>(json_integer_value(json_object_get(json, "code")));
   utf8_to_wchar(json_string_value(json_object_get(json, "name")), -1, event->m_name, MAX_EVENT_NAME);
   // Ends the name even when the converted text fills the whole buffer.
   event->m_name[MAX_EVENT_NAME - 1] = 0;
   event->m_timestamp = json_integer_value(json_object_get(json, "timestamp"));
   // The oldest form carries no origin time, so the event's own time stands in for it.
   event->m_originTimestamp = oldest ? event->m_timestamp : json_integer_value(json_object_get(json, "originTimestamp"));
   // json_integer_value gives 0 for a missing member, which is what origin gets in the oldest form
   // and lastAlarmId in the forms without it.
   event->m_origin = static_cast<EventOrigin>(json_integer_value(json_object_get(json, "origin")));
   event->m_sourceId = static_cast<uint32_t>(json_integer_value(json_object_get(json, "source")));
   event->m_zoneUIN = static_cast<int32_t>(json_integer_value(json_object_get(json, "zone")));
   event->m_dciId = static_cast<uint32_t>(json_integer_value(json_object_get(json, "dci")));
   event->m_severity = static_cast<int32_t>(json_integer_value(json_object_get(json, "severity")));
   event->m_message = JsonText(json, "message", SIZE_MAX);
   event->m_lastAlarmKey = JsonText(json, "lastAlarmKey", MAX_ALARM_KEY);
   event->m_lastAlarmMessage = JsonText(json, "lastAlarmMessage", MAX_ALARM_MESSAGE);
   event->m_lastAlarmId = static_cast<uint32_t>(json_integer_value(json_object_get(json, "lastAlarmId")));
   event->readTags(tags);
   event->readParameters(json_object_get(json, "parameters"));
   return event;
}

// A failed prepare or query, no matching row and a null column all give empty text, and the
// connection goes back to the pool in each case.
static std::string StoredRawData(uint64_t eventId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   std::string text;
   db_statement_t *statement = DBPrepare(hdb, L"SELECT raw_data FROM event_log WHERE event_id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_BIGINT, eventId);
      db_result_t *result = DBSelectPrepared(statement);
      if ((result != nullptr) && (DBGetNumRows(result) > 0) && !DBIsNull(result, 0, 0))
      {
         // Without a caller's buffer the field comes in allocated memory, freed once text holds
         // its own copy.
         char *utf8 = DBGetFieldUTF8(result, 0, 0, nullptr, 0);
         text = utf8;
         MemFree(utf8);
      }
      if (result != nullptr)
         DBFreeResult(result);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return text;
}

Event *LoadEventFromDatabase(uint64_t eventId)
{
   if (eventId == 0)
      return nullptr;
   std::string text = StoredRawData(eventId);
   if (text.empty())
      return nullptr;
   // Some rows hold the members without the outer braces: "id":5,"code":1 becomes
   // {"id":5,"code":1} before parsing. Reading text[0] relies on the check for empty text above.
   if (text[0] != '{')
      text = "{" + text + "}";
   json_t *json = json_loads(text.c_str(), 0, nullptr);
   if (json == nullptr)
      return nullptr;
   Event *event = Event::createFromJson(json);
   // Released whether or not the object was accepted.
   json_decref(json);
   return event;
}
