// A poll the client asked for, run now on the request's thread with its
// lines sent to the client as they come.
#include "ovcore-nodes-node.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

namespace
{
// The poll types a client names in VID_POLL_TYPE.
enum ClientPollType : uint16_t
{
   CLIENT_POLL_STATUS = 1,
   CLIENT_POLL_FULL_CONFIGURATION = 2,
   CLIENT_POLL_INTERFACE_NAMES = 3,
   CLIENT_POLL_TOPOLOGY = 4,
   CLIENT_POLL_CONFIGURATION = 5,
   CLIENT_POLL_INSTANCE_DISCOVERY = 6,
   CLIENT_POLL_ROUTING_TABLE = 7,
   CLIENT_POLL_DISCOVERY = 8,
   CLIENT_POLL_AUTOBIND = 9,
   CLIENT_POLL_MAP_UPDATE = 10
};

struct PollKind
{
   uint32_t capability; // POLL_TYPE_* bit; 0: nodes only, without registration
   PollType registeredAs;
   void (Pollable::*run)(PollerInfo *, ClientSession *, uint32_t);
};

// Null for a type the client protocol does not know.
const PollKind *FindPollKind(uint16_t type)
{
   static const PollKind kinds[] = {
       {POLL_TYPE_STATUS, PollType::STATUS, &Pollable::doForcedStatusPoll},
       {POLL_TYPE_CONFIGURATION, PollType::CONFIGURATION, &Pollable::doForcedConfigurationPoll},
       {0, PollType::CONFIGURATION, nullptr},
       {POLL_TYPE_TOPOLOGY, PollType::TOPOLOGY, &Pollable::doForcedTopologyPoll},
       {POLL_TYPE_CONFIGURATION, PollType::CONFIGURATION, &Pollable::doForcedConfigurationPoll},
       {POLL_TYPE_INSTANCE_DISCOVERY, PollType::INSTANCE_DISCOVERY, &Pollable::doForcedInstanceDiscoveryPoll},
       {POLL_TYPE_ROUTING_TABLE, PollType::ROUTING_TABLE, &Pollable::doForcedRoutingTablePoll},
       {POLL_TYPE_DISCOVERY, PollType::DISCOVERY, &Pollable::doForcedDiscoveryPoll},
       {POLL_TYPE_AUTOBIND, PollType::AUTOBIND, &Pollable::doForcedAutobindPoll},
       {POLL_TYPE_MAP_UPDATE, PollType::MAP_UPDATE, &Pollable::doForcedMapUpdatePoll},
   };
   if ((type < CLIENT_POLL_STATUS) || (type > CLIENT_POLL_MAP_UPDATE))
      return nullptr;
   return &kinds[type - CLIENT_POLL_STATUS];
}

bool NeedsNode(uint16_t type)
{
   return (type == CLIENT_POLL_FULL_CONFIGURATION) || (type == CLIENT_POLL_INTERFACE_NAMES);
}

bool IsPollPossible(const NetObj &object, uint16_t type, const PollKind &kind)
{
   if (NeedsNode(type) && (object.getObjectClass() != OBJECT_NODE))
      return false;
   return (kind.capability == 0) || ((object.getPollable()->getPollTypes() & kind.capability) != 0);
}

void SendPollingInfo(ClientSession &session, uint32_t requestId, uint32_t rcc, const wchar_t *text)
{
   OVCPMessage msg(CMD_POLLING_INFO, requestId);
   msg.setField(VID_RCC, rcc);
   if (text != nullptr)
      msg.setField(VID_POLLER_MESSAGE, text);
   session.sendMessage(msg);
}
} // namespace

void ClientSession::sendPollerMsg(uint32_t requestId, const wchar_t *text)
{
   SendPollingInfo(*this, requestId, RCC_OPERATION_IN_PROGRESS, text);
}

void ClientSession::forcedObjectPoll(const OVCPMessage &request)
{
   uint32_t requestId = request.getId();
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      sendResult(requestId, RCC_INVALID_OBJECT_ID);
      return;
   }
   uint16_t type = request.getFieldAsUInt16(VID_POLL_TYPE);
   const PollKind *kind = FindPollKind(type);
   if ((object->getPollable() == nullptr) || (kind == nullptr) || !IsPollPossible(*object, type, *kind))
   {
      sendResult(requestId, RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   uint32_t rights = (type == CLIENT_POLL_FULL_CONFIGURATION) ? OBJECT_ACCESS_MODIFY : OBJECT_ACCESS_READ;
   if (!object->checkAccessRights(getUserId(), rights))
   {
      sendResult(requestId, RCC_ACCESS_DENIED);
      return;
   }

   SendPollingInfo(*this, requestId, RCC_OPERATION_IN_PROGRESS,
                   L"Poll request accepted, waiting for outstanding polling requests to complete...\r\n");
   sendResult(requestId, RCC_SUCCESS);
   if (type == CLIENT_POLL_INTERFACE_NAMES)
   {
      static_cast<Node &>(*object).updateInterfaceNames(this, requestId);
   }
   else
   {
      if (type == CLIENT_POLL_FULL_CONFIGURATION)
         static_cast<Node &>(*object).setRuntimeFlags(NDF_RECHECK_CAPABILITIES);
      (object->getPollable()->*kind->run)(RegisterPoller(kind->registeredAs, object), this, requestId);
   }
   SendPollingInfo(*this, requestId, RCC_SUCCESS, nullptr);
}
