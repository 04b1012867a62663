// The server's own kind of agent connection: the agent link of the support
// library plus what the server does with everything the agent sends on its
// own (events with batched acknowledgement, relayed syslog and Windows
// events, notifications, messages for server modules, TCP proxy data, SSH
// key requests, values pushed or cached for data collection items, SNMP
// packets the agent received for the server), the requests only the server sends (policies, an ad hoc
// web service request), the choice of channel (direct, the agent's own
// tunnel, a proxy agent's tunnel) and the accounting of agent traffic.
//
// What the agent sends for its node, the finding of that node and the
// node's share of the traffic are defined with the nodes they go to
// (core/nodes/agent-connection-ex-*.cpp).
//
// Always owned by shared references (std::make_shared): a pending
// acknowledgement holds one until it has run.
//
// Thread-safety: hooks run on the agent thread pool or the receiver thread,
// concurrently with requests. m_tcpProxyLock is held across every call into
// the TCP proxy callback, so an owner that clears its registration never
// hears from the connection again; m_trapAcknowledgementLock guards only
// the scheduled flag, and the last acknowledged id is touched only by the
// one pending acknowledgement task.
#pragma once

#include "ovcore-comm-tcp-proxy-callback.h"

#include <ovmutex.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-tunnel.h>

#include <cstdint>
#include <memory>

class AgentConnectionEx;
class BulkItemCache;
struct BulkItem;
class DataCollectionTarget;
class NetObj;
class Node;
class SNMP_PDU;
class SNMP_ProxyTransport;
class TrapContextCache;
struct RelayedRecordKind;
class StringMap;
class uuid;

struct WebServiceCustomRequestResult
{
   bool success = false;
   uint32_t agentErrorCode = 0;
   uint32_t httpResponseCode = 0;
   wchar_t errorMessage[256] = {};
   wchar_t *document = nullptr;    // MemFree by the caller
   wchar_t *redirectUrl = nullptr; // MemFree by the caller
};

class AgentConnectionEx : public AgentConnection
{
 public:
   // secret: the link's shared secret, handed on unchanged.
   AgentConnectionEx(uint32_t nodeId, const InetAddress &address, uint16_t port, const wchar_t *secret, bool allowCompression);
   AgentConnectionEx(uint32_t nodeId, const std::shared_ptr<AgentTunnel> &tunnel, const wchar_t *secret, bool allowCompression);
   ~AgentConnectionEx() override;

   uint32_t getNodeId() const { return m_nodeId; }
   bool isOverTunnel() const { return m_tunnel != nullptr; }
   uint32_t getProxyNodeId() const { return m_proxyNodeId; }
   void setProxyNodeId(uint32_t proxyNodeId) { m_proxyNodeId = proxyNodeId; }
   // Back-pressure threshold of pushed values.
   int64_t getPushedDataQueueLimit() const { return m_pushedDataQueueLimit; }
   // Through a proxy agent's tunnel, or (the base's form) its address.
   void setProxy(const std::shared_ptr<AgentTunnel> &tunnel, const wchar_t *secret);
   using AgentConnection::setProxy;
   // Not owned; null removes it.
   void setTcpProxyCallback(TcpProxyCallback *callback);

   // The caller keeps msg; results are agent error codes.
   uint32_t deployPolicy(OVCPMessage *msg);
   uint32_t uninstallPolicy(const uuid &guid, const wchar_t *type, bool newTypeFormat);
   // The password goes only over a link no one else can read; on any other
   // link the request fails with ERR_ENCRYPTION_REQUIRED.
   WebServiceCustomRequestResult webServiceCustomRequest(HttpRequestMethod method, const wchar_t *url, uint32_t requestTimeout,
                                                         const wchar_t *login, const wchar_t *password, WebServiceAuthType authType,
                                                         const StringMap &headers, bool verifyCert, bool verifyHost, bool followLocation,
                                                         uint32_t cacheRetentionTime, const wchar_t *data);

 protected:
   std::shared_ptr<AbstractCommChannel> createChannel() override;
   void onTrap(OVCPMessage *msg) override;
   void onSyslogMessage(const OVCPMessage &msg) override;
   void onWindowsEvent(const OVCPMessage &msg) override;
   void onNotify(OVCPMessage *msg) override;
   void onDataPush(OVCPMessage *msg) override;
   // Cached values are refused with ERR_RESOURCE_BUSY while the data
   // writers hold at least the pushed-data queue limit, so the agent keeps
   // them; a bulk reply has one status byte per element.
   uint32_t processCollectedData(OVCPMessage *msg) override;
   uint32_t processBulkCollectedData(OVCPMessage *request, OVCPMessage *response) override;
   void onSnmpTrap(OVCPMessage *msg) override;
   // The agent's data of a followed file goes to every session that follows
   // it, each under its own client id.
   void onFileMonitoringData(OVCPMessage *msg) override;
   // A file-update connection's end ends its node's file monitors.
   void onDisconnect() override;
   bool processCustomMessage(OVCPMessage *msg) override;
   void processTcpProxyData(uint32_t channelId, const void *data, size_t size, bool errorIndicator) override;
   void getSshKeys(OVCPMessage *request, OVCPMessage *response) override;
   void onBytesSent(uint64_t bytes) override;
   void onBytesReceived(uint64_t bytes) override;

   // How long accepted event ids wait to be acknowledged together.
   uint32_t m_trapAcknowledgementDelay = 5000;

 private:
   // By id; by the agent's address in that zone when the id is 0 or names
   // no node.
   std::shared_ptr<Node> findNode(int32_t zoneUIN) const;
   std::shared_ptr<Node> findNodeById() const;
   // The same node as an object, for what needs no more than that.
   std::shared_ptr<NetObj> findNodeObject() const;
   // The node of a relayed record whose id is new to it; null drops it.
   std::shared_ptr<Node> acceptRelayedRecord(const OVCPMessage &msg, const RelayedRecordKind &kind);
   void countNodeTraffic(uint64_t bytes, void (Node::*count)(uint64_t)) const;
   // The node cached values arrive for; null after the debug line of the
   // operation named.
   std::shared_ptr<Node> findCollectingNode(const wchar_t *operation);
   std::shared_ptr<DataCollectionTarget> findPushTarget(const Node &node, uint32_t objectId);
   // A cached value's target: the node for a null GUID. Null after the
   // debug line of the operation named.
   std::shared_ptr<DataCollectionTarget> findCachedValueTarget(const std::shared_ptr<Node> &node, const uuid &guid, const wchar_t *operation,
                                                               int element);
   // Null after the debug line of an unknown target or item.
   const BulkItem *findBulkItem(BulkItemCache *items, const std::shared_ptr<Node> &node, uint32_t itemId, const uuid &guid, int element);
   uint8_t processBulkElement(const OVCPField *const *fields, const std::shared_ptr<Node> &node, int element, BulkItemCache *items);
   void postBulkProgress(const OVCPMessage &request, int percentage);
   // The zone a relayed trap's sender is looked up in: with zoning, the
   // zone this agent's node is a proxy of, else the one the agent names.
   int32_t relayedTrapZone(const OVCPMessage &msg) const;
   std::unique_ptr<SNMP_ProxyTransport> createRelayResponseTransport(const InetAddress &address, uint16_t port, const Node *sourceNode);
   void answerEngineIdDiscovery(const SNMP_PDU &request, const InetAddress &address, uint16_t port, const Node *sourceNode);
   bool acceptRelayedTrapCredentials(const SNMP_PDU &pdu, const InetAddress &address, Node *sourceNode);
   void scheduleTrapAcknowledgement();
   void sendTrapAcknowledgement();

   uint32_t m_nodeId;
   uint32_t m_proxyNodeId = 0;
   std::shared_ptr<AgentTunnel> m_tunnel;
   std::shared_ptr<AgentTunnel> m_proxyTunnel;
   TcpProxyCallback *m_tcpProxyCallback = nullptr;
   Mutex m_tcpProxyLock;
   int64_t m_pushedDataQueueLimit;
   Mutex m_trapAcknowledgementLock;
   bool m_trapAcknowledgementScheduled = false;
   uint64_t m_lastAcknowledgedTrapId = 0;
   // Touched only by the relayed SNMP packets, one at a time.
   std::unique_ptr<TrapContextCache> m_trapContexts;
};
