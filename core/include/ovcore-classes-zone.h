// A zone: a part of the network whose addresses may overlap those of other
// zones, known by its UIN (not its object identifier). While zoning is on,
// each zone keeps its own indexes of nodes (primary address), interfaces
// (every address) and subnets (network address), and its proxy nodes, whose
// agents reach into it for the server.
//
// Each object in the zone gets a primary and a backup proxy, chosen by the
// proxies' availability and load; the zone's status poll is the proxies'
// health check, which moves nodes off overloaded proxies. The zone key, new
// at every start, goes to the proxies' agents with the zone's configuration.
//
// Ownership: the zone owns its three address indexes (takeAddressIndexes
// hands them to the object that replaces it) and its proxy records, which
// selections and the health check hold through shared references.
//
// Thread-safety: the UIN and the health check's bookkeeping are read and
// written under the object's mutex; the address indexes and the proxy index
// lock themselves and are used without it. Agent requests and data
// collection synchronisations are never made under a zone lock.
#pragma once

#include "ovcore-classes-zone-proxy.h"
#include "ovcore-kernel-index.h"
#include "ovcore-objects-inetaddr-index.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"

#include <memory>

class AgentConnection;
class Interface;
class Node;
class OVCPMessage;
class ServerConsole;
class Subnet;

class Zone : public NetObj, public Pollable
{
 public:
   // The default zone before its load: identifier and UIN 0, "Default".
   Zone();
   Zone(int32_t uin, const wchar_t *name);
   ~Zone() override;

   void onObjectDelete(const NetObj &object) override;
   void fillMessageLockedEssential(OVCPMessage *msg, uint32_t userId) override;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   void fillMessageUnlocked(OVCPMessage *msg, uint32_t userId) override;
   // A new proxy list may name only existing nodes on which the session's
   // user may modify and configure the agent: those nodes' agents get the
   // zone's device credentials. Otherwise the request is refused whole.
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   uint32_t modifyFromMessageInternalStage2(const OVCPMessage &msg, ClientSession *session) override;
   int getObjectClass() const override { return OBJECT_ZONE; }
   bool saveToDatabase(db_handle_t *hdb) override;
   // Also removes the credentials and ports stored for the zone's UIN.
   bool deleteFromDatabase(db_handle_t *hdb) override;
   // The built-in default zone (identifier 4) loads without stored rows.
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   bool isMaintenanceApplicable() const override { return true; }
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   bool showThresholdSummary() const override { return true; }
   bool isContainerObject() const override { return true; }
   json_t *toJson(uint32_t flags) override;

   // The proxies' health check, due once per status polling interval.
   bool lockForStatusPoll() override;
   void statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;

   int32_t getUIN() const;

   void addToIndex(const std::shared_ptr<Node> &node);
   void addToIndex(const std::shared_ptr<Interface> &iface);
   void addToIndex(const std::shared_ptr<Subnet> &subnet);
   void removeFromIndex(const Node &node);
   // Leaves an address that the index maps to another interface.
   void removeFromIndex(const Interface &iface);
   void removeFromIndex(const Subnet &subnet);
   // Each answers what the put of the new address answered.
   bool updateInterfaceIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Interface> &iface);
   bool updateNodeIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Node> &node);
   // Exchanges the three address indexes with those of the other zone.
   void takeAddressIndexes(Zone *other);

   std::shared_ptr<Node> getNodeByAddr(const InetAddress &address);
   std::shared_ptr<Interface> getInterfaceByAddr(const InetAddress &address);
   std::shared_ptr<Subnet> getSubnetByAddr(const InetAddress &address);
   // callback(subnet, context) for every subnet of the zone, under the
   // index's read lock.
   void forEachSubnet(void (*callback)(const InetAddress &, NetObj *, void *), void *context);

   // Proxy identifiers in ascending order.
   IntegerArray<uint32_t> getAllProxyNodes() const;
   // A node made a proxy of its zone at its creation; nothing for a proxy.
   void addProxy(const Node &node);
   bool isProxyNode(uint32_t nodeId) const { return m_proxyNodes.get(nodeId) != nullptr; }
   bool isProxyNodeAvailable(uint32_t nodeId) const;
   // 0 for a node that is not a proxy of the zone.
   uint32_t getProxyNodeAssignments(uint32_t nodeId) const;

   // The object's primary or backup proxy, kept while it is available, else
   // chosen anew by load and written into the object's slot; the agents of
   // the proxies that lost or won the object are told. Without an object,
   // the zone's best proxy, assigning nothing. 0 when there is none; with
   // at least one proxy a primary selection never answers 0.
   uint32_t getProxyNodeId(NetObj *object, bool backup);
   // A proxy that can serve the object now: its primary when available,
   // else its backup, else its unavailable primary. 0 without an object.
   uint32_t getAvailableProxyNodeId(NetObj *object);
   // An agent link to the zone's best proxy; empty when there is none.
   std::shared_ptr<AgentConnection> acquireConnectionToProxy(bool validate);

   // The node's fitness as a proxy, after a status poll or a management
   // change (activeMode: then its load is measured, on the main pool) or
   // after a load (no measurement). Nothing for a node not a proxy here.
   void updateProxyStatus(const std::shared_ptr<Node> &node, bool activeMode);
   // Asks the node's agent for its load; runs on a pool thread.
   void updateProxyLoadData(const std::shared_ptr<Node> &node);

   // The zone's part of the configuration a proxy's agent gets: UIN, zone
   // key and the proxies with their addresses. The key is a secret: it goes
   // only over an encrypted link, and is left out, with a warning, on a
   // plain one.
   void fillAgentConfigurationMessage(OVCPMessage *msg, bool encryptedLink) const;

   // The proxies with their load, for the object dump.
   void dumpState(ServerConsole *console) const;
   void dumpNodeIndex(ServerConsole *console) const;
   void dumpInterfaceIndex(ServerConsole *console) const;
   void dumpSubnetIndex(ServerConsole *console) const;

 protected:
   // Moves nodes whose primary proxy is the source to the target until a
   // quarter of the source's load factor has gone.
   void migrateProxyLoad(ZoneProxy *source, ZoneProxy *target);
   // All proxies, available or not, in ascending order of node identifier.
   std::vector<std::shared_ptr<ZoneProxy>> proxySnapshot() const;

 private:
   static constexpr size_t ZONE_KEY_SIZE = 16;

   // Applies a client's proxy list: new identifiers join, missing ones go.
   void setProxyList(const IntegerArray<uint32_t> &nodeIds);
   // The best proxy of the snapshot, skipping the one in the object's other
   // slot (otherSlot, 0 for none); null when none is available.
   static std::shared_ptr<ZoneProxy> selectBestProxy(const std::vector<std::shared_ptr<ZoneProxy>> &proxies, uint32_t otherSlot,
                                                     bool backup);

   int32_t m_uin;
   mutable SharedPointerIndex<ZoneProxy> m_proxyNodes;
   uint8_t m_zoneKey[ZONE_KEY_SIZE];
   std::unique_ptr<InetAddressIndex> m_nodeIndex;
   std::unique_ptr<InetAddressIndex> m_interfaceIndex;
   std::unique_ptr<InetAddressIndex> m_subnetIndex;
   time_t m_lastHealthCheck = 0;
   bool m_healthCheckPending = false;
};
