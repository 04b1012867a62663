// The last values of data collection items as clients show them: an
// object's last-values view and tooltips, single values on dashboards and
// maps, table cells, and the threshold summaries of containers.
#include "last-value-requests.h"

#include "dc-request-object.h"
#include "delegated-read.h"
#include "request-id-list.h"

#include "ovcore-datacoll-child-targets.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"

#include <ovarray.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <vector>

namespace
{
// A last-values request names at most this many entries.
constexpr uint32_t MAX_LAST_VALUE_ENTRIES = 65536;
// Field identifiers one entry of a last-values request takes.
constexpr uint32_t LAST_VALUE_REQUEST_ENTRY_SIZE = 10;
// Where the threshold summary's first target record starts.
constexpr uint32_t THRESHOLD_SUMMARY_BASE = 0x800000;

// The item of one entry when the user may read it, directly or through the
// entry's context object; null for an entry to skip.
std::shared_ptr<DCObject> FindReadableItem(const OVCPMessage &request, uint32_t base, uint32_t userId)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(base));
   if ((object == nullptr) || !object->isDataCollectionTarget())
      return nullptr;
   uint32_t dciId = request.getFieldAsUInt32(base + 1);
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
   {
      std::shared_ptr<NetObj> context = FindObjectById(request.getFieldAsUInt32(base + 2));
      if (!MayReadThroughDelegate(context.get(), *object, userId, DelegateReference::ITEM, dciId))
         return nullptr;
   }
   return static_cast<DataCollectionTarget &>(*object).getDCObjectById(dciId, userId);
}

// The single value or table of one item of a readable target, written by read.
void SendTargetValue(ClientSession &session, const OVCPMessage &request, uint32_t (DataCollectionTarget::*read)(uint32_t, OVCPMessage *))
{
   std::shared_ptr<NetObj> object;
   uint32_t rcc = FindRequestObject(request, session.getUserId(), OBJECT_ACCESS_READ, IsDataCollectionTarget, &object);
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, (static_cast<DataCollectionTarget &>(*object).*read)(request.getFieldAsUInt32(VID_DCI_ID), &reply));
   session.sendMessage(reply);
}
} // namespace

void HandleGetDataCollectionSummary(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   bool tooltipOnly = request.getFieldAsBoolean(VID_OBJECT_TOOLTIP_ONLY);
   std::shared_ptr<NetObj> map = FindObjectById(request.getFieldAsUInt32(VID_MAP_ID), OBJECT_NETWORKMAP);
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ) &&
       !(tooltipOnly && MayReadThroughDelegate(map.get(), *object, session.getUserId(), DelegateReference::OBJECT, object->getId())))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   if (!IsDataCollectionOwner(*object))
   {
      session.sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   uint32_t rcc = static_cast<DataCollectionOwner &>(*object).getDataCollectionSummary(
       &reply, tooltipOnly, request.getFieldAsBoolean(VID_OVERVIEW_ONLY), request.getFieldAsBoolean(VID_INCLUDE_NOVALUE_OBJECTS),
       session.getUserId());
   reply.setField(VID_RCC, rcc);
   session.sendMessage(reply);
}

void HandleGetReconciliationStatus(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID), OBJECT_NODE);
   if (object == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   if (!static_cast<Node &>(*object).fillReconciliationStatusMessage(&reply))
      reply.setField(VID_RECONCILIATION_STATE, static_cast<int16_t>(0));
   session.sendMessage(reply);
}

void HandleGetLastValuesByDciId(ClientSession &session, const OVCPMessage &request)
{
   uint32_t count = request.getFieldAsUInt32(VID_NUM_ITEMS);
   if (count > MAX_LAST_VALUE_ENTRIES)
   {
      session.sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t written = 0;
   for (uint32_t i = 0; i < count; i++)
   {
      uint32_t base = VID_LIST_BASE + i * LAST_VALUE_REQUEST_ENTRY_SIZE;
      std::shared_ptr<DCObject> item = FindReadableItem(request, base, session.getUserId());
      if (item == nullptr)
         continue;
      wchar_t column[256], instance[256];
      request.getFieldAsString(base + 3, column, 256);
      request.getFieldAsString(base + 4, instance, 256);
      item->fillLastValueSummaryMessage(&reply, VID_LIST_BASE + written * DCObject::LAST_VALUE_RECORD_SIZE, column, instance);
      written++;
   }
   reply.setField(VID_NUM_ITEMS, written);
   reply.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(reply);
}

void HandleGetTooltipLastValues(ClientSession &session, const OVCPMessage &request)
{
   std::vector<uint32_t> ids = ReadIdList(request, VID_OBJECT_LIST);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t fieldId = VID_LIST_BASE;
   for (uint32_t id : ids)
   {
      std::shared_ptr<NetObj> object = FindObjectById(id);
      if ((object != nullptr) && object->isDataCollectionTarget() && object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ))
         static_cast<DataCollectionTarget &>(*object).getTooltipLastValues(&reply, session.getUserId(), &fieldId);
   }
   reply.setField(VID_NUM_ITEMS, (fieldId - VID_LIST_BASE) / DCObject::LAST_VALUE_RECORD_SIZE);
   reply.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(reply);
}

void HandleGetTableLastValue(ClientSession &session, const OVCPMessage &request)
{
   SendTargetValue(session, request, &DataCollectionTarget::getTableLastValue);
}

void HandleGetLastValue(ClientSession &session, const OVCPMessage &request)
{
   SendTargetValue(session, request, &DataCollectionTarget::getDciLastValue);
}

void HandleGetThresholdSummary(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   uint32_t rcc = FindRequestObject(
       request, session.getUserId(), OBJECT_ACCESS_READ, [](const NetObj &o) { return o.showThresholdSummary(); }, &object);
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   SharedObjectArray<DataCollectionTarget> targets;
   AddChildDCTargetsToList(*object, &targets, session.getUserId());
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t fieldId = THRESHOLD_SUMMARY_BASE;
   for (int i = 0; i < targets.size(); i++)
   {
      DataCollectionTarget *target = targets.get(i);
      if (target->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ))
         fieldId = target->getThresholdSummary(&reply, fieldId, session.getUserId());
   }
   session.sendMessage(reply);
}
