#include "ovcore-nodes-newnode.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup-address.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovtext.h>

static InetAddress WithoutMask(const InetAddress &address)
{
   InetAddress host = address;
   host.setMaskBits(0);
   return host;
}

NewNodeData::NewNodeData(const InetAddress &address) : ipAddr(WithoutMask(address)) {}

NewNodeData::NewNodeData(json_t *request, const InetAddress &address) : NewNodeData(address)
{
   zoneUIN = static_cast<int32_t>(json_object_get_integer_or(request, "zoneUIN", 0));
   creationFlags = static_cast<uint32_t>(json_object_get_integer_or(request, "creationFlags", 0));
   wcslcpy(name, json_object_get_text(request, "name"), NObject::NAME_SIZE);
}

static void SetResult(uint32_t *rcc, uint32_t code)
{
   if (rcc != nullptr)
      *rcc = code;
}

static bool IsAddressKnown(const NewNodeData &data)
{
   return (FindNodeByIP(data.zoneUIN, data.ipAddr) != nullptr) || (FindSubnetByIP(data.zoneUIN, data.ipAddr) != nullptr);
}

// What the node's first configuration poll would find: the subnet of its
// primary address, if the zone has one.
static void BindToSubnet(const std::shared_ptr<Node> &node, const NewNodeData &data)
{
   // The record keeps no mask; the search wants the host address.
   InetAddress host = data.ipAddr;
   host.setMaskBits(host.getMaxMaskBits());
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(data.zoneUIN, host);
   if ((subnet == nullptr) || !NetObj::linkObjects(subnet, node))
      return;
   subnet->calculateCompoundStatus(true);
}

std::shared_ptr<Node> PollNewNode(NewNodeData *data, uint32_t *rcc)
{
   String addressText = data->ipAddr.toString();
   ovlog_debug_tag(L"obj.poll.node", 4, L"PollNode(%ls/%d) zone %d", addressText.cstr(), data->ipAddr.getMaskBits(), data->zoneUIN);
   if (!(data->creationFlags & NEW_NODE_NO_DUPLICATE_CHECK) && IsAddressKnown(*data))
   {
      ovlog_debug_tag(L"obj.poll.node", 4, L"PollNode: Node %ls already exist in database", addressText.cstr());
      SetResult(rcc, RCC_ADDRESS_IN_USE);
      return nullptr;
   }
   uint32_t flags = (data->creationFlags & NEW_NODE_SNMP_SETTINGS_LOCKED) ? NF_SNMP_SETTINGS_LOCKED : 0;
   auto node = std::make_shared<Node>(data, flags);
   NetObjInsert(node, true, false);
   if (data->cluster != nullptr)
      data->cluster->applyToTarget(node);
   BindToSubnet(node, *data);
   node->publish();
   SetResult(rcc, RCC_SUCCESS);
   return node;
}
