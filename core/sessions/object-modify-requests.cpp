// Changes of one object from a client: its properties through the object's
// own message parser, its management status and its maintenance mode. A
// refusal leaves the object as it was; an accepted change of properties is
// answered once it is in the database.
#include "object-modify-requests.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions-object-fields.h"
#include "ovcore-sessions.h"
#include "named-object-references.h"
#include "stored-object-change.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <jansson.h>

namespace
{
constexpr uint32_t AUDIT_JSON_FLAGS = 2;
constexpr size_t MAX_HOST_NAME_LENGTH = 256;

bool IsTemplateTreeObject(const NetObj &object)
{
   int objectClass = object.getObjectClass();
   return (objectClass == OBJECT_TEMPLATE) || (objectClass == OBJECT_TEMPLATEGROUP) || (objectClass == OBJECT_TEMPLATEROOT);
}

// The address a modification was refused for: the one sent, else the host
// name sent, resolved.
InetAddress RefusedAddress(const OVCPMessage &request)
{
   if (request.isFieldExist(VID_IP_ADDRESS))
      return request.getFieldAsInetAddress(VID_IP_ADDRESS);
   wchar_t hostName[MAX_HOST_NAME_LENGTH] = L"";
   request.getFieldAsString(VID_PRIMARY_NAME, hostName, MAX_HOST_NAME_LENGTH);
   return InetAddress::resolveHostName(hostName);
}

// The object of a maintenance request when the change may go ahead; null
// once the refusal was answered (and audited when a right was missing).
std::shared_ptr<NetObj> FindMaintenanceTarget(ClientSession *session, const OVCPMessage &request, const wchar_t *direction)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   uint32_t rcc = RCC_SUCCESS;
   if (object == nullptr)
   {
      rcc = RCC_INVALID_OBJECT_ID;
   }
   else if (!object->checkAccessRights(session->getUserId(), OBJECT_ACCESS_MAINTENANCE))
   {
      session->writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on maintenance mode %ls request for object %ls [%d]",
                             direction, object->getName(), object->getId());
      rcc = RCC_ACCESS_DENIED;
   }
   else if (!object->isMaintenanceApplicable())
   {
      rcc = RCC_INCOMPATIBLE_OPERATION;
   }
   if (rcc == RCC_SUCCESS)
      return object;
   session->sendResult(request.getId(), rcc);
   return nullptr;
}
} // namespace

void HandleModifyObject(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_MODIFY))
   {
      session.debugPrintf(6, L"User %u does not have modification rights on object \"%ls\" [%u]", session.getUserId(), object->getName(),
                          object->getId());
      session.writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on object modification");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   if (request.isFieldExist(VID_ACL_SIZE) && !object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_ACL))
   {
      session.debugPrintf(6, L"User %u does not have access control rights on object \"%ls\" [%u]", session.getUserId(), object->getName(),
                          object->getId());
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t refused = RefuseUnusableObjectReferences(session, object.get(), request);
   if (refused != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), refused);
      return;
   }

   json_t *oldValue = object->toJson(AUDIT_JSON_FLAGS);
   uint32_t rcc = object->modifyFromMessage(request, &session);
   // A change the database refused stays in memory, marked for the
   // syncer's next pass, but the client is not told it is done.
   if (rcc == RCC_SUCCESS)
      rcc = StoredChangeResult(object);
   reply.setField(VID_RCC, rcc);
   if (rcc == RCC_ADDRESS_IN_USE)
   {
      FillAddressConflictInfo(&reply, object->getZoneUIN(), RefusedAddress(request));
      session.sendMessage(reply);
   }
   else if ((rcc == RCC_SUCCESS) || (rcc == RCC_DB_FAILURE))
   {
      object->postModify();
      session.sendMessage(reply);
      json_t *newValue = object->toJson(AUDIT_JSON_FLAGS);
      session.writeAuditLogWithValues(L"OBJECTS", true, object->getId(), oldValue, newValue, L"Object %ls modified from client",
                                      object->getName());
      json_decref(newValue);
   }
   else
   {
      session.sendMessage(reply);
   }
   json_decref(oldValue);
}

void HandleChangeObjectMgmtStatus(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_MODIFY))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   bool managed = request.getFieldAsBoolean(VID_MGMT_STATUS);
   const wchar_t *state = managed ? L"managed" : L"unmanaged";
   if (IsTemplateTreeObject(*object))
   {
      session.sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   if (!object->isManagementStatusChangeAllowed(managed))
   {
      session.debugPrintf(4, L"Attempted to change management status of object \"%ls\" [%u] to %ls state, but operation is not allowed",
                          object->getName(), object->getId(), state);
      session.sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   object->setMgmtStatus(managed);
   session.sendResult(request.getId(), StoredTreeChangeResult(object));
   session.writeAuditLog(L"OBJECTS", true, object->getId(), L"Object %ls set to %ls state", object->getName(), state);
}

void HandleEnterMaintenanceMode(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindMaintenanceTarget(&session, request, L"enter");
   if (object == nullptr)
      return;
   wchar_t *comments = request.getFieldAsString(VID_COMMENTS);
   object->enterMaintenanceMode(session.getUserId(), comments);
   MemFree(comments);
   session.sendResult(request.getId(), StoredTreeChangeResult(object));
   session.writeAuditLog(L"OBJECTS", true, object->getId(), L"Requested maintenance mode enter for object %ls [%d]", object->getName(),
                         object->getId());
}

void HandleLeaveMaintenanceMode(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindMaintenanceTarget(&session, request, L"exit");
   if (object == nullptr)
      return;
   object->leaveMaintenanceMode(session.getUserId());
   session.sendResult(request.getId(), StoredTreeChangeResult(object));
   session.writeAuditLog(L"OBJECTS", true, object->getId(), L"Requested maintenance mode exit for object %ls [%d]", object->getName(),
                         object->getId());
}
