// Clients' creation of nodes, interfaces and network services, from a
// client message and from a JSON request: where a new node goes, the node
// procedure that builds it, the interface its node makes, and the status
// metric a new network service may leave on its node.
#include "object-creation.h"

#include "ovcore-classes-cluster.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-config-tools-resolver.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-nodes-networkservice.h"
#include "ovcore-nodes-newnode.h"
#include "ovcore-nodes-node-creation.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-create-readings.h"
#include "ovcore-objects-create-steps.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-memory.h"
#include "ovcore-objects-usable-address.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovmacaddr.h>
#include <ovrcc.h>
#include <ovsrvndd.h>
#include <ovtext.h>

#include <jansson.h>

#include <cstring>
#include <cwchar>

void PlaceNewNode(NewObjectRequest *r, bool byHostName)
{
   if (byHostName)
      r->nodeAddress = ResolveHostName(r->zoneUIN, r->nodeHostName, 0);
   else
      r->nodeHostName = r->nodeAddress.toString();
   if ((r->parent == nullptr) && IsUsableUnicastAddress(r->nodeAddress))
   {
      r->parent = FindSubnetForNode(r->zoneUIN, r->nodeAddress);
      r->parentChosenAutomatically = true;
   }
}

std::shared_ptr<NetObj> CreateNewNode(const NewObjectRequest &r, NewNodeData *data, uint32_t *rcc)
{
   if ((r.parent != nullptr) && (r.parent->getObjectClass() == OBJECT_CLUSTER))
      data->cluster = std::static_pointer_cast<Cluster>(r.parent);
   *rcc = RCC_SUCCESS;
   std::shared_ptr<Node> node = PollNewNode(data, rcc);
   if (node == nullptr)
   {
      if (*rcc == RCC_SUCCESS)
         *rcc = RCC_INVALID_OBJECT_CLASS;
      return nullptr;
   }
   node->setPrimaryHostName(r.nodeHostName);
   return node;
}

std::shared_ptr<NetObj> CreateNodeFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *, uint32_t *rcc)
{
   NewNodeData data(request, r.nodeAddress);
   return CreateNewNode(r, &data, rcc);
}

std::shared_ptr<NetObj> CreateNodeFromJson(NewObjectRequest *r, json_t *request, json_t **, uint32_t *rcc)
{
   NewNodeData data(request, r->nodeAddress);
   return CreateNewNode(*r, &data, rcc);
}

void ReadNewNodeAddress(NewObjectRequest *r, json_t *request)
{
   bool byHostName = json_object_get(request, "primaryName") != nullptr;
   if (byHostName)
      r->nodeHostName = ReadTextMember(request, "primaryName", 255);
   else
      r->nodeAddress = ReadAddressMember(request, "ipAddress");
   PlaceNewNode(r, byHostName);
}

bool NodeHasComponent(const NetObj &node, const wchar_t *serial)
{
   return static_cast<const Node &>(node).getComponentIdentification(serial, nullptr, nullptr);
}

std::shared_ptr<NetObj> CreateInterfaceFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *, uint32_t *rcc)
{
   auto node = std::dynamic_pointer_cast<Node>(r.parent);
   if (node == nullptr)
      return nullptr;
   InterfaceInfo info(request.getFieldAsUInt32(VID_IF_INDEX));
   wcslcpy(info.name, r.name, sizeof(info.name) / sizeof(wchar_t));
   InetAddress address = request.getFieldAsInetAddress(VID_IP_ADDRESS);
   if (address.isValid())
      info.ipAddrList.add(address);
   info.type = request.getFieldAsUInt32(VID_IF_TYPE);
   request.getFieldAsBinary(VID_MAC_ADDR, info.macAddr, sizeof(info.macAddr));
   info.location.chassis = request.getFieldAsUInt32(VID_PHY_CHASSIS);
   info.location.module = request.getFieldAsUInt32(VID_PHY_MODULE);
   info.location.pic = request.getFieldAsUInt32(VID_PHY_PIC);
   info.location.port = request.getFieldAsUInt32(VID_PHY_PORT);
   info.isPhysicalPort = request.getFieldAsBoolean(VID_IF_PHYSICAL);
   return node->createNewInterface(&info, true, false);
}

std::shared_ptr<NetObj> CreateInterfaceFromJson(NewObjectRequest *r, json_t *request, json_t **, uint32_t *rcc)
{
   auto node = std::dynamic_pointer_cast<Node>(r->parent);
   if (node == nullptr)
      return nullptr;
   InterfaceInfo info(static_cast<uint32_t>(ReadIntegerMember(request, "ifIndex")));
   wcslcpy(info.name, r->name, sizeof(info.name) / sizeof(wchar_t));
   InetAddress address = ReadAddressMember(request, "ipAddress");
   if (IsUsableUnicastAddress(address))
      info.ipAddrList.add(address);
   info.type = static_cast<uint32_t>(ReadIntegerMember(request, "ifType", 1));
   MacAddress macAddress = MacAddress::parse(ReadTextMember(request, "macAddress").cstr());
   if (macAddress.length() == sizeof(info.macAddr))
      memcpy(info.macAddr, macAddress.value(), sizeof(info.macAddr));
   info.location.chassis = static_cast<uint32_t>(ReadIntegerMember(request, "chassis"));
   info.location.module = static_cast<uint32_t>(ReadIntegerMember(request, "module"));
   info.location.pic = static_cast<uint32_t>(ReadIntegerMember(request, "pic"));
   info.location.port = static_cast<uint32_t>(ReadIntegerMember(request, "port"));
   info.isPhysicalPort = ReadBooleanMember(request, "physicalPort");
   return node->createNewInterface(&info, true, false);
}

std::shared_ptr<NetObj> CreateNetworkServiceFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *, uint32_t *rcc)
{
   return InsertNewNamedObject(
       MakeObject<NetworkService>(request.getFieldAsInt16(VID_SERVICE_TYPE), request.getFieldAsUInt16(VID_IP_PROTO),
                                  request.getFieldAsUInt16(VID_IP_PORT), ReadTextField(request, VID_SERVICE_REQUEST),
                                  ReadTextField(request, VID_SERVICE_RESPONSE), std::dynamic_pointer_cast<Node>(r.parent), 0),
       r.name, rcc);
}

std::shared_ptr<NetObj> CreateNetworkServiceFromJson(NewObjectRequest *r, json_t *request, json_t **, uint32_t *rcc)
{
   return InsertNewNamedObject(MakeObject<NetworkService>(ReadIntegerMember(request, "serviceType"),
                                                          static_cast<uint16_t>(ReadIntegerMember(request, "ipProtocol", 6)),
                                                          static_cast<uint16_t>(ReadIntegerMember(request, "ipPort", 80)),
                                                          ReadTextMember(request, "request"), ReadTextMember(request, "response"),
                                                          std::dynamic_pointer_cast<Node>(r->parent), 0),
                               r->name, rcc);
}

void RecordNewNetworkService(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object, bool createStatusDci, uint32_t)
{
   if (!createStatusDci || (r.parent->getObjectClass() != OBJECT_NODE))
      return;
   auto node = std::static_pointer_cast<Node>(r.parent);
   wchar_t metricName[64], description[256];
   swprintf(metricName, 64, L"ChildStatus(%u)", object->getId());
   swprintf(description, 256, L"Status of network service %ls", object->getName());
   auto item = new DCItem(CreateUniqueId(IDG_ITEM), metricName, 0, 0, 0, nullptr, 0, nullptr, node, description, nullptr);
   if (!node->addDCObject(item, false, true))
      delete item;
}
