// An agent that connects to the client port registers itself: a known node
// gets a full configuration poll soon, an unknown address is queued for
// new-node processing. Registration is off unless the server allows it.
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-sessions.h"
#include "ovcore-topology-discovery-queue.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

void ClientSession::registerAgent(const OVCPMessage &request)
{
   if (!ConfigReadBoolean(L"Agent.EnableRegistration", false))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   int32_t zoneUIN = request.getFieldAsInt32(VID_ZONE_UIN);
   std::shared_ptr<Node> node = FindNodeByIP(zoneUIN, getClientAddress());
   if (node != nullptr)
   {
      node->setRuntimeFlags(NDF_RECHECK_CAPABILITIES);
      node->forceConfigurationPoll();
   }
   else
   {
      auto record = new DiscoveredAddress(getClientAddress(), zoneUIN, 0, DA_SRC_AGENT_REGISTRATION);
      record->ignoreFilter = true;
      EnqueueDiscoveredAddress(record);
   }
   sendResult(request.getId(), RCC_SUCCESS);
}
