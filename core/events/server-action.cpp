// A server action: its type's description, its making from a row or a client's message, its
// message, JSON and export record, and its row in `actions`.
#include "ovcore-kernel-db-merge.h"
#include "ovcore-events-actions.h"
#include "../kernel/pooled-connection.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovtext.h>

static const wchar_t *const s_actionTypeDescriptions[] = {
    L"execute command on server", L"execute command on remote node via agent", L"execute command on remote node via SSH",
    L"send notification",         L"forward event to another server",          L"execute server-side script",
};

const wchar_t *GetActionTypeDescription(int32_t type)
{
   return ((type >= 0) && (type < static_cast<int32_t>(sizeof(s_actionTypeDescriptions) / sizeof(s_actionTypeDescriptions[0]))))
              ? s_actionTypeDescriptions[type]
              : L"";
}

// The key the live JSON form gives the data under, by type.
static const char *ActionDataKey(int32_t type)
{
   switch (type)
   {
   case ACTION_EXEC:
   case ACTION_REMOTE:
   case ACTION_SSH_COMMAND:
      return "command";
   case ACTION_NOTIFICATION:
      return "message";
   case ACTION_SCRIPT:
      return "scriptName";
   default:
      return "data";
   }
}

Action::Action(uint32_t actionId, const wchar_t *actionName)
    : id(actionId), guid(uuid::generate()), type(ACTION_EXEC), isDisabled(true), isMarkdown(false), sendGeolocation(false)
{
   setName(actionName);
   rcptAddr[0] = 0;
   emailSubject[0] = 0;
   channelName[0] = 0;
}

Action::Action(db_result_t *result, int row)
    : id(DBGetFieldUInt32(result, row, 0)), guid(DBGetFieldGUID(result, row, 1)), type(DBGetFieldInt32(result, row, 3)),
      isDisabled(DBGetFieldInt32(result, row, 4) != 0), isMarkdown(DBGetFieldInt32(result, row, 9) != 0),
      sendGeolocation(DBGetFieldInt32(result, row, 10) != 0), data(DBGetFieldAsSharedString(result, row, 7))
{
   DBGetField(result, row, 2, name, MAX_ACTION_NAME);
   DBGetField(result, row, 5, rcptAddr, MAX_RCPT_ADDR_LEN);
   DBGetField(result, row, 6, emailSubject, MAX_EMAIL_SUBJECT_LEN);
   DBGetField(result, row, 8, channelName, MAX_CHANNEL_NAME);
}

void Action::setName(const wchar_t *text)
{
   wcslcpy(name, (text != nullptr) ? text : L"", MAX_ACTION_NAME);
}

void Action::setRecipient(const wchar_t *text)
{
   wcslcpy(rcptAddr, (text != nullptr) ? text : L"", MAX_RCPT_ADDR_LEN);
}

void Action::setEmailSubject(const wchar_t *text)
{
   wcslcpy(emailSubject, (text != nullptr) ? text : L"", MAX_EMAIL_SUBJECT_LEN);
}

void Action::setChannelName(const wchar_t *text)
{
   wcslcpy(channelName, (text != nullptr) ? text : L"", MAX_CHANNEL_NAME);
}

void Action::updateFromMessage(const OVCPMessage &msg)
{
   isDisabled = msg.getFieldAsBoolean(VID_IS_DISABLED);
   type = msg.getFieldAsUInt16(VID_ACTION_TYPE);
   wchar_t *text = msg.getFieldAsString(VID_ACTION_DATA);
   data = SharedString(text);
   MemFree(text);
   msg.getFieldAsString(VID_EMAIL_SUBJECT, emailSubject, MAX_EMAIL_SUBJECT_LEN);
   msg.getFieldAsString(VID_RCPT_ADDR, rcptAddr, MAX_RCPT_ADDR_LEN);
   msg.getFieldAsString(VID_CHANNEL_NAME, channelName, MAX_CHANNEL_NAME);
   isMarkdown = msg.getFieldAsBoolean(VID_IS_MARKDOWN);
   sendGeolocation = msg.getFieldAsBoolean(VID_SEND_GEOLOCATION);
   msg.getFieldAsString(VID_ACTION_NAME, name, MAX_ACTION_NAME);
}

void Action::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_ACTION_ID, id);
   msg->setField(VID_GUID, guid);
   msg->setField(VID_IS_DISABLED, static_cast<int16_t>(isDisabled ? 1 : 0));
   msg->setField(VID_ACTION_TYPE, static_cast<int16_t>(type));
   msg->setField(VID_ACTION_DATA, data.cstr());
   msg->setField(VID_RCPT_ADDR, rcptAddr);
   msg->setField(VID_ACTION_NAME, name);
   msg->setField(VID_EMAIL_SUBJECT, emailSubject);
   msg->setField(VID_CHANNEL_NAME, channelName);
   msg->setField(VID_IS_MARKDOWN, static_cast<int16_t>(isMarkdown ? 1 : 0));
   msg->setField(VID_SEND_GEOLOCATION, static_cast<int16_t>(sendGeolocation ? 1 : 0));
}

// The members both JSON forms begin with.
static json_t *ActionIdentityJson(const Action &action)
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(action.id));
   json_object_set_new(json, "guid", json_string_w(action.guid.toString().cstr()));
   json_object_set_new(json, "name", json_string_w(action.name));
   json_object_set_new(json, "type", json_integer(action.type));
   return json;
}

json_t *Action::toJson() const
{
   json_t *json = ActionIdentityJson(*this);
   json_object_set_new(json, "typeDescription", json_string_w(GetActionTypeDescription(type)));
   json_object_set_new(json, "isDisabled", json_boolean(isDisabled));
   json_object_set_new(json, "isMarkdown", json_boolean(isMarkdown));
   json_object_set_new(json, "sendGeoLocation", json_boolean(sendGeolocation));
   json_object_set_new(json, "recipientAddress", json_string_w(rcptAddr));
   json_object_set_new(json, "emailSubject", json_string_w(emailSubject));
   json_object_set_new(json, ActionDataKey(type), json_string_w(data.cstr()));
   json_object_set_new(json, "notificationChannelName", json_string_w(channelName));
   return json;
}

json_t *Action::createExportRecord() const
{
   json_t *json = ActionIdentityJson(*this);
   json_object_set_new(json, "isDisabled", json_boolean(isDisabled));
   json_object_set_new(json, "recipientAddress", json_string_w(rcptAddr));
   json_object_set_new(json, "emailSubject", json_string_w(emailSubject));
   json_object_set_new(json, "data", json_string_w(data.cstr()));
   json_object_set_new(json, "channelName", json_string_w(channelName));
   json_object_set_new(json, "isMarkdown", json_boolean(isMarkdown));
   json_object_set_new(json, "sendGeoLocation", json_boolean(sendGeolocation));
   return json;
}

bool Action::saveToDatabase() const
{
   static const wchar_t *const columns[] = {L"guid",        L"action_name",      L"action_type", L"is_disabled",
                                            L"rcpt_addr",   L"email_subject",    L"action_data", L"channel_name",
                                            L"is_markdown", L"send_geolocation", nullptr};
   PooledConnection hdb;
   DBStatementOwner statement = DBPrepareMerge(hdb, L"actions", L"action_id", id, columns);
   bool saved = false;
   if (statement != nullptr)
   {
      DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, guid);
      DBBind(statement.get(), 2, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
      DBBind(statement.get(), 3, DB_SQLTYPE_INTEGER, type);
      DBBind(statement.get(), 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(isDisabled ? 1 : 0));
      DBBind(statement.get(), 5, DB_SQLTYPE_VARCHAR, rcptAddr, DB_BIND_STATIC);
      DBBind(statement.get(), 6, DB_SQLTYPE_VARCHAR, emailSubject, DB_BIND_STATIC);
      DBBind(statement.get(), 7, DB_SQLTYPE_TEXT, data.cstrOrNull(), DB_BIND_STATIC);
      DBBind(statement.get(), 8, DB_SQLTYPE_VARCHAR, channelName, DB_BIND_STATIC);
      DBBind(statement.get(), 9, DB_SQLTYPE_INTEGER, static_cast<int32_t>(isMarkdown ? 1 : 0));
      DBBind(statement.get(), 10, DB_SQLTYPE_INTEGER, static_cast<int32_t>(sendGeolocation ? 1 : 0));
      DBBind(statement.get(), 11, DB_SQLTYPE_INTEGER, id);
      saved = DBExecute(statement.get());
   }
   return saved;
}
