// Details a client reads of a node or interface beside the object itself:
// the OSPF areas and neighbors, the SM-CLP property names to pick metrics
// from, and the data collection items that show an interface's traffic.
#include "node-detail-requests.h"

#include "readable-object.h"

#include "ovcore-classes-chassis.h"
#include "ovcore-classes-interface.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovstrlist.h>
#include <ovstrset.h>

#include <memory>

namespace
{
constexpr uint32_t TRAFFIC_UNIT_NAME_BASE = 0x10000000;

// Slots of the traffic items in VID_TRAFFIC_DCI_IDS.
enum TrafficSlot
{
   INBOUND_TRAFFIC,
   OUTBOUND_TRAFFIC,
   INBOUND_UTILIZATION,
   OUTBOUND_UTILIZATION,
   TRAFFIC_SLOT_COUNT
};

struct TrafficTag
{
   const wchar_t *tag;
   TrafficSlot slot;
   // Bits are what a client graphs best, so only they end the search.
   bool preferred;
};

constexpr TrafficTag TRAFFIC_TAGS[] = {
    {L"iface.inbound.bits", INBOUND_TRAFFIC, true},     {L"iface.inbound.bytes", INBOUND_TRAFFIC, false},
    {L"iface.outbound.bits", OUTBOUND_TRAFFIC, true},   {L"iface.outbound.bytes", OUTBOUND_TRAFFIC, false},
    {L"iface.inbound.util", INBOUND_UTILIZATION, true}, {L"iface.outbound.util", OUTBOUND_UTILIZATION, true},
};

struct TrafficItems
{
   uint32_t ids[TRAFFIC_SLOT_COUNT] = {};
   SharedString units[TRAFFIC_SLOT_COUNT];
   bool final[TRAFFIC_SLOT_COUNT] = {};

   // True once every slot holds a preferred item.
   bool take(DCObject &item)
   {
      for (const TrafficTag &t : TRAFFIC_TAGS)
      {
         if (!item.getSystemTag().equals(t.tag))
            continue;
         if (final[t.slot] && !t.preferred)
            break;
         ids[t.slot] = item.getId();
         units[t.slot] = static_cast<DCItem &>(item).getUnitName();
         final[t.slot] = t.preferred;
         break;
      }
      for (bool done : final)
         if (!done)
            return false;
      return true;
   }
};

StringSet SmclpPropertiesOfAllNodes()
{
   StringSet properties;
   std::unique_ptr<SharedObjectArray<NetObj>> nodes = g_idxNodeById.getObjects();
   for (int i = 0; i < nodes->size(); i++)
      static_cast<Node *>(nodes->get(i))->getSmclpMetrics(&properties);
   return properties;
}

// False for a class that has no SM-CLP properties.
bool CollectSmclpProperties(const NetObj &object, StringSet *properties)
{
   switch (object.getObjectClass())
   {
   case OBJECT_NODE:
      static_cast<const Node &>(object).getSmclpMetrics(properties);
      return true;
   case OBJECT_TEMPLATE:
   case OBJECT_CLUSTER:
      *properties = SmclpPropertiesOfAllNodes();
      return true;
   case OBJECT_CHASSIS:
   {
      uint32_t controllerId = static_cast<const Chassis &>(object).getControllerId();
      std::shared_ptr<NetObj> controller = (controllerId != 0) ? FindObjectById(controllerId, OBJECT_NODE) : nullptr;
      if (controller != nullptr)
         static_cast<Node &>(*controller).getSmclpMetrics(properties);
      return true;
   }
   default:
      return false;
   }
}
} // namespace

void HandleGetOspfData(ClientSession &session, const OVCPMessage &request)
{
   uint32_t rcc;
   auto node = std::static_pointer_cast<Node>(FindObjectForAccess(session, request.getFieldAsUInt32(VID_NODE_ID), OBJECT_NODE,
                                                                  OBJECT_ACCESS_READ, &rcc, L"Access denied on reading OSPF information"));
   if ((node != nullptr) && !(node->getCapabilities() & NC_IS_OSPF))
      rcc = RCC_INCOMPATIBLE_OPERATION;
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   if (rcc == RCC_SUCCESS)
      node->writeOSPFDataToMessage(&response);
   response.setField(VID_RCC, rcc);
   session.sendMessage(response);
}

void HandleGetSmclpProperties(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   StringSet properties;
   if (!CollectSmclpProperties(*object, &properties))
   {
      session.sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   StringList names;
   for (const wchar_t *name : properties)
      names.add(name);
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_SMCLP_PROPERTIES, names);
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void HandleGetInterfaceTrafficDcis(ClientSession &session, const OVCPMessage &request)
{
   uint32_t rcc;
   auto iface = std::static_pointer_cast<Interface>(
       FindObjectForAccess(session, request.getFieldAsUInt32(VID_INTERFACE_ID), OBJECT_INTERFACE, OBJECT_ACCESS_READ, &rcc));
   if (iface == nullptr)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   std::shared_ptr<Node> node = iface->getParentNode();
   if (node == nullptr)
   {
      session.debugPrintf(5, L"ClientSession::getInterfaceTrafficDcis: cannot find parent node for interface \"%ls\" [%u]",
                          iface->getName(), iface->getId());
      session.sendResult(request.getId(), RCC_INVALID_REQUEST);
      return;
   }
   if (!node->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ) &&
       !node->checkAccessRights(session.getUserId(), OBJECT_ACCESS_DELEGATED_READ))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   TrafficItems items;
   uint32_t ifaceId = iface->getId();
   node->getDCObjectByFilter([&items, ifaceId](DCObject *item)
                             { return (item->getType() == DCO_TYPE_ITEM) && (item->getRelatedObject() == ifaceId) && items.take(*item); },
                             session.getUserId());
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setFieldFromInt32Array(VID_TRAFFIC_DCI_IDS, TRAFFIC_SLOT_COUNT, items.ids);
   for (int slot = 0; slot < TRAFFIC_SLOT_COUNT; slot++)
      response.setField(TRAFFIC_UNIT_NAME_BASE + slot, items.units[slot].cstr());
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}
