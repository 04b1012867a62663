// Where a device is plugged in, asked by object, by IP address or by MAC
// address, and which nodes carry a host name. The connection point itself
// comes from the layer-2 topology; these handlers pick the address to look
// for and the local end, and lay out the answer.
#include "address-search-requests.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-nodes-mac-search.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-nodes-identity-lookups.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"
#include "ovcore-nodes-connection-point.h"
#include "ovcore-topology-mac-search.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <vector>

namespace
{
// What the searches found: the far end (the connection point) and the near end.
struct ConnectionAnswer
{
   std::shared_ptr<NetObj> connectionPoint;
   int type = CP_TYPE_UNKNOWN;
   uint32_t localNodeId = 0;
   uint32_t localInterfaceId = 0;
   MacAddress mac = MacAddress(6);
};

bool HasNonZeroByte(const MacAddress &mac)
{
   for (size_t i = 0; i < mac.length(); i++)
      if (mac.value()[i] != 0)
         return true;
   return false;
}

// The connection point fields, when the point is an interface whose node
// exists; false otherwise.
bool SetConnectionFields(OVCPMessage *reply, const ConnectionAnswer &answer, Interface **pointInterface)
{
   if ((answer.connectionPoint == nullptr) || (answer.connectionPoint->getObjectClass() != OBJECT_INTERFACE))
      return false;
   auto iface = static_cast<Interface *>(answer.connectionPoint.get());
   if (FindObjectById(iface->getParentNodeId(), OBJECT_NODE) == nullptr)
      return false;
   reply->setField(VID_OBJECT_ID, iface->getParentNodeId());
   reply->setField(VID_INTERFACE_ID, iface->getId());
   reply->setField(VID_IF_INDEX, iface->getIfIndex());
   reply->setField(VID_LOCAL_NODE_ID, answer.localNodeId);
   reply->setField(VID_LOCAL_INTERFACE_ID, answer.localInterfaceId);
   reply->setField(VID_MAC_ADDR, answer.mac.value(), 6);
   reply->setField(VID_CONNECTION_TYPE, static_cast<int16_t>(answer.type));
   *pointInterface = iface;
   return true;
}

// A known interface whose connection point was not found.
void SetUnconnectedInterface(OVCPMessage *reply, const Interface &iface, const InetAddress &address)
{
   reply->setField(VID_CONNECTION_TYPE, static_cast<int16_t>(CP_TYPE_UNKNOWN));
   reply->setField(VID_IP_ADDRESS, address);
   reply->setField(VID_LOCAL_NODE_ID, iface.getParentNodeId());
   reply->setField(VID_LOCAL_INTERFACE_ID, iface.getId());
}
} // namespace

void HandleFindNodeConnection(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if ((object == nullptr) || object->isDeleted())
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   session.debugPrintf(5, L"findNodeConnection: objectId=%d class=%d name=\"%ls\"", object->getId(), object->getObjectClass(),
                       object->getName());

   ConnectionAnswer answer;
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   switch (object->getObjectClass())
   {
      case OBJECT_NODE:
      {
         uint8_t localMac[6] = {};
         answer.connectionPoint = static_cast<Node &>(*object).findConnectionPoint(&answer.localInterfaceId, localMac, &answer.type);
         answer.localNodeId = object->getId();
         answer.mac = MacAddress(localMac, 6);
         break;
      }
      case OBJECT_INTERFACE:
      {
         auto &iface = static_cast<Interface &>(*object);
         answer.localNodeId = iface.getParentNodeId();
         answer.localInterfaceId = iface.getId();
         answer.mac = iface.getMacAddress();
         answer.connectionPoint = FindInterfaceConnectionPoint(answer.mac, &answer.type);
         break;
      }
      case OBJECT_ACCESSPOINT:
         answer.mac = static_cast<AccessPoint &>(*object).getMacAddress();
         answer.connectionPoint = FindInterfaceConnectionPoint(answer.mac, &answer.type);
         break;
      default:
         session.sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
         return;
   }

   reply.setField(VID_RCC, RCC_SUCCESS);
   if (answer.connectionPoint != nullptr)
   {
      session.debugPrintf(5, L"findNodeConnection: cp=%ls [%u] type=%d", answer.connectionPoint->getName(), answer.connectionPoint->getId(),
                          answer.type);
      Interface *pointInterface = nullptr;
      if (SetConnectionFields(&reply, answer, &pointInterface))
      {
         session.debugPrintf(5, L"findNodeConnection: nodeId=%u ifId=%u ifName=%ls ifIndex=%u", pointInterface->getParentNodeId(),
                             pointInterface->getId(), pointInterface->getName(), pointInterface->getIfIndex());
      }
      else
      {
         session.debugPrintf(5, L"findNodeConnection: cp=(null)");
         reply.setField(VID_RCC, RCC_INTERNAL_ERROR);
      }
   }
   session.sendMessage(reply);
}

void HandleFindIpAddress(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_NETWORK_SEARCH))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   int32_t zoneUIN = request.getFieldAsInt32(VID_ZONE_UIN);
   InetAddress address = request.getFieldAsInetAddress(VID_IP_ADDRESS);
   wchar_t addressText[64];
   address.toString(addressText);

   MacAddress mac(6);
   std::shared_ptr<Interface> iface = FindInterfaceByIP(zoneUIN, address);
   if ((iface != nullptr) && HasNonZeroByte(iface->getMacAddress()))
   {
      mac = iface->getMacAddress();
      session.debugPrintf(5, L"HandleFindIpAddress(session, %ls): endpoint iface=%ls", addressText, iface->getName());
   }
   else
   {
      session.debugPrintf(5, L"HandleFindIpAddress(session, %ls): interface not found, looking in ARP cache", addressText);
      std::shared_ptr<Subnet> subnet = FindSubnetForNode(zoneUIN, address);
      if (subnet != nullptr)
      {
         session.debugPrintf(5, L"HandleFindIpAddress(session, %ls): found subnet %ls", addressText, subnet->getName());
         mac = subnet->findMacAddress(address);
      }
      else
      {
         session.debugPrintf(5, L"HandleFindIpAddress(session, %ls): subnet not found", addressText);
      }
   }

   if (!mac.isValid() || !HasNonZeroByte(mac))
   {
      if (iface != nullptr)
         SetUnconnectedInterface(&reply, *iface, address);
      session.sendMessage(reply);
      return;
   }

   ConnectionAnswer answer;
   answer.mac = mac;
   answer.connectionPoint = FindInterfaceConnectionPoint(mac, &answer.type);
   if (answer.connectionPoint != nullptr)
   {
      std::shared_ptr<Interface> local = (iface != nullptr) ? iface : FindInterfaceByMAC(mac);
      if (local != nullptr)
      {
         answer.localNodeId = local->getParentNodeId();
         answer.localInterfaceId = local->getId();
      }
      Interface *pointInterface = nullptr;
      if (SetConnectionFields(&reply, answer, &pointInterface))
      {
         reply.setField(VID_IP_ADDRESS, address);
         session.debugPrintf(5, L"HandleFindIpAddress(session, %ls): nodeId=%u ifId=%u ifName=%ls ifIndex=%u", addressText,
                             pointInterface->getParentNodeId(), pointInterface->getId(), pointInterface->getName(),
                             pointInterface->getIfIndex());
      }
   }
   else if (iface != nullptr)
   {
      SetUnconnectedInterface(&reply, *iface, address);
      reply.setField(VID_MAC_ADDR, mac.value(), mac.length());
   }
   session.sendMessage(reply);
}

void HandleFindMacAddress(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_NETWORK_SEARCH))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint8_t pattern[6];
   size_t length = request.getFieldAsBinary(VID_MAC_ADDR, pattern, sizeof(pattern));
   std::vector<MacAddressInfo> results;
   FindMacAddresses(pattern, length, &results, request.getFieldAsInt32(VID_MAX_RECORDS));

   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   reply.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(results.size()));
   uint32_t fieldId = VID_LIST_BASE;
   for (const MacAddressInfo &info : results)
   {
      info.fillMessage(&reply, fieldId);
      fieldId += 10;
   }
   session.sendMessage(reply);
}

void HandleFindHostname(ClientSession &session, const OVCPMessage &request)
{
   wchar_t hostname[256];
   request.getFieldAsString(VID_HOSTNAME, hostname, 256);
   std::unique_ptr<SharedObjectArray<Node>> nodes = FindNodesByHostname(request.getFieldAsInt32(VID_ZONE_UIN), hostname);

   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   uint32_t count = 0;
   for (int i = 0; i < nodes->size(); i++)
   {
      Node *node = nodes->get(i);
      if (node->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ))
         reply.setField(VID_LIST_BASE + count++, node->getId());
   }
   reply.setField(VID_NUM_ELEMENTS, count);
   session.sendMessage(reply);
}
