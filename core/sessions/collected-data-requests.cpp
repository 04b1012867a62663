// A client's work on the values items collected rather than on their
// configuration: reading history (directly or through a map or dashboard
// that shows the target), clearing all values or one, a poll of the item
// now, and recalculation of the stored values in a background task.
#include "delegated-read.h"
#include "ovcore-classes-delegate.h"
#include "ovcore-datacoll-history.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <functional>
#include <memory>

namespace
{
// Direct read, or delegated read through an object that shows the target
// and that the user may read.
bool MayReadHistory(const NetObj &target, const NetObj *delegate, uint32_t userId)
{
   if (target.checkAccessRights(userId, OBJECT_ACCESS_READ))
      return true;
   return MayReadThroughDelegate(delegate, target, userId, DelegateReference::OBJECT, target.getId());
}

// The target of a request on an item's values with the right it needs:
// RCC_INVALID_OBJECT_ID, RCC_INCOMPATIBLE_OPERATION or RCC_ACCESS_DENIED
// (the refusal audited) when it may not go ahead.
uint32_t FindValuesTarget(ClientSession &session, const OVCPMessage &request, uint32_t access, const wchar_t *refusal,
                          std::shared_ptr<DataCollectionTarget> *target)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
      return RCC_INVALID_OBJECT_ID;
   if (!object->isDataCollectionTarget())
      return RCC_INCOMPATIBLE_OPERATION;
   if (!object->checkAccessRights(session.getUserId(), access))
   {
      session.writeAuditLog(L"OBJECTS", false, object->getId(), L"%ls", refusal);
      return RCC_ACCESS_DENIED;
   }
   *target = std::static_pointer_cast<DataCollectionTarget>(object);
   return RCC_SUCCESS;
}
// Deletes values of the request's item the way remove does, answering the
// request; the target when the item was found, else null.
std::shared_ptr<DataCollectionTarget> DeleteValues(ClientSession &session, const OVCPMessage &request, const wchar_t *operation,
                                                   const wchar_t *auditFormat, const std::function<bool(DCObject &)> &remove)
{
   std::shared_ptr<DataCollectionTarget> target;
   uint32_t rcc = FindValuesTarget(session, request, OBJECT_ACCESS_MODIFY, L"Access denied on clear DCI data", &target);
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return nullptr;
   }
   uint32_t dciId = request.getFieldAsUInt32(VID_DCI_ID);
   session.debugPrintf(4, L"%ls: request for DCI %d at node %d", operation, dciId, target->getId());
   std::shared_ptr<DCObject> dci = target->getDCObjectById(dciId, session.getUserId(), true);
   if (dci == nullptr)
   {
      session.debugPrintf(4, L"%ls: DCI %d at node %d not found", operation, dciId, target->getId());
      session.sendResult(request.getId(), RCC_INVALID_DCI_ID);
      return nullptr;
   }
   bool deleted = remove(*dci);
   session.debugPrintf(4, L"%ls: DCI %d at node %d", operation, dciId, target->getId());
   if (deleted)
      session.writeAuditLog(L"OBJECTS", true, target->getId(), auditFormat, dci->getName().cstr(), dciId, target->getName(),
                            target->getId());
   session.sendResult(request.getId(), deleted ? RCC_SUCCESS : RCC_DB_FAILURE);
   return target;
}
} // namespace

void ClientSession::historyRequest(const OVCPMessage &request, int dciType)
{
   std::shared_ptr<NetObj> target = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (target == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   std::shared_ptr<NetObj> delegate =
       request.isFieldExist(VID_DELEGATE_OBJECT_ID) ? FindObjectById(request.getFieldAsUInt32(VID_DELEGATE_OBJECT_ID)) : nullptr;
   uint32_t rcc = RCC_SUCCESS;
   if (!MayReadHistory(*target, delegate.get(), getUserId()))
      rcc = RCC_ACCESS_DENIED;
   else if (!target->isDataCollectionTarget())
      rcc = RCC_INCOMPATIBLE_OPERATION;
   else if (IsServerFlagSet(AF_DB_CONNECTION_LOST))
      rcc = RCC_DB_CONNECTION_LOST;
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   auto kind = static_cast<HistoricalDataType>(request.getFieldAsInt16(VID_HISTORICAL_DATA_TYPE));
   if (!getCollectedDataFromDB(request, &reply, static_cast<DataCollectionTarget &>(*target), dciType, kind))
      sendMessage(reply);
}

void ClientSession::getCollectedData(const OVCPMessage &request)
{
   historyRequest(request, DCO_TYPE_ITEM);
}

void ClientSession::getTableCollectedData(const OVCPMessage &request)
{
   historyRequest(request, DCO_TYPE_TABLE);
}

void ClientSession::clearDCIData(const OVCPMessage &request)
{
   std::shared_ptr<DataCollectionTarget> target =
       DeleteValues(*this, request, L"ClearDCIData", L"Collected data for DCI \"%ls\" [%d] on object \"%ls\" [%d] cleared",
                    [](DCObject &dci) { return dci.deleteAllData(); });
   if (target != nullptr)
      notify(NOTIFY_DCI_DATA_CLEARED, target->getId());
}

void ClientSession::deleteDCIEntry(const OVCPMessage &request)
{
   Timestamp timestamp = Timestamp::fromMilliseconds(request.getFieldAsInt64(VID_TIMESTAMP_MS));
   DeleteValues(*this, request, L"DeleteDCIEntry", L"Collected data entry for DCI \"%ls\" [%d] on object \"%ls\" [%d] was deleted",
                [timestamp](DCObject &dci) { return dci.deleteEntry(timestamp); });
}

void ClientSession::forceDCIPoll(const OVCPMessage &request)
{
   std::shared_ptr<DataCollectionTarget> target;
   uint32_t rcc = FindValuesTarget(*this, request, OBJECT_ACCESS_READ, L"Access denied on forced DCI poll", &target);
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }
   uint32_t dciId = request.getFieldAsUInt32(VID_DCI_ID);
   debugPrintf(4, L"ForceDCIPoll: request for DCI %d at node %d", dciId, target->getId());
   // Looked up for the system, so that an item outside the user's access
   // list is refused as such rather than reported missing.
   std::shared_ptr<DCObject> dci = target->getDCObjectById(dciId, 0, true);
   if (dci == nullptr)
   {
      debugPrintf(4, L"ForceDCIPoll: DCI %d at node %d not found", dciId, target->getId());
      sendResult(request.getId(), RCC_INVALID_DCI_ID);
      return;
   }
   if (!dci->hasAccess(getUserId()))
   {
      writeAuditLog(L"OBJECTS", false, target->getId(), L"Access denied on forced poll for DCI \"%ls\" [%u]", dci->getName().cstr(), dciId);
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   dci->requestForcePoll(getId());
   debugPrintf(4, L"ForceDCIPoll: DCI %d at node %d", dciId, target->getId());
   writeAuditLog(L"OBJECTS", true, target->getId(), L"Forced DCI poll initiated for DCI \"%ls\" [%u]", dci->getName().cstr(), dciId);
   sendResult(request.getId(), RCC_SUCCESS);
}

void ClientSession::recalculateDCIValues(const OVCPMessage &request)
{
   std::shared_ptr<DataCollectionTarget> target;
   uint32_t rcc = FindValuesTarget(*this, request, OBJECT_ACCESS_MODIFY, L"Access denied on recalculating DCI data", &target);
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }
   uint32_t dciId = request.getFieldAsUInt32(VID_DCI_ID);
   debugPrintf(4, L"recalculateDCIValues: request for DCI %d at target %ls [%u]", dciId, target->getName(), target->getId());
   std::shared_ptr<DCObject> dci = target->getDCObjectById(dciId, getUserId(), true);
   if (dci == nullptr)
   {
      debugPrintf(4, L"recalculateDCIValues: DCI [%u] at target %ls [%u] not found", dciId, target->getName(), target->getId());
      sendResult(request.getId(), RCC_INVALID_DCI_ID);
      return;
   }
   if (dci->getType() != DCO_TYPE_ITEM)
   {
      sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   debugPrintf(4, L"recalculateDCIValues: DCI \"%ls\" [%u] at target %ls [%u]", dci->getName().cstr(), dciId, target->getName(),
               target->getId());
   if (StartDCIRecalculation(target, dciId, getUserId()) == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_DCI_ID);
      return;
   }
   writeAuditLog(L"OBJECTS", true, target->getId(), L"Data recalculation for DCI \"%ls\" [%u] on object \"%ls\" [%u] started",
                 dci->getName().cstr(), dciId, target->getName(), target->getId());
   sendResult(request.getId(), RCC_SUCCESS);
}
