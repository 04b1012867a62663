// Events a client posts on an object, and wake-on-LAN of a node or an
// interface at a client's request.
#include "client-event-requests.h"

#include "ovcore-classes-interface.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-event.h"
#include "ovcore-events-templates.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtext.h>

namespace
{
const size_t MAX_CLIENT_EVENT_NAME = 255;
const size_t MAX_CLIENT_EVENT_TAG = 63;
} // namespace

// Without an object id the event is the sender's own: the server's node for
// a client on this host, else the node that has the client's address.
static std::shared_ptr<NetObj> ClientEventSource(uint32_t objectId, const InetAddress &clientAddress)
{
   if (objectId != 0)
      return FindObjectById(objectId);
   if (clientAddress.isLoopback())
      return FindObjectById(g_dwMgmtNode);
   return FindNodeByIP(0, clientAddress);
}

static uint32_t ClientEventCode(const OVCPMessage &request)
{
   uint32_t code = request.getFieldAsUInt32(VID_EVENT_CODE);
   if ((code == 0) && request.isFieldExist(VID_EVENT_NAME))
   {
      wchar_t name[MAX_CLIENT_EVENT_NAME + 1];
      request.getFieldAsString(VID_EVENT_NAME, name, MAX_CLIENT_EVENT_NAME + 1);
      code = EventCodeFromName(name, 0);
   }
   return code;
}

void HandleOnTrap(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = ClientEventSource(request.getFieldAsUInt32(VID_OBJECT_ID), session.getClientAddress());
   if (object == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_SEND_EVENTS))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   wchar_t userTag[MAX_CLIENT_EVENT_TAG + 1];
   request.getFieldAsString(VID_USER_TAG, userTag, MAX_CLIENT_EVENT_TAG + 1);
   TrimW(userTag);
   EventBuilder event(ClientEventCode(request), object->getId());
   event.origin(EventOrigin::CLIENT).params(request, VID_EVENT_ARG_BASE, VID_LIST_BASE, VID_NUM_ARGS);
   if (request.isFieldExist(VID_ORIGIN_TIMESTAMP))
      event.originTimestamp(request.getFieldAsInt64(VID_ORIGIN_TIMESTAMP));
   if (userTag[0] != 0)
      event.tag(userTag);
   session.sendResult(request.getId(), event.post() ? RCC_SUCCESS : RCC_INVALID_EVENT_CODE);
}

void HandleOnWakeUpNode(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   int objectClass = object->getObjectClass();
   if ((objectClass != OBJECT_NODE) && (objectClass != OBJECT_INTERFACE))
   {
      session.sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_CONTROL))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t rcc = (objectClass == OBJECT_NODE) ? static_cast<Node &>(*object).wakeUp() : static_cast<Interface &>(*object).wakeUp();
   session.sendResult(request.getId(), rcc);
}
