// The client's move of a node or a cluster into another zone. A node may
// not take its address into a zone where that address is already known,
// nor into one the user may not read.
#include "zone-change-request.h"

#include "ovcore-classes-cluster.h"
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"
#include "named-object-references.h"
#include "stored-object-change.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <memory>

namespace
{
// A node that is exempt from duplicate detection carries its address
// anywhere.
bool AddressConflictsInZone(const Node &node, int32_t zoneUIN)
{
   if ((node.getFlags() & NF_EXTERNAL_GATEWAY) != 0)
      return false;
   InetAddress address = node.getPrimaryIpAddress();
   return (FindNodeByIP(zoneUIN, address) != nullptr) || (FindSubnetByIP(zoneUIN, address) != nullptr);
}

// The move leaves the node's subnets, which are stored with it.
uint32_t MoveNode(const std::shared_ptr<NetObj> &object, int32_t zoneUIN)
{
   auto &node = static_cast<Node &>(*object);
   if (AddressConflictsInZone(node, zoneUIN))
      return RCC_ZONE_CONFLICT;
   if (node.getCluster() != nullptr)
      return RCC_NODE_IN_CLUSTER;
   std::unique_ptr<SharedObjectArray<NetObj>> formerParents(node.getParents(-1));
   node.changeZone(zoneUIN);
   uint32_t rcc = StoredChangeResult(object);
   for (int i = 0; (rcc == RCC_SUCCESS) && (i < formerParents->size()); i++)
      rcc = StoredChangeResult(formerParents->getShared(i));
   return rcc;
}

// The zone's proxies poll what moves in, so a new zone needs read access.
uint32_t CheckMove(ClientSession &session, const NetObj &object, int32_t zoneUIN)
{
   if (!object.checkAccessRights(session.getUserId(), OBJECT_ACCESS_MODIFY))
      return RCC_ACCESS_DENIED;
   if ((object.getObjectClass() != OBJECT_NODE) && (object.getObjectClass() != OBJECT_CLUSTER))
      return RCC_INCOMPATIBLE_OPERATION;
   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   if (zone == nullptr)
      return RCC_INVALID_ZONE_ID;
   return (zoneUIN != object.getZoneUIN()) ? RefuseUnusableNamedObject(session, object.getId(), zone->getId(), RIGHTS_TO_SHOW) : RCC_SUCCESS;
}

void MoveCluster(const std::shared_ptr<NetObj> &object, int32_t zoneUIN, OVCPMessage *response)
{
   static_cast<Cluster &>(*object).changeZone(zoneUIN);
   // Success is answered without a code, which clients read as success.
   uint32_t rcc = StoredChangeResult(object);
   if (rcc != RCC_SUCCESS)
      response->setField(VID_RCC, rcc);
}
} // namespace

void HandleChangeObjectZone(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   int32_t zoneUIN = request.getFieldAsInt32(VID_ZONE_UIN);
   uint32_t rcc = (object != nullptr) ? CheckMove(session, *object, zoneUIN) : RCC_INVALID_OBJECT_ID;
   if (rcc != RCC_SUCCESS)
      response.setField(VID_RCC, rcc);
   else if (object->getObjectClass() == OBJECT_CLUSTER)
      MoveCluster(object, zoneUIN, &response);
   else
      response.setField(VID_RCC, MoveNode(object, zoneUIN));
   session.sendMessage(response);
}
