// The client's removal of objects: a deletion queued behind the others a
// client asked for and answered once its rows are gone, and a node's
// decommissioning until an expiration time.
#include "object-deletion-requests.h"

#include "ovcore-datacoll-owner.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-immediate-save.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-security-audit.h"
#include "ovcore-sessions.h"
#include "stored-object-change.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovstring.h>
#include <ovthreadpool.h>

namespace
{
// The objects below this identifier are the built-in ones.
constexpr uint32_t FIRST_USER_OBJECT_ID = 10;

// What the deletion's audit record names, copied because the session may
// be gone when the deletion runs.
struct DeletionRequester
{
   uint32_t userId;
   String workstation;
   uint32_t sessionId;
};

// The record says what happened: a deletion that another one had already
// begun did not take place. The answer waits until the rows are gone.
uint32_t DeleteAndAudit(const std::shared_ptr<NetObj> &object, const DeletionRequester &requester)
{
   ImmediateDeletion deletion = DeleteObjectNow(object);
   WriteAuditLog(L"OBJECTS", deletion.deleted, requester.userId, requester.workstation, requester.sessionId, object->getId(),
                 deletion.deleted ? L"Object %ls deleted" : L"Object %ls not deleted: its deletion had already begun", object->getName());
   return deletion.stored ? RCC_SUCCESS : RCC_DB_FAILURE;
}

void DecideItemRemoval(NetObj &object, const OVCPMessage &request)
{
   int objectClass = object.getObjectClass();
   if ((objectClass != OBJECT_TEMPLATE) && (objectClass != OBJECT_CLUSTER))
      return;
   bool removeItems = request.isFieldExist(VID_REMOVE_DCI) ? request.getFieldAsBoolean(VID_REMOVE_DCI) : true;
   static_cast<DataCollectionOwner &>(object).decideDeletionRemovesItems(removeItems);
}
} // namespace

void HandleDeleteObject(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   uint32_t rcc =
       object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_DELETE) ? ValidateObjectDeletion(*object) : RCC_ACCESS_DENIED;
   if (rcc == RCC_ACCESS_DENIED)
      WriteAuditLog(L"OBJECTS", false, session.getUserId(), session.getWorkstation(), session.getId(), object->getId(),
                    L"Access denied on delete object %ls", object->getName());
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   DecideItemRemoval(*object, request);
   DeletionRequester requester{session.getUserId(), session.getWorkstation(), static_cast<uint32_t>(session.getId())};
   // The queued deletion answers itself: a request handler waiting for it
   // would hold a worker of the pool the deletion needs.
   uint32_t requestId = request.getId();
   session.incPendingRequests();
   ThreadPoolExecuteSerialized(g_clientThreadPool, L"DeleteObject",
                               [&session, object, requester, requestId]()
                               {
                                  session.sendResult(requestId, DeleteAndAudit(object, requester));
                                  session.decPendingRequests();
                               });
}

void HandleDecommissionNode(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   time_t expirationTime = static_cast<time_t>(request.getFieldAsInt64(VID_DECOMMISSION_TIME));
   bool clearIpAddresses = request.getFieldAsBoolean(VID_CLEAR_IP_ADDRESSES);
   uint32_t rcc = RCC_SUCCESS;
   if (object == nullptr)
      rcc = RCC_INVALID_OBJECT_ID;
   else if (object->getId() < FIRST_USER_OBJECT_ID)
      rcc = RCC_ACCESS_DENIED;
   else if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_DELETE))
   {
      WriteAuditLog(L"OBJECTS", false, session.getUserId(), session.getWorkstation(), session.getId(), object->getId(),
                    L"Access denied on decommission node %ls", object->getName());
      rcc = RCC_ACCESS_DENIED;
   }
   else if (object->getObjectClass() != OBJECT_NODE)
      rcc = RCC_INCOMPATIBLE_OPERATION;
   else if (expirationTime <= 0)
      rcc = RCC_INVALID_ARGUMENT;
   else
   {
      static_cast<Node &>(*object).decommission(expirationTime, clearIpAddresses);
      session.writeAuditLog(L"OBJECTS", true, object->getId(), L"Node %ls decommissioned, expiration time %u, clear IP addresses: %ls",
                            object->getName(), static_cast<uint32_t>(expirationTime), clearIpAddresses ? L"yes" : L"no");
      rcc = StoredChangeResult(object);
   }
   session.sendResult(request.getId(), rcc);
}
