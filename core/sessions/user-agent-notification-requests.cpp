// Clients that list, create and recall the notifications of the user
// support application. A notification is created only when the user may
// read every object it is aimed at and the target list fits its column.
#include "user-agent-notification-requests.h"

#include "ovcore-config-tools-user-agent.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <jansson.h>

namespace
{
// Lets clients with the notification right read the list, add an entry or recall one. Adding is
// the longest path: the targets are unpacked and tested as a whole, then one by one, and the item
// is created only after all of them pass. Create and recall both hand back an item pointer that is
// audited, released and then answered with success; null is turned into an error code.
constexpr size_t MAX_MESSAGE_LENGTH = 1024;
// Upper bound on the ids read from one request. At four bytes each the working buffer takes 64 KB,
// which is why it is a vector on the heap and not a local array.
constexpr size_t MAX_TARGETS = 16384;

std::vector<uint32_t> TargetIds(const OVCPMessage &request)
{
   std::vector<uint32_t> ids(MAX_TARGETS);
   // The vector starts at full capacity so that the message can write into it, then shrinks to the
   // count returned. With three ids in the field, 16384 elements become 3, and no zero filler is
   // mistaken for a target.
   ids.resize(request.getFieldAsInt32Array(VID_LIST_BASE + 1, ids.size(), ids.data()));
   return ids;
}

// Records the item as the new value, with no old value. The format must take exactly one integer,
// the item's id. The JSON object is owned here and released once the audit call returns.
void WriteChangeAudit(ClientSession &session, const UserAgentNotificationItem &item, const wchar_t *format)
{
   json_t *json = item.toJson();
   session.writeAuditLogWithValues(L"OBJECTS", true, item.getId(), nullptr, json, format, item.getId());
   json_decref(json);
}
} // namespace

void HandleGetUserAgentNotification(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_USER_AGENT_NOTIFICATIONS))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied getting user support application notifications");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   FillUserAgentNotificationListMessage(&response);
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void HandleAddUserAgentNotification(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_USER_AGENT_NOTIFICATIONS))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on user support application notification creation");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::vector<uint32_t> targets = TargetIds(request);
   if (!UserAgentNotificationTargetsFit(targets))
   {
      session.debugPrintf(4, L"addUserAgentNotification: %d targets do not fit the target list", static_cast<int>(targets.size()));
      session.sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   // One missing or unreadable target refuses the entire request. Because creation comes after the
   // loop, a failure on the last id still leaves nothing to undo.
   for (uint32_t id : targets)
   {
      std::shared_ptr<NetObj> object = FindObjectById(id);
      if (object == nullptr)
      {
         session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
         return;
      }
      if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ))
      {
         session.writeAuditLog(L"SYSCFG", false, id, L"Access denied on user support application notification creation");
         session.sendResult(request.getId(), RCC_ACCESS_DENIED);
         return;
      }
   }
   wchar_t message[MAX_MESSAGE_LENGTH];
   // The buffer size includes the terminator, so a message keeps at most 1023 characters.
   request.getFieldAsString(VID_LIST_BASE, message, MAX_MESSAGE_LENGTH);
   // The request's fields are positional from VID_LIST_BASE: the message at offset 0, the target
   // ids at 1, two times at 2 and 3, and a flag at 4. A change to one offset must be matched by
   // the clients.
   UserAgentNotificationItem *item = CreateUserAgentNotificationItem(message, targets, request.getFieldAsTime(VID_LIST_BASE + 2),
                                                                     request.getFieldAsTime(VID_LIST_BASE + 3),
                                                                     request.getFieldAsBoolean(VID_LIST_BASE + 4), session.getUserId());
   if (item == nullptr)
   {
      session.sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   WriteChangeAudit(session, *item, L"User support application notification %d created");
   // The creating call leaves this handler with a reference to give back. The audit must come
   // first, since the item may be gone after the release.
   item->decRefCount();
   session.sendResult(request.getId(), RCC_SUCCESS);
}

void HandleRecallUserAgentNotification(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_USER_AGENT_NOTIFICATIONS))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on user support application notification recall");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   UserAgentNotificationItem *item = RecallUserAgentNotificationItem(request.getFieldAsUInt32(VID_OBJECT_ID));
   // Null covers an id that could not be recalled; there is then no item to audit or release.
   if (item == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   WriteChangeAudit(session, *item, L"User support application notification %d recalled");
   // As with creation, the reference is dropped only after the audit has read the item.
   item->decRefCount();
   session.sendResult(request.getId(), RCC_SUCCESS);
}
