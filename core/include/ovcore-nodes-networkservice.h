// A network service: a TCP or UDP service on a node (type, protocol, port,
// the request to send and the response to expect), or on an address the
// node stands for. It has no checker of its own: in the host node's status
// poll an agent checks it, the service's own poller node's when one is set,
// else that of the node polling the host. Its status is 0 (the agent saw the
// service), 4 (it did not) or 5 (nobody could ask), taken over after the
// required number of polls in a row, and each change posts
// SYS_SERVICE_UP, SYS_SERVICE_DOWN or SYS_SERVICE_UNKNOWN for the host.
//
// Stored in `network_services`; a load without its row or its host node, or
// with a poller node that is no node, fails.
//
// Thread-safety: as NetObj; the settings and the poll's counters are
// guarded by the object's mutex. The host node is held weakly, so a service
// never keeps its node alive.
#pragma once

#include "ovcore-objects-netobj.h"

#include <ovinetaddr.h>
#include <ovsharedstring.h>

#include <memory>

class Event;
class Node;
template <typename T> class ObjectQueue;

class NetworkService : public NetObj
{
 public:
   // For the load: type 5, TCP port 80, no request or response.
   NetworkService();
   // Texts null for none; pollerNode 0: the node that polls the host checks
   // the service. Unpublished until its creator publishes it.
   NetworkService(int serviceType, uint16_t protocol, uint16_t port, const wchar_t *request, const wchar_t *response,
                  const std::shared_ptr<Node> &hostNode, uint32_t pollerNode);

   int getObjectClass() const override { return OBJECT_NETWORKSERVICE; }

   // A deleted poller node is forgotten: the host's poller checks again.
   void onObjectDelete(const NetObj &object) override;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   // A poller node must name a node: RCC_INVALID_OBJECT_ID or
   // RCC_INCOMPATIBLE_OPERATION refuse the whole request.
   uint32_t checkMessageModification(const OVCPMessage &msg, ClientSession *session) const override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   json_t *toJson(uint32_t flags) override;

   // The status across the host's maintenance: kept when it begins; a
   // change that had the required polls behind it is announced when it
   // ends, on the system event queue.
   void saveStateBeforeMaintenance();
   void generateEventsAfterMaintenace();
   // The only target a service is a child of is its host.
   void saveStateForTargetMaintenance(uint32_t) override { saveStateBeforeMaintenance(); }
   void announceChangesAfterTargetMaintenance(uint32_t) override { generateEventsAfterMaintenace(); }
   // The service's part of its host's status poll; pollerNode is the node
   // polling the host (the host's poller node or the management node), the
   // event goes to the poll's queue. Progress goes to the poll's session.
   void statusPoll(ClientSession *session, uint32_t requestId, const std::shared_ptr<Node> &pollerNode, ObjectQueue<Event> *eventQueue);

   std::shared_ptr<Node> getHostNode() const { return m_hostNode.lock(); }
   uint32_t getPollerNodeId() const;
   // -1 when no change is pending.
   int32_t getPendingStatus() const;
   uint32_t getPollCount() const;
   uint32_t getResponseTime() const;
   void setIpAddress(const InetAddress &address);
   void setRequiredPolls(uint32_t requiredPolls);

 private:
   InetAddress targetAddress(const Node &host) const;
   // The status the agent's answer gives; 5 when nobody could ask.
   int checkStatus(const std::shared_ptr<Node> &checker, const Node &host);
   // Counts one poll that saw newStatus; true when the status changed.
   bool countPoll(int newStatus);
   uint32_t requiredPolls() const;
   void postStatusEvent(ObjectQueue<Event> *queue);

   int32_t m_serviceType = 5;
   std::weak_ptr<Node> m_hostNode;
   // Stored also when the host node is gone.
   uint32_t m_hostNodeId = 0;
   uint32_t m_pollerNode = 0;
   uint16_t m_protocol = 6;
   uint16_t m_port = 80;
   InetAddress m_ipAddress;
   SharedString m_request;
   SharedString m_response;
   int32_t m_pendingStatus = -1;
   uint32_t m_pollCount = 0;
   uint32_t m_requiredPolls = 0;
   uint32_t m_responseTime = 0;
   int32_t m_statusBeforeMaintenance = STATUS_UNKNOWN;
};
