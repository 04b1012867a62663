// A network service: a TCP or UDP service on a node (type, protocol, port,
// the request to send and the response to expect), checked by an agent in
// the host node's status poll; it sits below its host node.
//
// So far only what creation gives it; it is not checked yet (its status
// stays as made), nothing of its own is stored and the tree load does not
// bring it back yet.
//
// Thread-safety: as NetObj; the fields are set once, at construction; the
// host node is held weakly, so a service never keeps its node alive.
#pragma once

#include "ovcore-netobj.h"

#include <ovstring.h>

#include <memory>

class Node;
template <typename T> class ObjectQueue;

class NetworkService : public NetObj
{
 public:
   // The request and response texts are copied (null: none); pollerNode 0:
   // the node that polls the host checks the service.
   NetworkService(int serviceType, uint16_t protocol, uint16_t port, const wchar_t *request, const wchar_t *response,
                  const std::shared_ptr<Node> &hostNode, uint32_t pollerNode);

   int getObjectClass() const override { return OBJECT_NETWORKSERVICE; }

   // The status kept across the host's maintenance: until services are
   // checked their status never changes, so there is nothing to announce.
   void saveStateBeforeMaintenance() {}
   void generateEventsAfterMaintenace() {}
   // The service's part of its host's status poll. Services are not
   // checked yet, so nothing changes and no event is queued.
   void statusPoll(ClientSession *session, uint32_t requestId, const std::shared_ptr<Node> &pollerNode, ObjectQueue<Event> *eventQueue) {}
   // Milliseconds the agent took to answer the last check; services are
   // not checked yet, so always 0.
   uint32_t getResponseTime() const { return 0; }

 private:
   const int32_t m_serviceType;
   const uint16_t m_protocol;
   const uint16_t m_port;
   const String m_request;
   const String m_response;
   const std::weak_ptr<Node> m_hostNode;
   const uint32_t m_pollerNode;
};
