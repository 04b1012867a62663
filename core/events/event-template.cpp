// An event template: its row, its making and change from a client's message or JSON, its
// message, JSON and export record, and its save.
#include "ovcore-events-templates.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovstrlist.h>
#include <ovunicode.h>

#include <cwchar>

// Longer messages do not fit the column.
static const int MAX_STORED_MESSAGE = 1999;

// getFieldAsString without a buffer hands over a string that has to be freed here, once the shared
// string has been made from it.
static SharedString MessageText(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   SharedString value(text);
   MemFree(text);
   return value;
}

// A member present as a string replaces the field; any other is ignored.
static void TakeJsonText(const json_t *json, const char *member, SharedString *field)
{
   json_t *value = json_object_get(json, member);
   if (json_is_string(value))
      *field = SharedString(json_text_or_empty(value));
}

// Columns are read by position, so the SELECT in LoadEventTemplates must keep its order: code 0,
// description 1, name 2, GUID 3, severity 4, flags 5, message 6, tags 7.
EventTemplate::EventTemplate(db_result_t *result, int row)
    : m_guid(DBGetFieldGUID(result, row, 3)), m_code(DBGetFieldUInt32(result, row, 0)), m_severity(DBGetFieldInt32(result, row, 4)),
      m_flags(DBGetFieldUInt32(result, row, 5)), m_message(DBGetFieldAsSharedString(result, row, 6)),
      m_description(DBGetFieldAsSharedString(result, row, 1)), m_tags(DBGetFieldAsSharedString(result, row, 7))
{
   DBGetField(result, row, 2, m_name, MAX_EVENT_NAME);
}

// Makes a new template with a fresh GUID; the fields not set here come from the request.
EventTemplate::EventTemplate(uint32_t code, const OVCPMessage &request) : m_guid(uuid::generate()), m_code(code)
{
   modifyFromMessage(request);
   // modifyFromMessage has just overwritten the code with the request's, which is 0 when a client
   // asks for a new template. Without this line the row would be saved under that 0 instead of the
   // allotted code.
   m_code = code;
}

// Defaults have to stand before modifyFromJson runs, since it leaves a field alone when its member
// is absent. JSON holding just a name gives severity 0, the EF_LOG flag and empty texts.
EventTemplate::EventTemplate(uint32_t code, const json_t *json)
    : m_guid(uuid::generate()), m_code(code), m_severity(0), m_flags(EF_LOG), m_message(L""), m_description(L""), m_tags(L"")
{
   m_name[0] = 0;
   modifyFromJson(json);
}

void EventTemplate::setName(const wchar_t *name)
{
   wcsncpy(m_name, name, MAX_EVENT_NAME - 1);
   // wcsncpy writes no terminator when the name fills the buffer, so a long name is cut to
   // MAX_EVENT_NAME - 1 characters and closed here.
   m_name[MAX_EVENT_NAME - 1] = 0;
}

// A full overwrite: no field is tested for presence, so the request has to carry the whole
// template. The GUID is the one thing kept.
void EventTemplate::modifyFromMessage(const OVCPMessage &request)
{
   m_code = request.getFieldAsUInt32(VID_EVENT_CODE);
   request.getFieldAsString(VID_NAME, m_name, MAX_EVENT_NAME);
   m_severity = request.getFieldAsInt32(VID_SEVERITY);
   m_flags = request.getFieldAsUInt32(VID_FLAGS);
   m_message = MessageText(request, VID_MESSAGE);
   m_description = MessageText(request, VID_DESCRIPTION);
   m_tags = MessageText(request, VID_TAGS);
}

// A partial change: members that are absent leave their fields as they were, and the code and GUID
// cannot be changed this way.
void EventTemplate::modifyFromJson(const json_t *json)
{
   json_t *name = json_object_get(json, "name");
   if (json_is_string(name))
      setName(json_text_or_empty(name).cstr());
   TakeJsonText(json, "message", &m_message);
   TakeJsonText(json, "description", &m_description);
   TakeJsonText(json, "tags", &m_tags);
   json_t *object = const_cast<json_t *>(json);
   m_severity = static_cast<int32_t>(json_object_get_integer_or(object, "severity", m_severity));
   m_flags = static_cast<uint32_t>(json_object_get_integer_or(object, "flags", m_flags));
}

// Uses fields base + 1 to base + 8. GetEventTemplates places templates 10 fields apart, so a field
// added at base + 11 or above would run into the next template. Null texts are left out of the
// message.
void EventTemplate::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   msg->setField(base + 1, m_code);
   if (!m_description.isNull())
      msg->setField(base + 2, m_description.cstr());
   msg->setField(base + 3, m_name);
   msg->setField(base + 4, static_cast<uint32_t>(m_severity));
   msg->setField(base + 5, m_flags);
   if (!m_message.isNull())
      msg->setField(base + 6, m_message.cstr());
   if (!m_tags.isNull())
      msg->setField(base + 7, m_tags.cstr());
   msg->setField(base + 8, m_guid);
}

// Tags go out as an array here, so the stored text "a,b" becomes two elements and empty tags an
// empty array. The caller owns the returned object.
json_t *EventTemplate::toJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "name", json_string_w(m_name));
   json_object_set_new(json, "code", json_integer(m_code));
   json_object_set_new(json, "description", json_string_w(m_description.cstrOrNull()));
   json_object_set_new(json, "guid", json_string_w(m_guid.toString().cstr()));
   json_object_set_new(json, "severity", json_integer(m_severity));
   json_object_set_new(json, "flags", json_integer(m_flags));
   json_object_set_new(json, "message", json_string_w(m_message.cstrOrNull()));
   json_object_set_new(json, "tags", m_tags.isEmpty() ? json_array() : StringList(m_tags.cstr(), L",").toJson());
   return json;
}

// Unlike toJson, this keeps the tags as the single comma-separated text of the column.
json_t *EventTemplate::toExportRecord() const
{
   json_t *json = json_object();
   json_object_set_new(json, "guid", json_string_w(m_guid.toString().cstr()));
   json_object_set_new(json, "name", json_string_w(m_name));
   json_object_set_new(json, "code", json_integer(m_code));
   json_object_set_new(json, "description", json_string_w(m_description.cstrOrNull()));
   json_object_set_new(json, "severity", json_integer(m_severity));
   json_object_set_new(json, "flags", json_integer(m_flags));
   json_object_set_new(json, "message", json_string_w(m_message.cstrOrNull()));
   json_object_set_new(json, "tags", json_string_w(m_tags.cstrOrNull()));
   return json;
}

// Updates the row with this code or inserts one. Both statements name their first seven parameters
// in the same order, which lets them share the bindings below; a change to one list must be made
// to the other.
bool EventTemplate::saveToDatabase(db_handle_t *hdb) const
{
   bool exists = IsDatabaseRecordExist(hdb, L"event_cfg", L"event_code", m_code);
   db_statement_t *statement = DBPrepare(
       hdb, exists
                ? L"UPDATE event_cfg SET event_name=?,severity=?,flags=?,message=?,description=?,tags=? WHERE event_code=?"
                : L"INSERT INTO event_cfg (event_name,severity,flags,message,description,tags,event_code,guid) VALUES (?,?,?,?,?,?,?,?)");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_name, DB_BIND_STATIC);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_severity);
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_flags);
   DBBind(statement, 4, DB_SQLTYPE_VARCHAR, m_message.cstrOrNull(), DB_BIND_STATIC, MAX_STORED_MESSAGE);
   DBBind(statement, 5, DB_SQLTYPE_TEXT, m_description.cstrOrNull(), DB_BIND_STATIC);
   DBBind(statement, 6, DB_SQLTYPE_VARCHAR, m_tags.cstrOrNull(), DB_BIND_STATIC);
   DBBind(statement, 7, DB_SQLTYPE_INTEGER, m_code);
   // The GUID is written on insert alone, so an update cannot change the identity of a stored
   // template.
   if (!exists)
      DBBind(statement, 8, DB_SQLTYPE_VARCHAR, m_guid);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}
