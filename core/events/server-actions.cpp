// The action registry: shared records by identifier. Records are replaced,
// never changed in place, and a replacement enters only after its row is
// written.
#include "server-actions.h"

#include "ovcore-events-action-execution.h"
#include "ovcore-events-log-counters.h"
#include "ovcore-events.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-ids.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovhash.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <functional>

#define DEBUG_TAG L"action"

static SynchronizedSharedHashMap<uint32_t, Action> s_actions;
static Mutex s_actionChangeLock;

ActionChangeLock::ActionChangeLock() : m_guard(s_actionChangeLock) {}

bool InitActions()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   InitLastActionExecutionLogRecordId(hdb);
   db_result_t *result =
       DBSelect(hdb, L"SELECT action_id,guid,action_name,action_type,is_disabled,rcpt_addr,email_subject,action_data,channel_name,"
                     L"is_markdown,send_geolocation FROM actions ORDER BY action_id");
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Error loading server action configuration from database");
      return false;
   }
   s_actions.clear();
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
   {
      auto action = std::make_shared<Action>(result, row);
      s_actions.set(action->id, action);
   }
   DBFreeResult(result);
   ovlog_debug_tag(DEBUG_TAG, 2, L"%d actions loaded", count);
   StartActionExecutionLogWriter();
   return true;
}

void ShutdownActions()
{
   StopActionExecutionLogWriter();
   s_actions.clear();
}

std::shared_ptr<Action> FindActionByName(const wchar_t *name)
{
   return s_actions.findElement([name](const uint32_t &, Action *action) { return ov_wcsicmp(action->name, name) == 0; });
}

std::shared_ptr<Action> FindActionWithGuid(const uuid &guid)
{
   return s_actions.findElement([&guid](const uint32_t &, Action *action) { return action->guid == guid; });
}

bool CommitAction(const std::shared_ptr<Action> &action, uint32_t code)
{
   if (!action->saveToDatabase())
      return false;
   s_actions.set(action->id, action);
   NotifyClientsOnActionUpdate(code, *action);
   return true;
}

uint32_t CreateAction(const wchar_t *name, uint32_t *actionId)
{
   ActionChangeLock lock;
   auto action = std::make_shared<Action>(0, name);
   if (FindActionByName(action->name) != nullptr)
      return RCC_OBJECT_ALREADY_EXISTS;
   action->id = CreateUniqueId(IDG_ACTION);
   if (action->id == 0)
      return RCC_INTERNAL_ERROR;
   if (!CommitAction(action, ACTION_CREATED))
      return RCC_DB_FAILURE;
   *actionId = action->id;
   return RCC_SUCCESS;
}

uint32_t UpdateActionFromMessage(const OVCPMessage &msg)
{
   ActionChangeLock lock;
   std::shared_ptr<Action> current = s_actions.getShared(msg.getFieldAsUInt32(VID_ACTION_ID));
   if (current == nullptr)
      return RCC_INVALID_ACTION_ID;
   auto changed = std::make_shared<Action>(*current);
   changed->updateFromMessage(msg);
   return CommitAction(changed, ACTION_MODIFIED) ? RCC_SUCCESS : RCC_DB_FAILURE;
}

static void TakeActionJsonText(const json_t *json, const char *member, const std::function<void(const wchar_t *)> &setter)
{
   json_t *value = json_object_get(json, member);
   if (json_is_string(value))
      setter(json_text_or_empty(value).cstr());
}

static void TakeActionJsonFlag(const json_t *json, const char *member, bool *flag)
{
   json_t *value = json_object_get(json, member);
   if (json_is_boolean(value))
      *flag = json_is_true(value);
}

static void ApplyActionJson(Action *action, const json_t *json)
{
   TakeActionJsonText(json, "name", [action](const wchar_t *text) { action->setName(text); });
   json_t *type = json_object_get(json, "type");
   if (json_is_integer(type))
      action->type = static_cast<int32_t>(json_integer_value(type));
   TakeActionJsonFlag(json, "isDisabled", &action->isDisabled);
   TakeActionJsonFlag(json, "isMarkdown", &action->isMarkdown);
   TakeActionJsonFlag(json, "sendGeoLocation", &action->sendGeolocation);
   TakeActionJsonText(json, "recipientAddress", [action](const wchar_t *text) { action->setRecipient(text); });
   TakeActionJsonText(json, "emailSubject", [action](const wchar_t *text) { action->setEmailSubject(text); });
   TakeActionJsonText(json, "data", [action](const wchar_t *text) { action->data = SharedString(text); });
   TakeActionJsonText(json, "notificationChannelName", [action](const wchar_t *text) { action->setChannelName(text); });
}

// A new name no action carries, letter case ignored; the action's own name
// in another case counts as taken.
static bool IsActionNameClash(const Action &current, const Action &changed)
{
   return (wcscmp(current.name, changed.name) != 0) && (FindActionByName(changed.name) != nullptr);
}

static uint32_t ModifyActionLocked(uint32_t id, const json_t *json, json_t **oldValue, json_t **newValue)
{
   std::shared_ptr<Action> current = s_actions.getShared(id);
   if (current == nullptr)
      return RCC_INVALID_ACTION_ID;
   auto changed = std::make_shared<Action>(*current);
   ApplyActionJson(changed.get(), json);
   // An action of no known type could never run, so it is not stored.
   if ((changed->type < ACTION_EXEC) || (changed->type > ACTION_SCRIPT))
      return RCC_INVALID_ARGUMENT;
   if (IsActionNameClash(*current, *changed))
      return RCC_OBJECT_ALREADY_EXISTS;
   if (!CommitAction(changed, ACTION_MODIFIED))
      return RCC_DB_FAILURE;
   *oldValue = current->toJson();
   *newValue = changed->toJson();
   return RCC_SUCCESS;
}

uint32_t ModifyActionFromJson(uint32_t id, const json_t *json, json_t **oldValue, json_t **newValue)
{
   *oldValue = nullptr;
   *newValue = nullptr;
   ActionChangeLock lock;
   return ModifyActionLocked(id, json, oldValue, newValue);
}

uint32_t ConfigureNewAction(uint32_t id, const json_t *configuration)
{
   json_t *oldValue = nullptr;
   json_t *newValue = nullptr;
   uint32_t rcc = ModifyActionFromJson(id, configuration, &oldValue, &newValue);
   json_decref(oldValue);
   json_decref(newValue);
   if (rcc != RCC_SUCCESS)
      DeleteAction(id);
   return rcc;
}

uint32_t DeleteAction(uint32_t id)
{
   ActionChangeLock lock;
   std::shared_ptr<Action> action = s_actions.getShared(id);
   if (action == nullptr)
      return RCC_INVALID_ACTION_ID;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool deleted = ExecuteQueryOnObject(hdb, id, L"DELETE FROM actions WHERE action_id=?");
   DBConnectionPoolReleaseConnection(hdb);
   if (!deleted)
      return RCC_DB_FAILURE;
   s_actions.remove(id);
   NotifyClientsOnActionUpdate(ACTION_DELETED, *action);
   return RCC_SUCCESS;
}

// The channel fields that hold the old name, compared as stored.
static void RenameChannelInActions(int32_t type, const wchar_t *oldName, const wchar_t *newName)
{
   ActionChangeLock lock;
   std::vector<std::shared_ptr<Action>> renamed;
   s_actions.forEach(
       [&](const uint32_t &, Action *action)
       {
          if ((action->type == type) && (wcsncmp(action->channelName, oldName, MAX_CHANNEL_NAME - 1) == 0))
          {
             auto copy = std::make_shared<Action>(*action);
             copy->setChannelName(newName);
             renamed.push_back(copy);
          }
          return EnumerationCallbackResult::CONTINUE;
       });
   for (const std::shared_ptr<Action> &action : renamed)
   {
      s_actions.set(action->id, action);
      NotifyClientsOnActionUpdate(ACTION_MODIFIED, *action);
   }
}

void UpdateChannelNameInActions(const wchar_t *oldName, const wchar_t *newName)
{
   RenameChannelInActions(ACTION_NOTIFICATION, oldName, newName);
}

void UpdateForwarderNameInActions(const wchar_t *oldName, const wchar_t *newName)
{
   RenameChannelInActions(ACTION_FORWARD_EVENT, oldName, newName);
}

static bool IsChannelUsedInActions(const wchar_t *name, const std::function<bool(const Action &)> &counts)
{
   return s_actions.findElement([&](const uint32_t &, Action *action)
                                { return counts(*action) && (wcsncmp(action->channelName, name, MAX_CHANNEL_NAME - 1) == 0); }) != nullptr;
}

bool CheckChannelIsUsedInAction(const wchar_t *name)
{
   return IsChannelUsedInActions(name, [](const Action &) { return true; });
}

bool CheckForwarderIsUsedInAction(const wchar_t *name)
{
   return IsChannelUsedInActions(name, [](const Action &action) { return action.type == ACTION_FORWARD_EVENT; });
}

static EnumerationCallbackResult SendActionData(const ClientReply &reply, OVCPMessage *msg, const Action &action)
{
   action.fillMessage(msg);
   reply(*msg);
   msg->deleteAllFields();
   return EnumerationCallbackResult::CONTINUE;
}

void SendActionsToClient(const ClientReply &reply, uint32_t requestId)
{
   OVCPMessage msg(CMD_ACTION_DATA, requestId, 5);
   s_actions.forEach([&reply, &msg](const uint32_t &, Action *action) { return SendActionData(reply, &msg, *action); });
   msg.setField(VID_ACTION_ID, static_cast<uint32_t>(0));
   reply(msg);
}

json_t *GetActions()
{
   json_t *list = json_array();
   s_actions.forEach(
       [list](const uint32_t &, Action *action)
       {
          json_array_append_new(list, action->toJson());
          return EnumerationCallbackResult::CONTINUE;
       });
   return list;
}

json_t *GetActionById(uint32_t id)
{
   std::shared_ptr<Action> action = s_actions.getShared(id);
   return (action != nullptr) ? action->toJson() : nullptr;
}

std::shared_ptr<Action> GetAction(uint32_t id)
{
   return s_actions.getShared(id);
}

bool IsValidActionId(uint32_t id)
{
   return s_actions.contains(id);
}

uuid GetActionGUID(uint32_t id)
{
   std::shared_ptr<Action> action = s_actions.getShared(id);
   return (action != nullptr) ? action->guid : uuid::NULL_UUID;
}

String GetActionName(uint32_t id)
{
   std::shared_ptr<Action> action = s_actions.getShared(id);
   return (action != nullptr) ? String(action->name) : String();
}

uint32_t FindActionByGUID(const uuid &guid)
{
   std::shared_ptr<Action> action = FindActionWithGuid(guid);
   return (action != nullptr) ? action->id : 0;
}

uint32_t FindActionIdByName(const wchar_t *name)
{
   std::shared_ptr<Action> action = FindActionByName(name);
   return (action != nullptr) ? action->id : 0;
}

json_t *CreateActionExportRecord(uint32_t id)
{
   std::shared_ptr<Action> action = s_actions.getShared(id);
   return (action != nullptr) ? action->createExportRecord() : nullptr;
}
