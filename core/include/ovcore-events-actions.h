// Server actions: named, reusable things event processing rules do when an
// event matches (a command on the server, an agent action, a command over
// SSH, a notification, a forwarded event, a library script), kept in one
// registry in memory and in table actions. Rules refer to them by identifier.
//
// Thread-safety: any thread. The registry's own lock is held only for a
// lookup, an insert, a replacement, a removal or a full enumeration. A
// registered record is never changed: a change saves a changed copy and only
// then replaces the entry, so a holder keeps a consistent record and a failed
// save leaves memory as it was. Changes are serialised among themselves, so
// two creations cannot both take a free name. Lock order: the change lock,
// then the registry's lock, then the client session registry's.
#pragma once

#include "ovcore-events-client-reply.h"

#include <ovsharedstring.h>
#include <ovstring.h>
#include <ovuuid.h>

#include <jansson.h>

#include <cstdint>
#include <memory>

class ConfigEntry;
class ImportContext;
class OVCPMessage;
struct db_result_t;

// clang-format off
#define ACTION_EXEC           0
#define ACTION_REMOTE         1
#define ACTION_SSH_COMMAND    2
#define ACTION_NOTIFICATION   3
#define ACTION_FORWARD_EVENT  4
#define ACTION_SCRIPT         5
// clang-format on

// Buffer sizes: the texts hold one character less.
#define MAX_ACTION_NAME 64
#define MAX_RCPT_ADDR_LEN 256
#define MAX_EMAIL_SUBJECT_LEN 256
#define MAX_CHANNEL_NAME 64

// Change codes of ClientSession::onActionDBUpdate.
#define ACTION_CREATED 6
#define ACTION_MODIFIED 7
#define ACTION_DELETED 8

// A plain record; texts are cut to their buffers when they come in.
class Action
{
 public:
   uint32_t id;
   uuid guid;
   int32_t type;
   bool isDisabled;
   bool isMarkdown;
   bool sendGeolocation;
   wchar_t name[MAX_ACTION_NAME];
   // Target node, notification recipient or script name, by type.
   wchar_t rcptAddr[MAX_RCPT_ADDR_LEN];
   wchar_t emailSubject[MAX_EMAIL_SUBJECT_LEN];
   // Command, message or nothing, by type; may be null.
   SharedString data;
   // Notification channel (type 3) or event forwarder (type 4).
   wchar_t channelName[MAX_CHANNEL_NAME];

   // A new disabled action of type 0 with a new GUID and empty texts.
   Action(uint32_t actionId, const wchar_t *actionName);
   // The columns of InitActions' query, in its order.
   Action(db_result_t *result, int row);

   void setName(const wchar_t *text);
   void setRecipient(const wchar_t *text);
   void setEmailSubject(const wchar_t *text);
   void setChannelName(const wchar_t *text);

   // Every field from a client's update request; a missing one reads as
   // empty, zero or false. The identifier and GUID stay.
   void updateFromMessage(const OVCPMessage &msg);
   void fillMessage(OVCPMessage *msg) const;
   json_t *toJson() const;
   json_t *createExportRecord() const;
   // The row, inserted or updated; false when the write fails.
   bool saveToDatabase() const;
};

// "execute command on server" and the others; empty for an unknown type.
const wchar_t *GetActionTypeDescription(int32_t type);

// Result codes are client result codes. A failed database write answers
// RCC_DB_FAILURE and changes nothing in memory.

// RCC_OBJECT_ALREADY_EXISTS when an action has the name, letter case
// ignored; the new, disabled action's identifier goes to *actionId.
uint32_t CreateAction(const wchar_t *name, uint32_t *actionId);
// Replaces every field but identifier and GUID; names are not checked for
// clashes here.
uint32_t UpdateActionFromMessage(const OVCPMessage &msg);
// Applies the members present with a fitting type. On success *oldValue and
// *newValue hold the action's JSON before and after (the caller's); on
// failure both are null. A type outside ACTION_EXEC..ACTION_SCRIPT is
// RCC_INVALID_ARGUMENT.
uint32_t ModifyActionFromJson(uint32_t id, const json_t *json, json_t **oldValue, json_t **newValue);
// ModifyActionFromJson on an action CreateAction has just made. A refused
// configuration deletes the action again, so no half-made action stays, and
// the refusal's result is returned.
uint32_t ConfigureNewAction(uint32_t id, const json_t *configuration);
// The caller makes sure first that no rule uses the action.
uint32_t DeleteAction(uint32_t id);

// Renames the channel, or the forwarder, in the actions of type 3 (or 4)
// that name it, in memory only: the caller updates table actions itself.
void UpdateChannelNameInActions(const wchar_t *oldName, const wchar_t *newName);
void UpdateForwarderNameInActions(const wchar_t *oldName, const wchar_t *newName);
// Whether any action holds the name as its channel, whatever its type.
bool CheckChannelIsUsedInAction(const wchar_t *name);
// Whether an action of type 4 holds the name as its forwarder.
bool CheckForwarderIsUsedInAction(const wchar_t *name);

// One CMD_ACTION_DATA per action under the request's ID, then one with
// only VID_ACTION_ID 0 to end the list.
void SendActionsToClient(const ClientReply &reply, uint32_t requestId);
json_t *GetActions();
// Null when the action does not exist.
json_t *GetActionById(uint32_t id);
// Null when the action does not exist.
std::shared_ptr<Action> GetAction(uint32_t id);

bool IsValidActionId(uint32_t id);
// The null GUID when the action does not exist.
uuid GetActionGUID(uint32_t id);
// Empty when the action does not exist.
String GetActionName(uint32_t id);
// 0 when no action has the GUID.
uint32_t FindActionByGUID(const uuid &guid);
// 0 when no action has the name, letter case ignored.
uint32_t FindActionIdByName(const wchar_t *name);
// Null when the action does not exist.
json_t *CreateActionExportRecord(uint32_t id);

// Configuration import of one action, from XML or from an export record; an
// action of the same GUID is kept, or with overwrite replaced. False, with
// the reason in the import log, when the action cannot be imported.
bool ImportAction(const ConfigEntry &config, bool overwrite, ImportContext *context);
bool ImportAction(const json_t *json, bool overwrite, ImportContext *context);
