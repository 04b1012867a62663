// What a client shows of one node or object: VLANs, paths between two
// nodes, the component tree and device view, inventories, Windows
// performance objects, the host's user sessions, wireless stations, a
// subnet's address map, a user's effective rights and the status
// explanation. Each handler checks read access and lets the object's own
// writer fill the reply.
#include "node-information-requests.h"

#include "readable-object.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions-user-session-record.h"
#include "ovcore-sessions.h"
#include "ovcore-topology-paths.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-component.h>
#include <ovsrv-device-view.h>
#include <ovsrv-user-session.h>
#include <ovsrv-vlan.h>

#include <jansson.h>

#include <cstdlib>
#include <memory>

namespace
{
// Answers read-only client requests about an object by building one CMD_REQUEST_COMPLETED reply
// per request and sending it whatever the outcome. Requests that concern a node alone run through
// AnswerForNode, which does the lookup, the refusal and the sending, so their handlers supply just
// a writer. The two path requests share SendNetworkPath and differ only in the tracing function.
// Handlers that accept other classes, audit a success or apply their own access rule do the lookup
// themselves. No state is kept here between requests.
constexpr uint32_t USER_SESSION_RECORD_STRIDE = 64;

// The reply of a request on one readable node: the writer fills it, the
// lookup's refusal stands otherwise.
void AnswerForNode(ClientSession &session, const OVCPMessage &request, void (*write)(Node &node, OVCPMessage *response),
                   const wchar_t *deniedAuditText = nullptr)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   // The class list {OBJECT_NODE} is what makes the static_cast below valid, so it must not be
   // widened here. The writer is a plain function pointer: a lambda passed for it cannot capture
   // and has to get everything through the node and the reply.
   if (std::shared_ptr<NetObj> node = FindReadableObject(session, request, &response, {OBJECT_NODE}, deniedAuditText))
      write(static_cast<Node &>(*node), &response);
   // Sent on both paths, so a writer must not send the reply itself.
   session.sendMessage(response);
}

// Both ends of a path request, each a node the user may read; otherwise
// the reply carries why not.
bool FindPathEnds(ClientSession &session, const OVCPMessage &request, OVCPMessage *response, std::shared_ptr<Node> *start,
                  std::shared_ptr<Node> *end)
{
   std::shared_ptr<NetObj> source = FindObjectById(request.getFieldAsUInt32(VID_SOURCE_OBJECT_ID));
   std::shared_ptr<NetObj> target = FindObjectById(request.getFieldAsUInt32(VID_TARGET_OBJECT_ID));
   uint32_t rcc = RCC_SUCCESS;
   // The order decides what a client learns: first that both objects exist, then that the user may
   // read both, and only then whether both are nodes. Somebody without read access to one end gets
   // RCC_ACCESS_DENIED even when its class would not fit either.
   if ((source == nullptr) || (target == nullptr))
      rcc = RCC_INVALID_OBJECT_ID;
   else if (!source->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ) ||
            !target->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ))
      rcc = RCC_ACCESS_DENIED;
   else if ((source->getObjectClass() != OBJECT_NODE) || (target->getObjectClass() != OBJECT_NODE))
      rcc = RCC_INCOMPATIBLE_OPERATION;
   // Set for success too, so the caller only adds the path. On a refusal the two output pointers
   // stay untouched and must not be used.
   response->setField(VID_RCC, rcc);
   if (rcc != RCC_SUCCESS)
      return false;
   *start = std::static_pointer_cast<Node>(source);
   *end = std::static_pointer_cast<Node>(target);
   return true;
}

// The tracing function is the only difference between the two path requests. It runs only when
// both ends passed FindPathEnds; otherwise the reply goes out with the refusal already in it.
void SendNetworkPath(ClientSession &session, const OVCPMessage &request,
                     std::shared_ptr<NetworkPath> (*trace)(const std::shared_ptr<Node> &, const std::shared_ptr<Node> &))
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<Node> start, end;
   if (FindPathEnds(session, request, &response, &start, &end))
   {
      trace(start, end)->fillMessage(&response);
   }
   session.sendMessage(response);
}

// Works on an object of any class and returns the code instead of storing it, because
// HandleGetVlans needs the outcome to decide about the audit record.
uint32_t WriteVlans(NetObj &object, OVCPMessage *response)
{
   if (object.getObjectClass() != OBJECT_NODE)
      return RCC_INCOMPATIBLE_OPERATION;
   // A shared reference, so that the node may replace its list meanwhile.
   std::shared_ptr<VlanList> vlans = static_cast<Node &>(object).getVlans();
   // A null list means the node has none to show and is answered with an error; a list that exists
   // but is empty still counts as success.
   if (vlans == nullptr)
      return RCC_RESOURCE_NOT_AVAILABLE;
   vlans->fillMessage(response);
   return RCC_SUCCESS;
}

// Asks the agent while the client waits, so the answer depends on a working connection. A failure
// on the agent's side is translated by AgentErrorToRCC, since clients expect RCC codes.
uint32_t WriteUserSessions(Node &node, OVCPMessage *response)
{
   std::shared_ptr<AgentConnectionEx> connection = node.getAgentConnection();
   if (connection == nullptr)
      return RCC_NO_CONNECTION_TO_AGENT;
   // Not initialized, so it may be read only after the error check below has passed.
   ObjectArray<UserSession> *sessions;
   uint32_t error = connection->getUserSessions(&sessions);
   if (error != ERR_SUCCESS)
      return AgentErrorToRCC(error);
   // The array belongs to this function from here on; the unique_ptr deletes it on return.
   std::unique_ptr<ObjectArray<UserSession>> owner(sessions);
   response->setField(VID_NUM_SESSIONS, static_cast<uint32_t>(sessions->size()));
   // Each session gets its own block of 64 field ids: session 0 starts at VID_LIST_BASE, session 1
   // at VID_LIST_BASE + 64, session 2 at VID_LIST_BASE + 128. A record must stay within its block,
   // or it would overwrite fields of the next one.
   for (int i = 0; i < sessions->size(); i++)
      WriteUserSessionRecord(*sessions->get(i), response, VID_LIST_BASE + static_cast<uint32_t>(i) * USER_SESSION_RECORD_STRIDE);
   return RCC_SUCCESS;
}

// The object must be an access point or a node. Whatever is not an access point is cast to Node
// unchecked, so the class list in HandleGetWirelessStations has to match.
uint32_t WriteWirelessStations(NetObj &object, OVCPMessage *response)
{
   if (object.getObjectClass() == OBJECT_ACCESSPOINT)
      return static_cast<AccessPoint &>(object).writeWsListToMessage(response) ? RCC_SUCCESS : RCC_NO_WIRELESS_STATIONS;
   auto &node = static_cast<Node &>(object);
   // One of the two capability bits is enough; a node with neither is refused before its list is
   // asked for.
   if ((node.getCapabilities() & (NC_IS_WIFI_CONTROLLER | NC_IS_WIFI_AP)) == 0)
      return RCC_INCOMPATIBLE_OPERATION;
   node.writeWsListToMessage(response, 0);
   return RCC_SUCCESS;
}
} // namespace

void HandleGetVlans(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   // The empty class list leaves the class unrestricted at this point; WriteVlans is what refuses
   // anything but a node.
   if (std::shared_ptr<NetObj> object = FindReadableObject(session, request, &response, {}, L"Access denied on reading VLAN information"))
   {
      uint32_t rcc = WriteVlans(*object, &response);
      response.setField(VID_RCC, rcc);
      // Only a successful read is recorded here, against the object's own id.
      if (rcc == RCC_SUCCESS)
         session.writeAuditLog(L"OBJECTS", true, object->getId(), L"VLAN information read");
   }
   session.sendMessage(response);
}

void HandleGetNetworkPath(ClientSession &session, const OVCPMessage &request)
{
   SendNetworkPath(session, request, TraceRoute);
}

void HandleGetL2NetworkPath(ClientSession &session, const OVCPMessage &request)
{
   SendNetworkPath(session, request, TraceL2Path);
}

void HandleGetNodeComponents(ClientSession &session, const OVCPMessage &request)
{
   AnswerForNode(session, request,
                 [](Node &node, OVCPMessage *response)
                 {
                    // The shared pointer keeps the tree alive while the reply is filled, even if
                    // the node gets a new one in the meantime. A node without a tree is answered
                    // with RCC_NO_COMPONENTS and no list fields.
                    std::shared_ptr<ComponentTree> components = node.getComponents();
                    if (components != nullptr)
                       components->fillMessage(response, VID_LIST_BASE_2);
                    response->setField(VID_RCC, (components != nullptr) ? RCC_SUCCESS : RCC_NO_COMPONENTS);
                 });
}

void HandleGetDeviceView(ClientSession &session, const OVCPMessage &request)
{
   AnswerForNode(session, request,
                 [](Node &node, OVCPMessage *response)
                 {
                    // Held by a shared pointer for the same reason as the component tree; a
                    // missing view has its own result code.
                    std::shared_ptr<DeviceView> view = node.getDeviceView();
                    if (view != nullptr)
                       view->fillMessage(response);
                    response->setField(VID_RCC, (view != nullptr) ? RCC_SUCCESS : RCC_NO_DEVICE_VIEW);
                 });
}

// The inventory writers put their own result code into the reply.
void HandleGetNodeSoftware(ClientSession &session, const OVCPMessage &request)
{
   AnswerForNode(session, request, [](Node &node, OVCPMessage *response) { node.writePackageListToMessage(response); });
}

void HandleGetNodeHardware(ClientSession &session, const OVCPMessage &request)
{
   AnswerForNode(session, request, [](Node &node, OVCPMessage *response) { node.writeHardwareListToMessage(response); });
}

// Success carries no result code, which clients read as success.
void HandleGetWinPerfObjects(ClientSession &session, const OVCPMessage &request)
{
   AnswerForNode(
       session, request, [](Node &node, OVCPMessage *response) { node.writeWinPerfObjectsToMessage(response); },
       L"Access denied on reading list of Windows performance counters");
}

void HandleGetUserSessions(ClientSession &session, const OVCPMessage &request)
{
   // WriteUserSessions writes the sessions into the reply and returns the code, which the lambda
   // then stores in the same reply.
   AnswerForNode(
       session, request, [](Node &node, OVCPMessage *response) { response->setField(VID_RCC, WriteUserSessions(node, response)); },
       L"Access denied on reading user session list");
}

void HandleGetWirelessStations(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   // Both classes named here are handled in WriteWirelessStations; a further class needs a branch
   // there first.
   if (std::shared_ptr<NetObj> object = FindReadableObject(session, request, &response, {OBJECT_NODE, OBJECT_ACCESSPOINT}))
      response.setField(VID_RCC, WriteWirelessStations(*object, &response));
   session.sendMessage(response);
}

void HandleGetSubnetAddressMap(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   if (std::shared_ptr<NetObj> subnet = FindReadableObject(session, request, &response, {OBJECT_SUBNET}))
   {
      int32_t count;
      // The map is a heap array that this handler has to release with free, after the field has
      // been set from it. The count is not initialized here and is read only when a map came back.
      uint32_t *map = static_cast<Subnet &>(*subnet).buildAddressMap(&count);
      if (map != nullptr)
      {
         response.setFieldFromInt32Array(VID_ADDRESS_MAP, static_cast<size_t>(count), map);
         response.setField(VID_RCC, RCC_SUCCESS);
         free(map);
      }
      else
      {
         response.setField(VID_RCC, RCC_INTERNAL_ERROR);
      }
   }
   session.sendMessage(response);
}

// Does not use FindReadableObject, because the rule differs: read access is not asked for. User 5
// asking about user 5 needs no right on the object, while user 5 asking about user 9 needs
// OBJECT_ACCESS_ACL on it.
void HandleGetEffectiveRights(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   uint32_t userId = request.getFieldAsUInt32(VID_USER_ID);
   if (object == nullptr)
   {
      response.setField(VID_RCC, RCC_INVALID_OBJECT_ID);
   }
   // Anyone may ask for their own rights; another user's need the ACL right.
   else if ((userId != session.getUserId()) && !object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_ACL))
   {
      response.setField(VID_RCC, RCC_ACCESS_DENIED);
   }
   else
   {
      response.setField(VID_EFFECTIVE_RIGHTS, object->getUserRights(userId));
      response.setField(VID_RCC, RCC_SUCCESS);
   }
   session.sendMessage(response);
}

void HandleGetStatusExplanation(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   if (std::shared_ptr<NetObj> object = FindReadableObject(session, request, &response, {}))
   {
      // Two things have to be released here: the JSON tree through json_decref, and the text,
      // which json_dumps allocates separately, through free. The text stays valid without the
      // tree, but the tree must outlive the json_dumps call.
      json_t *explanation = object->buildStatusExplanation();
      char *text = json_dumps(explanation, JSON_INDENT(2));
      if (text != nullptr)
      {
         response.setFieldFromUtf8String(VID_VALUE, text);
         free(text);
      }
      json_decref(explanation);
      response.setField(VID_RCC, RCC_SUCCESS);
   }
   session.sendMessage(response);
}
