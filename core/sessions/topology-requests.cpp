// The ad-hoc topology maps a client asks for around one object: layer 2,
// IP, OSPF and the internal communication of a data collection target.
#include "topology-requests.h"

#include "ovcore-nodes-ospf.h"
#include "readable-object.h"

#include "ovcore-datacoll-target.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-classes.h"
#include "ovcore-sessions.h"
#include "ovcore-topology-ip.h"
#include "ovcore-topology-map-objects.h"
#include "ovcore-topology-ospf.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

namespace
{
using TopologyBuilder = std::shared_ptr<NetworkMapObjectList> (*)(const std::shared_ptr<NetObj> &object, const OVCPMessage &request,
                                                                  uint32_t *rcc);

// The readable object's map as the builder makes it; a builder that makes
// none leaves its result code in the reply.
void SendTopology(ClientSession &session, const OVCPMessage &request, TopologyBuilder build)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   if (std::shared_ptr<NetObj> object = FindReadableObject(session, request, &response, {}))
   {
      uint32_t rcc = RCC_SUCCESS;
      std::shared_ptr<NetworkMapObjectList> topology = build(object, request, &rcc);
      if (topology != nullptr)
         topology->createMessage(&response);
      response.setField(VID_RCC, rcc);
   }
   session.sendMessage(response);
}

std::shared_ptr<Node> AsNode(const std::shared_ptr<NetObj> &object, uint32_t *rcc)
{
   if (object->getObjectClass() == OBJECT_NODE)
      return std::static_pointer_cast<Node>(object);
   *rcc = RCC_INCOMPATIBLE_OPERATION;
   return nullptr;
}

std::shared_ptr<NetworkMapObjectList> L2Topology(const std::shared_ptr<NetObj> &object, const OVCPMessage &request, uint32_t *rcc)
{
   std::shared_ptr<Node> node = AsNode(object, rcc);
   if (node == nullptr)
      return nullptr;
   return node->getAndUpdateL2Topology(rcc, request.getFieldAsInt32(VID_DISCOVERY_RADIUS), request.getFieldAsBoolean(VID_USE_L1_TOPOLOGY));
}

std::shared_ptr<NetworkMapObjectList> IPTopology(const std::shared_ptr<NetObj> &object, const OVCPMessage &request, uint32_t *rcc)
{
   std::shared_ptr<Node> node = AsNode(object, rcc);
   return (node != nullptr) ? BuildIPTopology(node, nullptr, request.getFieldAsInt32(VID_DISCOVERY_RADIUS), true) : nullptr;
}

// Always at the server's default radius.
std::shared_ptr<NetworkMapObjectList> OSPFTopology(const std::shared_ptr<NetObj> &object, const OVCPMessage &, uint32_t *rcc)
{
   std::shared_ptr<Node> node = AsNode(object, rcc);
   if (node == nullptr)
      return nullptr;
   std::shared_ptr<NetworkMapObjectList> topology = BuildOSPFTopology(node, nullptr, -1);
   if (topology == nullptr)
      *rcc = RCC_INTERNAL_ERROR;
   return topology;
}

std::shared_ptr<NetworkMapObjectList> InternalCommunicationTopology(const std::shared_ptr<NetObj> &object, const OVCPMessage &,
                                                                    uint32_t *rcc)
{
   std::shared_ptr<NetworkMapObjectList> topology =
       object->isDataCollectionTarget() ? static_cast<DataCollectionTarget &>(*object).buildInternalCommunicationTopology() : nullptr;
   if (topology == nullptr)
      *rcc = RCC_INCOMPATIBLE_OPERATION;
   return topology;
}
} // namespace

void HandleQueryL2Topology(ClientSession &session, const OVCPMessage &request)
{
   SendTopology(session, request, L2Topology);
}

void HandleQueryIPTopology(ClientSession &session, const OVCPMessage &request)
{
   SendTopology(session, request, IPTopology);
}

void HandleQueryOSPFTopology(ClientSession &session, const OVCPMessage &request)
{
   SendTopology(session, request, OSPFTopology);
}

void HandleQueryInternalCommunicationTopology(ClientSession &session, const OVCPMessage &request)
{
   SendTopology(session, request, InternalCommunicationTopology);
}
