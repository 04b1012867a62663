// The small questions clients ask about items: their names, thresholds, the
// events they may raise and the items of an object's performance tab.
#include "dci-information-requests.h"

#include "dc-request-object.h"
#include "delegated-read.h"
#include "request-id-list.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovhash.h>
#include <ovrcc.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Reading an item's thresholds: its configuration directly, or as delegated
// read through the context object that shows the item.
bool MayReadThresholds(const NetObj &target, const OVCPMessage &request, uint32_t userId)
{
   if (target.checkAccessRights(userId, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG))
      return true;
   std::shared_ptr<NetObj> context = FindObjectById(request.getFieldAsUInt32(VID_DELEGATE_OBJECT_ID));
   return MayReadThroughDelegate(context.get(), target, userId, DelegateReference::ITEM, request.getFieldAsUInt32(VID_DCI_ID),
                                 OBJECT_ACCESS_READ_DC_CONFIG);
}
} // namespace

void HandleResolveDCINames(ClientSession &session, const OVCPMessage &request)
{
   std::vector<uint32_t> objectIds = ReadIdList(request, VID_NODE_LIST);
   std::vector<uint32_t> dciIds = ReadIdList(request, VID_DCI_LIST);
   size_t pairs = std::min(objectIds.size(), dciIds.size());

   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t rcc = (pairs > 0) ? RCC_SUCCESS : RCC_INVALID_ARGUMENT;
   uint32_t resolved = 0;
   uint32_t fieldId = VID_LIST_BASE_4;
   for (size_t i = 0; (i < pairs) && (rcc == RCC_SUCCESS); i++)
   {
      wchar_t name[1024], description[256], userTag[64];
      rcc = session.resolveDCIName(objectIds[i], dciIds[i], name, description, userTag);
      if (rcc != RCC_SUCCESS)
         break;
      reply.setField(fieldId++, dciIds[i]);
      reply.setField(fieldId++, name);
      reply.setField(fieldId++, description);
      reply.setField(fieldId++, userTag);
      resolved++;
   }
   reply.setField(VID_NUM_ITEMS, resolved);
   reply.setField(VID_RCC, rcc);
   session.sendMessage(reply);
}

void HandleSendDCIThresholds(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!MayReadThresholds(*object, request, session.getUserId()))
   {
      session.writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on reading data collection configuration for object %ls",
                            object->getName());
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   if (!object->isDataCollectionTarget())
   {
      session.sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   std::shared_ptr<DCObject> item =
       static_cast<DataCollectionTarget &>(*object).getDCObjectById(request.getFieldAsUInt32(VID_DCI_ID), session.getUserId());
   if ((item == nullptr) || (item->getType() != DCO_TYPE_ITEM))
   {
      session.sendResult(request.getId(), RCC_INVALID_DCI_ID);
      return;
   }
   if (!item->hasAccess(session.getUserId()))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   static_cast<DCItem &>(*item).fillMessageWithThresholds(&reply);
   reply.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(reply);
}

void HandleGetRelatedEventList(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   uint32_t rcc = FindRequestObject(request, session.getUserId(), OBJECT_ACCESS_READ, IsDataCollectionOwner, &object);
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   std::unique_ptr<HashSet<uint32_t>> events(static_cast<DataCollectionOwner &>(*object).getRelatedEventsList());
   std::vector<uint32_t> codes;
   for (uint32_t code : *events)
      codes.push_back(code);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_NUM_EVENTS, static_cast<uint32_t>(codes.size()));
   reply.setFieldFromInt32Array(VID_EVENT_LIST, codes.size(), codes.data());
   reply.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(reply);
}

void HandleGetPerfTabDCIList(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   uint32_t rcc = FindRequestObject(request, session.getUserId(), OBJECT_ACCESS_READ, IsDataCollectionTarget, &object);
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   static_cast<DataCollectionTarget &>(*object).getPerfTabDCIList(&reply, session.getUserId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(reply);
}
