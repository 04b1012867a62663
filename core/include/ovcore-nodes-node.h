// A node: a host or device the server monitors, known by its primary
// address within its zone and by the identities it reports (host name,
// SNMP system name, LLDP chassis identifier, bridge address, agent and
// hardware identifiers).
//
// It holds its settings and state by aspect, each a value type of its own
// header: how its agent, SNMP, remote access and industrial protocols are
// reached, its proxies, what the configuration poll found (system
// identity, inventories, catalogues, OSPF data, the device driver's), the
// status poll's times, its ICMP polling, its topology caches and its rack
// and chassis placement. All of it that is stored lives in "nodes" and its
// companion tables (the bridge address, hardware identifier, STP bridge
// identifier, certificate fingerprint and SNMP engine identifiers as
// bytes; the secrets encrypted). The configuration poll fills most fields.
//
// Thread-safety: each aspect's header states its lock, most of them the
// object's mutex; getters return copies. A save or load takes the mutex
// only while it binds or reads one table, so that polls may change the
// node in between.
#pragma once

#include "ovcore-comm-agent-connection.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-nodes-agent-link.h"
#include "ovcore-nodes-agent-settings.h"
#include "ovcore-nodes-agent-state.h"
#include "ovcore-nodes-catalogue.h"
#include "ovcore-nodes-device-state.h"
#include "ovcore-nodes-icmp-state.h"
#include "ovcore-nodes-industrial-access.h"
#include "ovcore-nodes-inventory.h"
#include "ovcore-nodes-node-flags.h"
#include "ovcore-nodes-path-check.h"
#include "ovcore-nodes-placement.h"
#include "ovcore-nodes-poll-state.h"
#include "ovcore-nodes-proxies.h"
#include "ovcore-nodes-received-messages.h"
#include "ovcore-nodes-remote-access.h"
#include "ovcore-nodes-runtime-row.h"
#include "ovcore-nodes-snmp-settings.h"
#include "ovcore-nodes-system-info.h"
#include "ovcore-nodes-topology-caches.h"
#include "ovcore-objects-hardware-id.h"
#include "ovcore-topology-ospf-data.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovstring.h>
#include <ovuuid.h>

class AccessPoint;
class AccessPointInfo;
class AgentConnection;
class AgentConnectionEx;
class AgentTunnel;
class Cluster;
class DCTableColumn;
class GenericClientSession;
class Interface;
class InterfaceInfo;
class InterfaceList;
class ModbusTransport;
class NetworkMap;
class OVCPMessage;
class OVSL_Value;
class OVSL_VM;
class PollerInfo;
class ServerConsole;
class SNMP_PDU;
class SNMP_Transport;
class SNMP_Variable;
class SSHInteractiveChannel;
class StringBuffer;
class StringMap;
class StringSet;
class Table;
class WirelessDomain;
enum AgentConfigType : int;
enum CertificateMappingMethod : int;
enum DiscoveredAddressSourceType : uint32_t;
enum InterfaceAdminState : int32_t;
enum InterfaceOperState : int32_t;
struct InterfacePhysicalLocation;
struct NewNodeData;
struct ObjLink;

class Node : public DataCollectionTarget
{
 public:
   // The SNMP community comes from "SNMP.DefaultCommunity"; a node made from NewNodeData stays unpublished until its first configuration
   // poll.
   Node();
   Node(const NewNodeData *data, uint32_t flags);
   // For nodes made in place, as tests and benchmarks make them: the defaults with the name, address and zone, and no SNMP community.
   Node(const wchar_t *name, const InetAddress &primaryAddress, int32_t zoneUIN);
   // Disconnects the agent and proxy connections, whose receivers keep them alive.
   ~Node() override;

   int getObjectClass() const override { return OBJECT_NODE; }
   // The configuration poll; runs under the poller lock, and a shutdown ends it without saving.
   virtual void configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   uint32_t getDeleteEventCode() const override;
   // Posts the management event; the zone of a proxy node learns of the change at once.
   void onMgmtStatusChange(bool managed, int oldStatus) override;
   int32_t getZoneUIN() const override { return m_zoneUIN; }
   InetAddress getPrimaryIpAddress() const override;

   void setPrimaryIPAddress(const InetAddress &address);
   String getPrimaryHostName() const;
   void setPrimaryHostName(const wchar_t *name);
   // Empty when the node has none.
   String getSysName() const;
   void setSysName(const wchar_t *sysName);
   // Copies under the node's mutex, since a poll may be writing them; unset texts are empty.
   uint64_t getExpectedCapabilities() const;
   uint32_t getNodeType() const;
   String getNodeSubType() const;
   String getHypervisorType() const;
   String getHypervisorInfo() const;
   String getVendor() const;
   String getProductName() const;
   String getProductVersion() const;
   String getProductCode() const;
   String getSerialNumber() const;
   // Script setters: each replaces the value under the node's mutex and marks the node changed; null clears it.
   void setVendor(const wchar_t *vendor);
   void setProductName(const wchar_t *productName);
   void setProductVersion(const wchar_t *productVersion);
   void setProductCode(const wchar_t *productCode);
   void setSerialNumber(const wchar_t *serialNumber);
   void setExpectedCapabilities(uint64_t capabilities);
   // 0: the server setting decides, 1: use the ifXTable, 2: do not.
   void setIfXTableUsageMode(uint16_t mode);
   String getAgentVersion() const;
   String getAgentPlatformName() const;
   String getSysContact() const;
   String getSysLocation() const;
   MacAddress getBridgeBaseAddress() const;
   CipIdentityFields getCipIdentity() const;
   uint32_t getProxyId(ProxyKind kind) const;
   uint16_t getNetconfPort() const;
   void setNetconfPort(uint16_t port);
   uint32_t getPhysicalContainerId() const;
   int16_t getRackHeight() const;
   int16_t getRackPosition() const;
   // Empty when the node has none.
   String getLLDPNodeId() const;
   void setLLDPNodeId(const wchar_t *lldpId);
   // Copies 6 bytes; false when the node has no bridge base address.
   bool getBridgeId(uint8_t *bridgeId) const;
   // The bridge identifier address the driver reported at the last configuration poll; none (length 0) when it reported none.
   MacAddress getStpBridgeId() const;
   void setBridgeId(const uint8_t *bridgeId);
   uint64_t getCapabilities() const;
   void setCapabilities(uint64_t capabilities);
   // Sets or clears the bits under the node's mutex; true when that changed the capabilities.
   bool updateCapabilities(uint64_t bits, bool set);
   uuid getAgentId() const;
   void setAgentId(const uuid &agentId);
   NodeHardwareId getHardwareId() const;
   void setHardwareId(const NodeHardwareId &hardwareId);
   uint32_t getFlags() const;
   // The node flags (NF_*) as a whole.
   void setFlags(uint32_t flags);
   bool isExternalGateway() const;
   void setExternalGateway(bool externalGateway);

   // Agent certificate mapping; the data is empty when there is none.
   int getCertificateMappingMethod() const;
   String getCertificateMappingData() const;
   void setCertificateMapping(int method, const wchar_t *data);
   // The tunnel whose certificate the node accepts and that certificate's subject; saved with the node.
   uuid getTunnelId() const;
   String getAgentCertificateSubject() const;
   void setTunnelId(const uuid &tunnelId, const wchar_t *certificateSubject);

   // Kept for an hour unless forceRead; none when it cannot be read.
   std::shared_ptr<ArpCache> getArpCache(bool forceRead);
   // From the fresh ARP cache, else over SNMP, else from the agent; MacAddress::NONE when not found.
   MacAddress findMacAddressInArpCache(const InetAddress &address);
   // A decommissioned node cannot be managed again.
   bool isManagementStatusChangeAllowed(bool managed) override;
   // Posts the node event of the new status (SYS_NODE_NORMAL ... SYS_NODE_UNMANAGED) when it changed.
   void calculateCompoundStatus(bool forcedRecalc) override;
   // After an SNMPv3 time-out, so the next request synchronises engine boots and time anew.
   bool resetSnmpEngineTime();

   // One transaction (nested in the caller's when one is open): a failed table rolls back the whole save, the caller's transaction with it.
   bool saveToDatabase(db_handle_t *hdb) override;
   bool saveRuntimeData(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   // A failed step is logged with the node's name and id.
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   // Points the OSPF neighbours at the node's interfaces.
   void postLoad() override;
   // Links the node below its rack or chassis and drops the links to every other rack or chassis.
   void updatePhysicalContainerBinding();
   // The events that reported the node down and its agent unreachable (0
   // while it is up), remembered for the events they cause. Written by the
   // event processing threads, so atomic.
   uint64_t getDownEventId() const { return m_downEventId.load(std::memory_order_relaxed); }
   void setDownEventId(uint64_t eventId) { m_downEventId.store(eventId, std::memory_order_relaxed); }
   uint64_t getAgentDownEventId() const { return m_agentDownEventId.load(std::memory_order_relaxed); }
   void setAgentDownEventId(uint64_t eventId) { m_agentDownEventId.store(eventId, std::memory_order_relaxed); }
   // The latest routing loop event per destination: an entry with the same destination node or address gives way to the new one at the end.
   void setRoutingLoopEvent(const InetAddress &destination, uint32_t destinationNodeId, uint64_t eventId);
   // The proxy node of that access method (0: direct): the node's own setting, else its zone's choice.
   uint32_t getEffectiveProxy(ProxyKind kind, ProxySelection selection = ProxySelection::AVAILABLE) const;
   void setProxy(ProxyKind kind, uint32_t proxyId);
   // Called on the proxy node: its kept connection for that use; empty when none can be had.
   std::shared_ptr<AgentConnectionEx> acquireProxyConnection(ProxyType type, bool validate = false);
   // The primary agent connection (re)established; the caller holds the agent connection lock.
   bool connectToAgent(uint32_t *error, uint32_t *socketError, bool *newConnection, bool forceConnect, uint32_t *proxyId);
   // The node's own compression mode (1 on, 2 off), or with 0 the server's "Agent.DefaultProtocolCompressionMode".
   bool isAgentCompressionAllowed() const;
   // When the node's agent last answered; 0 never.
   time_t getLastAgentCommTime() const;
   void setLastAgentCommTime(time_t commTime);
   // A connection of its own, for work that must not share the kept ones; empty when the agent cannot be reached.
   std::shared_ptr<AgentConnectionEx> createAgentConnection(bool sendServerId = true);
   // Over the primary connection, at most three requests; outputs are set only on success.
   DataCollectionError getMetricFromAgent(const wchar_t *name, wchar_t *buffer, size_t size);
   DataCollectionError getTableFromAgent(const wchar_t *name, std::shared_ptr<Table> *table) override;
   DataCollectionError getListFromAgent(const wchar_t *name, StringList **list) override;
   // The metric as a number; defaultValue when the request fails or the text is not one.
   double getMetricFromAgentAsDouble(const wchar_t *name, double defaultValue);
   int32_t getMetricFromAgentAsInt32(const wchar_t *name, int32_t defaultValue);
   uint32_t getMetricFromAgentAsUInt32(const wchar_t *name, uint32_t defaultValue);
   int64_t getMetricFromAgentAsInt64(const wchar_t *name, int64_t defaultValue);
   uint64_t getMetricFromAgentAsUInt64(const wchar_t *name, uint64_t defaultValue);
   uint16_t getAgentPort() const;
   void setAgentPort(uint16_t port);
   // Connected on demand; a caller that cannot get the lock in time gets a connection of its own (null with primaryOnly).
   std::shared_ptr<AgentConnectionEx> getAgentConnection(bool primaryOnly = false);
   // The connection of the followed files' changes; a kept one stays, since moving would lose data in between.
   bool setFileUpdateConnection(const std::shared_ptr<AgentConnectionEx> &connection);
   void clearFileUpdateConnection();
   std::shared_ptr<AgentConnectionEx> getFileUpdateConnection() const;
   // The agent's platform ("windows-x64", "linux-x64"); empty until known. In memory only until the configuration poll reads it.
   String getPlatformName() const;
   void setPlatformName(const wchar_t *platformName);

   // Agent ids only grow: true when the id is above the highest accepted, checked under the node's lock.
   bool checkAgentTrapId(uint64_t id);
   bool checkSyslogMessageId(uint64_t id);
   bool checkWindowsEventId(uint64_t id);
   bool checkAgentPushRequestId(uint64_t id);
   // Relay ids of SNMP packets that agents received for the server; they wrap.
   bool checkSNMPTrapId(uint32_t id);
   uint64_t getLastAgentTrapId() const;
   // Kept in memory only.
   void updateDataReconciliationStatus(int64_t backlog, int64_t agentValue);
   // -1 before the agent's first bulk batch.
   int64_t getDataReconciliationBacklog() const;
   // When the agent last said it restarts; 0 never.
   time_t getAgentRestartTime() const;
   void setAgentRestartTime(time_t restartTime);
   // Sets the restart time to now and forgets the highest relay id.
   void agentRestarted();
   // Bytes the node's agent connections exchanged with its agent.
   void addAgentBytesSent(uint64_t bytes) { m_agentState.bytesSent.fetch_add(bytes, std::memory_order_relaxed); }
   void addAgentBytesReceived(uint64_t bytes) { m_agentState.bytesReceived.fetch_add(bytes, std::memory_order_relaxed); }
   uint64_t getAgentBytesSent() const { return m_agentState.bytesSent.load(std::memory_order_relaxed); }
   uint64_t getAgentBytesReceived() const { return m_agentState.bytesReceived.load(std::memory_order_relaxed); }

   // The protocol settings the collection origins read.
   SNMP_Version getSnmpVersion() const;
   void setSnmpVersion(SNMP_Version version);
   uint16_t getSnmpPort() const;
   void setSnmpPort(uint16_t port);
   // A copy, owned by the caller.
   SNMP_SecurityContext *getSnmpSecurityContext() const;
   void setSnmpSecurityContext(const SNMP_SecurityContext &context);
   // What traps from the node are checked against, a copy for the caller: its trap credentials, or the polling ones when it has none.
   SNMP_SecurityContext *getSnmpTrapSecurityContext() const override;
   // Copies of the contexts of the node's additional SNMP agents, in list order.
   std::vector<std::unique_ptr<SNMP_SecurityContext>> getAdditionalSnmpSecurityContexts() const override;
   // Copies of the node's additional SNMP agents, in list order.
   std::vector<AdditionalSnmpAgent> getAdditionalSnmpAgents() const;
   // The agents' rows in node_snmp_agents, inside the caller's transaction; a secret is never stored in clear.
   bool loadAdditionalSnmpAgents(db_handle_t *hdb);
   bool saveAdditionalSnmpAgents(db_handle_t *hdb) const;
   // A trap refused for its credentials (reason: a TrapCredentialCheckResult) posts SYS_SNMP_TRAP_AUTH_FAILURE at most once a day.
   void reportSnmpTrapAuthFailure(int reason, const SNMP_PDU &pdu, const InetAddress &source) override;
   // One more trap received from the node.
   void incSnmpTrapCount() override;
   // False while the node is in trap flood state; the second form checks at the time given.
   bool checkTrapShouldBeProcessed() override;
   bool checkTrapShouldBeProcessed(time_t now);
   // Runs the modules' trap hooks on the node's trap.
   bool offerSnmpTrapToModules(SNMP_PDU *pdu) override;
   uint16_t getSshPort() const;
   void setSshPort(uint16_t port);
   uint16_t getVncPort() const;
   void setVncPort(uint16_t port);
   String getSshLogin() const;
   // Confidential: handed to the SSH proxy agent only, never logged.
   String getSshPassword() const;
   void setSshCredentials(const wchar_t *login, const wchar_t *password);
   uint32_t getSshKeyId() const;
   // Where and as whom the SSH proxy agent reaches the node, read at once
   // (the fields a NETCONF target has). Confidential as the password is.
   NetconfTarget getSshTarget() const;
   void setSshKeyId(uint32_t keyId);
   // Plain TCP goes through an available proxy of the zone, else the management node.
   uint32_t getEffectiveTcpProxy() const;
   // A copy of the additional agent of exactly that name, new for the caller; null when none has it.
   AdditionalSnmpAgent *getAdditionalSnmpAgent(const wchar_t *name) const;
   void getAdditionalSnmpAgentNames(StringList *names) const;
   // Walks the subtree on the node's own agent or the named additional one.
   typedef uint32_t (*SnmpEnumerationHandler)(SNMP_Variable *variable, SNMP_Transport *transport, void *context);
   uint32_t callSnmpEnumerate(const wchar_t *rootOid, SnmpEnumerationHandler handler, void *context, const char *snmpContext = nullptr,
                              bool failOnShutdown = false);
   uint32_t callSnmpEnumerate(const wchar_t *agentName, const wchar_t *rootOid, SnmpEnumerationHandler handler, void *context,
                              const char *snmpContext = nullptr, bool failOnShutdown = false);
   // Each saves the node and re-arms the report of a trap refused for its credentials.
   void setSnmpCommunity(const char *community);
   void setSnmpUSMCredentials(const char *user, const char *authPassword, const char *privPassword, SNMP_AuthMethod authMethod,
                              SNMP_EncryptionMethod privMethod);
   void setSnmpTrapCommunity(const char *community);
   void setSnmpTrapUSMCredentials(const char *user, const char *authPassword, const char *privPassword, SNMP_AuthMethod authMethod,
                                  SNMP_EncryptionMethod privMethod);
   void clearSnmpTrapCredentials();
   // New for the caller; passwords and a community only with includePasswords.
   json_t *snmpConfigToJson(bool includePasswords) const;
   // The poller, poll count, expected capabilities and polling flags; new for the caller.
   json_t *pollingConfigToJson() const;
   // New for the caller; the shared secret only with includeSecrets.
   json_t *agentConfigToJson(bool includeSecrets) const;
   // Confidential: never logged.
   void setVncPassword(const wchar_t *password);
   // A client result code; the node is saved only on success.
   uint32_t setAgentCertificateMapping(CertificateMappingMethod method, const wchar_t *data);
   bool isDataCollectionDisabled() const override;
   // Waits, without a time limit, for the node's running polls, then lets go of its tunnel, observation records, path and circuits.
   void prepareForDeletion() override;
   void cleanup() override;
   // Tells the node's own agent, its SNMP and Modbus proxies (primary and
   // backup) and every node that is or was a source of its agent items.
   void onDataCollectionChange() override;
   void clearDataCollectionConfigFromAgent(AgentConnectionEx *connection);
   // The paths by which the server reaches the node, as map links named after the channels that take them.
   void populateInternalCommunicationTopologyMap(NetworkMapObjectList *map, uint32_t rootId, bool proxyHop,
                                                 bool expandProxiesFully) override;
   // An interactive command line session through the SSH proxy's agent; empty, logged, when none opens.
   std::shared_ptr<SSHInteractiveChannel> openInteractiveSSHChannel(const wchar_t *login, const wchar_t *password, uint32_t keyId);
   // Null until a configuration poll binds one; the driver is not owned.
   NetworkDeviceDriver *getDriver() const;
   void setDriver(NetworkDeviceDriver *driver);
   uint16_t getModbusUnitId() const override;
   void setModbusUnitId(uint16_t unitId);
   uint16_t getModbusTcpPort() const override;
   void setModbusTcpPort(uint16_t port);
   uint16_t getEtherNetIPPort() const;
   void setEtherNetIPPort(uint16_t port);
   // The address EtherNet/IP answers on when it is a usable unicast address, else the primary address.
   InetAddress getEtherNetIPAddress() const;
   void setEtherNetIPAddress(const InetAddress &address);

   // A transport to the node's SNMP agent, through its SNMP proxy when it has one; null when it may not or cannot be reached.
   std::unique_ptr<SNMP_Transport> createSnmpTransport(uint16_t port = 0, SNMP_Version version = SNMP_VERSION_DEFAULT,
                                                       const char *context = nullptr, const char *community = nullptr,
                                                       bool reportProxyProblems = false, uint32_t *proxyIdOut = nullptr,
                                                       bool *proxyFailedOut = nullptr);
   // The oldest SNMP version the node may be asked in; SNMP_VERSION_DEFAULT when none is set.
   SNMP_Version getSnmpMinVersion() const;

   // Where discovery found the node, so that its polls offer stored credentials only as the discovery probe would.
   void setDiscoverySource(DiscoveredAddressSourceType source);
   bool mayOfferStoredCredentials() const;
   // The code page the node's SNMP texts are decoded with: its own, else the server's "SNMP.Codepage"; empty for UTF-8.
   std::string getSnmpCodepage() const override;
   // Owned by the caller; null when the agent is not configured or may not be asked.
   SNMP_Transport *createSnmpTransportForAgent(const wchar_t *agentName, bool *agentNotConfigured);
   // One object by its OID as text; size in characters, at least 64.
   DataCollectionError getMetricFromSNMP(uint16_t port, SNMP_Version version, const wchar_t *oid, wchar_t *buffer, size_t size,
                                         int rawValueType, const wchar_t *context, const wchar_t *agentName);
   // The SNMP table under the base OID, one column per definition; set only on success.
   DataCollectionError getTableFromSNMP(uint16_t port, SNMP_Version version, const wchar_t *oid, const std::vector<DCTableColumn> &columns,
                                        std::shared_ptr<Table> *table, const wchar_t *context, bool withInstanceColumn,
                                        const wchar_t *agentName);
   // New for the caller and set only on success.
   DataCollectionError getListFromSNMP(uint16_t port, SNMP_Version version, const wchar_t *oid, StringList **list, const wchar_t *context,
                                       const wchar_t *agentName);
   DataCollectionError getOIDSuffixListFromSNMP(uint16_t port, SNMP_Version version, const wchar_t *oid, StringMap **values,
                                                const wchar_t *context, const wchar_t *agentName);
   // Read from the prototype's source node when it trusts this node, else from this node.
   StringMap *getInstanceList(DCObject *prototype) override;
   // A Modbus value named "[unit:]kind:address[|conversion]".
   DataCollectionError getMetricFromModbus(const wchar_t *name, wchar_t *buffer, size_t size, uint16_t unitId);
   // Direct or through the node's Modbus proxy; null when the port is blocked or the proxy fails.
   std::unique_ptr<ModbusTransport> createModbusTransport(uint16_t unitId, uint32_t *proxyId = nullptr, bool *proxyFailed = nullptr);
   // A CIP attribute named "class.instance.attribute".
   DataCollectionError getMetricFromEtherNetIP(const wchar_t *name, wchar_t *buffer, size_t size);
   // One SM-CLP command through the SSH proxy's agent, appending the output.
   bool getDataFromSmclp(const wchar_t *command, StringBuffer *output);
   // SM-CLP reads: a "target/property" metric, the targets, or a target's property names.
   DataCollectionError getMetricFromSmclp(const wchar_t *name, wchar_t *buffer, size_t size);
   DataCollectionError getTargetListFromSmclp(const wchar_t *target, StringList **list);
   DataCollectionError getPropertyListFromSmclp(const wchar_t *target, StringList **list);
   // NOT_SUPPORTED without a driver that has metrics.
   DataCollectionError getMetricFromDeviceDriver(const wchar_t *name, wchar_t *buffer, size_t size);
   // "query:xpath": the first value the XPath matches in the query's document.
   DataCollectionError getMetricFromNetconf(const wchar_t *name, wchar_t *buffer, size_t size);
   // Each open takes the node's mutex and leaves it held, even when it answers null; its close releases it.
   ObjectArray<AgentParameterDefinition> *openParamList(int origin);
   void closeParamList();
   ObjectArray<AgentTableDefinition> *openTableList();
   void closeTableList();
   ObjectArray<AgentListDefinition> *openListList();
   void closeListList();
   // The node's own catalogue for a client: flags 0x1 the metrics, 0x2 the tables (agent origin only); a missing part is sent with count 0.
   void writeParamListToMessage(OVCPMessage *msg, int origin, uint16_t flags);
   void writeListListToMessage(OVCPMessage *msg);
   // Replaces the agent's catalogue with the arrays, which the node takes (null: none).
   void setAgentCatalogue(ObjectArray<AgentParameterDefinition> *parameters, ObjectArray<AgentListDefinition> *lists,
                          ObjectArray<AgentTableDefinition> *tables);
   // Reads the catalogue from the node's agent, as the configuration poll
   // does; on an agent error, whose code it returns, the node keeps its own.
   uint32_t readAgentCatalogue();

   // The items the agent collects and caches, the node's own and its proxied ones.
   void syncDataCollectionWithAgent(AgentConnection *connection);
   // The same configuration written into msg without sending it (secrets of the zone's part only for an encrypted link); the item count.
   uint32_t fillDataCollectionConfig(OVCPMessage *msg, bool encryptedLink);

   // Maintenance, for clients and for changes around the node. The upload is scheduled; any thread.
   void scheduleDataCollectionSyncWithAgent();
   // The scheduled upload: connects to the agent (a new link sends the configuration as it connects) or sends it on the kept one.
   void dataCollectionSyncCallback();
   // Uploads scheduled and not yet started: 0 or 1.
   uint32_t getPendingAgentSyncCount() const { return m_agentState.syncRequests.load(); }
   // Whether the last upload sent the agent at least one item.
   bool hasItemsCachedOnAgent() const { return m_agentState.syncItemCount.load() > 0; }
   // Wake-on-LAN through the node's interfaces, managed ones first.
   uint32_t wakeUp();
   // A service check by the node's agent on a link of its own; the agent error code, ERR_NOT_CONNECTED without a reachable agent.
   uint32_t checkNetworkService(uint32_t *status, const InetAddress &address, int serviceType, uint16_t port, uint16_t protocol,
                                const wchar_t *request, const wchar_t *response, uint32_t *responseTime);
   // Forgets the deleted object wherever the node names it as poller, proxy or physical container.
   void onObjectDelete(const NetObj &object) override;
   // From the agent, else the cached copy.
   uint32_t readAgentConfiguration(AgentConfigType type, char **content, int64_t *updateTime);
   // Keeps the agent's configuration text (UTF-8; null does nothing) in
   // agent_config_cache, encrypted (see ovcore-nodes-agent-config-cache.h).
   void updateAgentConfigCache(AgentConfigType type, const char *content);
   // A known node found at another address; both hold the poller lock throughout.
   void changeIPAddress(const InetAddress &address);
   void changeZone(int32_t zoneUIN);

   // The node's items that an agent collects as its proxy or source.
   void collectProxyInfo(ProxyInfo *info) override;
   void addAsProxySnmpTarget(ProxyInfo *info) const override;
   std::shared_ptr<AgentConnection> acquireWebServiceProxyConnection() override;
   std::shared_ptr<AgentConnection> acquireSnmpProxyConnection() override;
   // Removing a template also takes the agent policies it installed.
   void onTemplateRemove(const std::shared_ptr<DataCollectionOwner> &source, bool removeDCI) override;

   // States that cannot be read stay 0, the speed as it was.
   void getInterfaceStateFromAgent(uint32_t ifIndex, InterfaceAdminState *adminState, InterfaceOperState *operState, uint64_t *speed);
   void getInterfaceStateFromSNMP(SNMP_Transport *transport, const Interface &iface, InterfaceAdminState *adminState,
                                  InterfaceOperState *operState, uint64_t *speed);
   // So that the children's status polls cost a few requests instead of several an interface.
   void readInterfaceStatesAhead(SNMP_Transport *transport, const std::vector<std::shared_ptr<NetObj>> &children, bool agentAvailable);
   // Polls an interface's status must agree on before it changes; 0 takes the server's setting.
   int32_t getRequiredPollCount() const;
   void setRequiredPollCount(int32_t count);
   // Forgets the link-layer neighbours learned on the interface index: the node's list is replaced by one without them.
   void invalidateLinkLayerNeighbor(uint32_t ifIndex);
   // A wireless controller's access points from its driver, new for the caller.
   ObjectArray<AccessPointInfo> *getAccessPoints();
   // The state the driver reports over the caller's transport; unknown without a driver.
   AccessPointState getAccessPointState(AccessPoint *accessPoint, SNMP_Transport *transport, const StructArray<RadioInterfaceInfo> &radios);
   // Copies of the stations the topology poll found (0: all); null when the node has none.
   ObjectArray<WirelessStationInfo> *getWirelessStations(uint32_t accessPointId) const;
   void writeWsListToMessage(OVCPMessage *msg, uint32_t accessPointId) const;

   // The poll manager's due tests: true when the poll is due and now taken.
   bool lockForStatusPoll() override;
   bool lockForConfigurationPoll();
   bool lockForDiscoveryPoll() override;
   bool lockForRoutingTablePoll() override;
   bool lockForTopologyPoll() override;
   bool lockForIcmpPoll() override;
   bool isProxyAgentRestarting();
   // The runtime flags (NDF_*): set and clear change only the given bits.
   uint32_t getRuntimeFlags() const;
   void setRuntimeFlags(uint32_t flags);
   void clearRuntimeFlags(uint32_t flags);
   // A configuration poll, run by the poll manager's next scan; the full one checks every capability again.
   void requestConfigurationPoll(bool recheckCapabilities = false);
   void requestFullConfigurationPoll();

   // The cluster the node is a member of; empty when none.
   std::shared_ptr<Cluster> getCluster() const;
   bool holdsClusterResource(uint32_t resourceId) const override;
   // The interfaces as the device reports them now, new for the caller; null when they cannot be read.
   InterfaceList *getInterfaceList();
   void checkInterfaceNames(InterfaceList *interfaces);
   // An entry for each virtual address of a virtual router the node is master of.
   void addVrrpInterfaces(InterfaceList *interfaces);
   // The virtual routers the topology poll found; null for none.
   void setVrrpInfo(const std::shared_ptr<VrrpInfo> &vrrpInfo);
   // The first child interface that matches, or none; names compare case-blind.
   std::shared_ptr<Interface> findInterfaceByIndex(uint32_t ifIndex) const;
   std::shared_ptr<NetObj> findInterfaceObjectByIndex(uint32_t ifIndex) const override;
   std::shared_ptr<Interface> findInterfaceByName(const wchar_t *interfaceName) const;
   std::shared_ptr<Interface> findInterfaceByAlias(const wchar_t *alias) const;
   std::shared_ptr<Interface> findInterfaceByLocation(const InterfacePhysicalLocation &location) const;
   std::shared_ptr<Interface> findInterfaceByMAC(const MacAddress &macAddress) const;
   std::shared_ptr<Interface> findInterfaceByIP(const InetAddress &address) const;
   std::shared_ptr<Interface> findInterfaceBySubnet(const InetAddress &subnet) const;
   std::shared_ptr<Interface> findInterfaceInSameSubnet(const InetAddress &address) const;
   std::shared_ptr<Interface> findBridgePort(uint32_t bridgePort) const;
   bool isMyIP(const InetAddress &address) const;
   // The other end of the node's link.
   std::shared_ptr<NetObj> findConnectionPoint(uint32_t *localIfId, uint8_t *localMac, int *type);
   // The node's own agent cache mode: AGENT_CACHE_DEFAULT (0) takes the server's default.
   int16_t getAgentCacheModeSetting() const override;
   // 0 while the node is in service.
   time_t getDecommissionTime() const;
   void setDecommissionTime(time_t decommissionTime);
   // ICMP polling setting: 0 follows the server flag, 1 on, anything else off.
   int getIcmpPolling() const;
   void setIcmpPolling(int icmpPolling);
   // Empty until a configuration poll has read it over SNMP.
   SNMP_ObjectId getSnmpObjectId() const;
   // Whether the node keeps ICMP statistics: its own setting, or with 0 the server's.
   bool isIcmpStatCollectionEnabled() const;
   // The targets the node keeps statistics of and their figures; false, with
   // every output 0, when the target has no collector or no sample yet.
   StringList getIcmpStatCollectors() const;
   bool getIcmpStatistics(const wchar_t *target, uint32_t *last, uint32_t *min, uint32_t *max, uint32_t *average, uint32_t *loss,
                          uint32_t *jitter) const;
   // Every collector to the new number of samples, keeping the newest.
   void updateIcmpStatisticPeriod(uint32_t period);
   // Returns once the poll ended; the ICMP poll state completes in every case.
   void icmpPoll(PollerInfo *poller) override;
   // Local answers are taken on a poller worker once all are in, so no worker waits for a missing one.
   void doIcmpPoll(PollerInfo *poller) override;
   // One target's ping, through the proxy's agent when given.
   void icmpPollAddress(AgentConnection *proxy, const wchar_t *target, const InetAddress &address);
   // The additional addresses the ICMP poll pings, as "A:" targets.
   void setIcmpTargets(const InetAddressList &targets);

   // A new interface below the node, linked to its subnets and announced; none when the hook rejects it.
   std::shared_ptr<Interface> createNewInterface(InterfaceInfo *info, bool manuallyCreated, bool fakeInterface);
   // The same for one address and MAC address (ifIndex 1, type other).
   std::shared_ptr<Interface> createNewInterface(const InetAddress &address, const MacAddress &macAddress, bool fakeInterface);
   // Deletes the interface, unlinking the node from each subnet that no other interface of it has an address in.
   void deleteInterface(Interface *iface);
   // The same for an interface the device no longer reports, announced (SYS_IF_DELETED) and told to the poll.
   void deleteObsoleteInterface(Interface *iface);
   // Searches the component tree, then the hardware inventory.
   bool getComponentIdentification(const wchar_t *serialNumber, String *vendor, String *model) const;

   // The hardware part of the configuration poll; false, keeping the list, when nothing was read.
   bool updateHardwareComponents(PollerInfo *poller, uint32_t requestId);
   // The inventory as JSON, new for the caller; null when never read.
   json_t *getHardwareComponentsAsJSON() const;

   // Syslog: the count of messages bound to the node, and the code page of their texts (empty: the server's default).
   void incSyslogMessageCount();
   uint64_t getSyslogMessageCount() const;
   std::string getSyslogCodepage() const;
   void setSyslogCodepage(const char *codepage);

   // Reconciliation after the configuration poll, on the node's poller thread. True when an interface changed.
   bool updateInterfaceConfiguration(uint32_t requestId);
   // Port flags and locations from the ENTITY-MIB tree below the component.
   void updateInterfacesFromEntityMib(const Component *component);
   // Binds the node to the subnets of its addresses and unlinks it from the others.
   void checkSubnetBinding();
   // Whether the candidate holds this node's primary address without contradicting SNMP identity.
   bool isDuplicateOf(Node *candidate, wchar_t *reason, size_t reasonSize);
   // 0 no duplicate in the zone, 1 this node is to go, 2 the other one (which *duplicate receives).
   int checkForDuplicates(std::shared_ptr<Node> *duplicate, wchar_t *reason, size_t reasonSize);
   // Called on the node that stays: takes over the duplicate's own items it lacks and its templates applied by hand.
   void reconcileWithDuplicateNode(Node *duplicate);
   // A host name for the node (64 characters) and the method that gave it.
   bool resolveName(bool useOnlyDNS, wchar_t *name, const wchar_t **method);
   // hypervisorType holds 32 characters, hypervisorInfo 256.
   NodeType detectNodeType(wchar_t *hypervisorType, wchar_t *hypervisorInfo);
   static const wchar_t *typeName(NodeType type);
   // Joins and leaves clusters as their automatic binding rules decide.
   void updateClusterMembership();
   // Vendor, product and serial number from the agent, else the device driver and the ENTITY-MIB chassis; true when one changed.
   bool updateSystemHardwareInformation(PollerInfo *poller, uint32_t requestId);
   // The agent's package table against the kept list, each difference an event; false, keeping the list, when the table cannot be read.
   bool updateSoftwarePackages(PollerInfo *poller, uint32_t requestId);
   // Resolves the primary host name again and moves the node to the address it now has.
   void updatePrimaryIpAddr();
   // Uptime and restarts, location, agent health and clock offset.
   void statusPollFollowUp(uint32_t requestId);
   time_t getBootTime() const;

   // The status poll; runs under the poller lock.
   void statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   // Waits for the ping without a poller worker.
   using Pollable::doStatusPoll;
   void doStatusPoll(PollerInfo *poller) override;
   // The network path check names the failed element in front of a node that merely cannot be reached.
   NetworkPathCheckResult checkNetworkPath(uint32_t requestId, const StatusPollProxyEvidence &evidence);
   NetworkPathCheckResult checkNetworkPathLayer2(uint32_t requestId, bool secondPass, const StatusPollProxyEvidence &evidence);
   // The root cause the last status poll stored; empty when none.
   NetworkPathCheckResult getNetworkPathCheckResult() const;
   // An SSH login (NETCONF session) through the node's SSH (NETCONF) proxy.
   bool checkSshConnection();
   bool checkNetconfConnection();
   // The MAC address of the interface holding the primary address; all zero when there is none.
   MacAddress getPrimaryMacAddress() const;
   // The switch's forwarding database as the topology last learned it.
   std::shared_ptr<ForwardingDatabase> getSwitchForwardingDatabase() const;
   void setSwitchForwardingDatabase(std::shared_ptr<ForwardingDatabase> database);
   // Since when the node is unreachable; 0 while it is reachable.
   time_t getDownSince() const;

   // The configuration poll's probes, called without the node's mutex; true when one changed a property to save.
   bool confPollAgent();
   bool confPollNetconf();
   bool confPollModbus();
   // The agent's shared secret (confidential: for the agent link only).
   String getSharedSecret() const;
   void setSharedSecret(const wchar_t *secret);
   // The SM-CLP names and NETCONF capabilities the last poll found (empty: none).
   StringList getSmclpMetrics() const;
   StringList getNetconfCapabilities() const;
   // Where and as whom the NETCONF proxy agent reaches the device, read at once. Confidential: the password goes to the agent only.
   NetconfTarget getNetconfTarget() const;
   // One line of text (the agent's "System.Uname" or sysDescr); empty when unknown.
   String getSysDescription() const;
   // What the device driver keeps of the device; none until its analysis.
   std::shared_ptr<DriverData> getDriverData() const;
   // The usable addresses of the node's interfaces other than the primary one.
   std::vector<InetAddress> getOtherInterfaceAddresses() const;

   // The node's views for clients and scripts; each copies under the node's lock and builds from the copy.
   json_t *getSoftwarePackagesAsJSON(const wchar_t *filter) const;
   json_t *getRadioInterfacesAsJson() const;
   // The inventory, or only RCC_NO_SOFTWARE_PACKAGE_DATA / RCC_NO_HARDWARE_DATA.
   void writePackageListToMessage(OVCPMessage *msg) const;
   void writeHardwareListToMessage(OVCPMessage *msg) const;
   // Serial numbers of the component tree and the hardware inventory but the node's own; null when the node has neither.
   StringSet *getComponentSerialNumbers() const;
   // The first parent that is a wireless domain.
   std::shared_ptr<WirelessDomain> getWirelessDomain() const;
   // The stations the topology poll found; the node takes the list (null: none).
   void setWirelessStations(ObjectArray<WirelessStationInfo> *stations);
   // Script views: arrays of copies, or of the objects' own script objects that the VM's security context lets the script read.
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   // Templates and parents that do not trust the node are left out.
   OVSL_Value *getParentsForOVSL(OVSL_VM *vm) override;
   OVSL_Value *getInterfacesForOVSL(OVSL_VM *vm);
   OVSL_Value *getHardwareComponentsForOVSL(OVSL_VM *vm) const;
   OVSL_Value *getComponentAssetsForOVSL(OVSL_VM *vm) const;
   OVSL_Value *getSoftwarePackagesForOVSL(OVSL_VM *vm) const;
   // The filter is a case-blind regular expression, wildcard pattern or substring.
   OVSL_Value *getInstalledPackagesForOVSL(OVSL_VM *vm, const wchar_t *filter, bool isRegex) const;
   OVSL_Value *getOSPFAreasForOVSL(OVSL_VM *vm) const;
   OVSL_Value *getOSPFNeighborsForOVSL(OVSL_VM *vm) const;
   OVSL_Value *getWirelessStationsForOVSL(OVSL_VM *vm, uint32_t accessPointId) const;
   // What the node is tied to elsewhere, as script values.
   OVSL_Value *getClusterForOVSL(OVSL_VM *vm) const;
   OVSL_Value *getZoneForOVSL(OVSL_VM *vm) const;
   OVSL_Value *getZoneProxyAssignmentsForOVSL(OVSL_VM *vm) const;
   OVSL_Value *getZoneProxyStatusForOVSL(OVSL_VM *vm) const;
   OVSL_Value *getObservationPointsForOVSL(OVSL_VM *vm) const;
   bool isObserved() const;
   OVSL_Value *getTunnelForOVSL(OVSL_VM *vm) const;

   // Flag NODE_JSON_SECRETS adds the logins, passwords and shared secret; ask NodeJsonCarriesSecrets before setting it.
   json_t *toJson(uint32_t flags) override;
   uint32_t getRackPlacement(json_t *placement) const override;

   // "ssh.login" and "ssh.port"; the SSH password is never an attribute.
   bool getObjectAttribute(const wchar_t *name, wchar_t **value, bool *isAllocated) const override;
   // False, writing nothing, before the agent's first bulk batch.
   bool fillReconciliationStatusMessage(OVCPMessage *msg) const;
   // Unmanaged until recommissioned, or deleted once expired.
   void decommission(time_t expirationTime, bool clearIpAddresses);
   // The node stays unmanaged.
   void recommission();
   // 64 hexadecimal digits; empty without a pinned certificate.
   String getAgentCertificateFingerprint() const;

   // Null when the driver gave none within the expiration time.
   std::shared_ptr<DeviceView> getDeviceView() const;
   // The JSON schema of the agent's AI tools; empty when it has none.
   String getAIToolsSchema() const;

   // The agent link's tunnels and TLS record. A tunnel the server opens to the agent; empty when none.
   std::shared_ptr<AgentTunnel> establishReverseAgentTunnel(bool *plainAllowed);
   // Queues the removal of the agent's policies that no template of the
   // node (or of its clusters) has, and lets each template deploy its own.
   void checkAgentPolicyBinding(const std::shared_ptr<AgentConnectionEx> &connection);
   // 0 disabled, 1 allowed, 2 required.
   int16_t getAgentTlsMode() const;
   void setAgentTlsMode(int16_t mode);
   // False when no fingerprint is pinned.
   bool getAgentCertificateFingerprint(uint8_t *fingerprint) const;
   // The agent refused a plain connection; never saved.
   bool isAgentTlsRequired() const;
   // An agent refused a plain link: it takes TLS tunnels and wants them.
   void markAgentTlsRequired();

   // Each shared list is replaced whole. Locks nest: poller mutex, topology mutex, child list, interface.
   void topologyPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   void routingTablePoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   // Offers the neighbours in the node's ARP cache and routing table to discovery (passive discovery).
   void discoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   // Names, descriptions and aliases of the interface objects brought in line with the device, for the client that asked.
   void updateInterfaceNames(ClientSession *requester, uint32_t requestId);
   // The cached table while it is at most 120 s old, else a fresh read.
   std::shared_ptr<RoutingTable> getRoutingTable();
   // The cached table as it stands, never read here.
   std::shared_ptr<RoutingTable> getCachedRoutingTable() const;
   // The interface and source address the cached table sends destination through; false without a cached table or a route.
   bool getOutwardInterface(const InetAddress &destination, InetAddress *sourceAddress, uint32_t *ifIndex);
   std::shared_ptr<VlanList> getVlans() const;
   std::shared_ptr<LinkLayerNeighbors> getLinkLayerNeighbors() const;
   // Exchanged whole: readers keep the snapshot they copied.
   void setLinkLayerNeighbors(std::shared_ptr<LinkLayerNeighbors> neighbors);
   std::shared_ptr<ComponentTree> getComponents() const;
   // Copies under the node's lock; areas sorted by id, neighbours by router id, then ifIndex.
   std::vector<OSPFArea> getOspfAreas() const;
   std::vector<OSPFNeighbor> getOspfNeighbors() const;
   uint32_t getOspfRouterId() const;
   // The LLDP local port table, as the configuration poll reads it.
   void setLldpLocalPorts(std::vector<LLDP_LOCAL_PORT_INFO> ports);
   bool getLldpLocalPortInfo(uint32_t idSubtype, const uint8_t *id, size_t idLength, LLDP_LOCAL_PORT_INFO *port) const;
   bool getLldpLocalPortInfo(uint32_t portNumber, LLDP_LOCAL_PORT_INFO *port) const;
   void showLLDPInfo(ServerConsole *console) const;
   // Empty when no radio has the index; size in characters.
   void getRadioName(uint32_t rfIndex, wchar_t *buffer, size_t size) const;
   // The layer-2 map around the node out to radius hops.
   std::shared_ptr<NetworkMapObjectList> getAndUpdateL2Topology(uint32_t *rcc, int radius, bool useL1Topology);
   std::shared_ptr<NetworkMapObjectList> buildL2Topology(int radius, bool includeEndNodes, bool useL1Topology, bool includeWirelessClients,
                                                         NetworkMap *map);
   // Appends a link for every interface peered with the node nodeId.
   void getL2Connections(uint32_t nodeId, ObjectArray<ObjLink> *links) const;

   // A client modification is read and checked whole before any of it is applied.
   void fillMessageLockedEssential(OVCPMessage *msg, uint32_t userId) override;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   void fillMessageUnlocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   uint32_t modifyFromMessageInternalStage2(const OVCPMessage &msg, ClientSession *session) override;
   uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session) override;
   // Called with m_mutex held.
   uint32_t updateFlags(uint32_t flags, uint32_t mask) override;
   json_t *getChassisPlacement() const override;
   // Reads the performance objects from the agent first when they are missing or old.
   void writeWinPerfObjectsToMessage(OVCPMessage *msg);
   void writeOSPFDataToMessage(OVCPMessage *msg);
   // Adds the SM-CLP metric names the configuration poll found.
   void getSmclpMetrics(StringSet *metrics) const;

   // What the node answers of itself; network reads run without a node lock held.
   DataCollectionError getInternalMetric(const wchar_t *name, wchar_t *buffer, size_t size) override;
   DataCollectionError getInternalTable(const wchar_t *name, std::shared_ptr<Table> *result) override;
   DataCollectionError collectDeviceMetric(DCItem &item, const wchar_t *name, wchar_t *buffer, size_t size) override;
   DataCollectionError collectDeviceTable(DCTable &item, const wchar_t *name, std::shared_ptr<Table> *table) override;
   // Traffic observation of the observation point the node hosts.
   DataCollectionError getMetricFromOwnSource(int origin, const wchar_t *name, wchar_t *buffer, size_t size) override;
   DataCollectionError getTableFromOwnSource(int origin, const wchar_t *name, std::shared_ptr<Table> *table) override;
   const wchar_t *getUnreachableReason(int origin) const override;
   bool canCacheOnAgent(int origin, bool namedSnmpAgent) const override;
   bool isLocalManagement() const override { return (getCapabilities() & NC_IS_LOCAL_MGMT) != 0; }
   // The statistic of the collector the metric names.
   DataCollectionError getIcmpStatistic(const wchar_t *metric, IcmpStatFunction function, wchar_t *buffer, size_t size) const;
   // The outputs are set only when a next hop is found.
   bool getNextHop(const InetAddress &source, const InetAddress &destination, InetAddress *nextHop, InetAddress *route, uint32_t *ifIndex,
                   bool *isVpn, wchar_t *name);
   // Access points of the node's wireless domain that it controls (in the state); 0 outside any domain.
   uint32_t getAccessPointCount(AccessPointState state) const;
   uint32_t getAccessPointCount() const;
   // Client result codes; a missing right is RCC_ACCESS_DENIED before any read.
   uint32_t getMetricForClient(int origin, uint32_t userId, const wchar_t *name, wchar_t *buffer, size_t size) override;
   uint32_t getListForClient(int origin, uint32_t userId, const wchar_t *name, StringList **list) override;
   uint32_t getTableForClient(int origin, uint32_t userId, const wchar_t *name, std::shared_ptr<Table> *table) override;
   int64_t getSnmpTrapCount() const;
   // Replaces the cached routing table, as a routing table poll does.
   void setCachedRoutingTable(std::shared_ptr<RoutingTable> routingTable);

 protected:
   // "AgentEnv:" changes reach the connected agent at once.
   void onCustomAttributeChange(const wchar_t *name, const wchar_t *value) override;

 private:
   uint32_t dataCollectionSyncDelay() const;
   bool clearDeletedReference(uint32_t &reference, const NetObj &object, const wchar_t *what);

   // The private steps of each aspect, in core/nodes' internal headers.
   friend struct NodeAccessSteps;
   friend struct NodeAgentLinkSteps;
   friend struct NodeChangeSteps;
   friend struct NodeClientView;
   friend struct NodeConfPollSteps;
   friend struct NodeIcmpPollSteps;
   friend struct NodeIdentitySteps;
   friend struct NodeInterfaceSync;
   friend struct NodePathCheckSteps;
   friend struct NodePersistence;
   friend struct NodePollLocks;
   friend struct NodeStatusFollowUp;
   friend struct NodeTopologySteps;

   // The node's settings and state by aspect; each type's header states the lock it is under.
   NodeSnmpSettings m_snmp;
   NodeAgentSettings m_agent;
   NodeAgentState m_agentState;
   NodeAgentLink m_agentLink;
   NodeReceivedMessages m_received;
   NodeStatusPollState m_pollState;
   // As the last committed write of the node's row left them; none before
   // the row is loaded or written.
   std::optional<NodeRuntimeRow> m_savedRuntimeRow;
   NodeTopologyCaches m_topology;
   OspfRouterData m_ospf;
   NodeIcmpState m_icmp;
   NodeRemoteAccess m_remoteAccess;
   NodeIndustrialAccess m_industrial;
   NodeSystemInfo m_system;
   NodePlacement m_placement;
   NodeInventory m_inventory;
   NodeCatalogue m_catalogue;
   NodeDeviceState m_device;
   int32_t m_zoneUIN = 0;
   InetAddress m_primaryIpAddress;
   String m_primaryHostName;
   String m_sysName;
   String m_lldpNodeId;
   uint8_t m_bridgeBaseAddress[6] = {};
   size_t m_bridgeBaseAddressLength = 0;
   uint64_t m_capabilities = 0;
   std::atomic<uint64_t> m_downEventId{0};
   std::atomic<uint64_t> m_agentDownEventId{0};
   NodeHardwareId m_hardwareId;
   NodeProxies m_proxies;
   uint32_t m_pollerNode = 0;
   uint64_t m_expectedCapabilities = 0;
   uint8_t m_stpBridgeId[6] = {};
   size_t m_stpBridgeIdLength = 0;
   ProxyConnectionSlot m_proxyConnections[PROXY_TYPE_COUNT];
   time_t m_decommissionTime = 0;
   int32_t m_requiredPollCount = 0;

   // The status poll's own (node-status-poll*.cpp), in memory only.
   friend class NodeStatusPoll;

   // Consecutive interface updates that got an empty list (in memory only).
   std::atomic<int32_t> m_emptyInterfaceListsInRow{0};

   // The distinct source nodes of the agent items at the last data collection change.
   std::vector<uint32_t> m_sourceNodes;
};

// Runs NETCONF RPCs in order through the node's NETCONF proxy agent, which
// stops at the first RPC that fails; each reply slot gets a new UTF-8 text
// for the caller (MemFree) or null. Returns how many replies came (an error
// reply counts), or -1; *error is the agent's error code.
int ExecuteNetconfRpcBatch(Node *node, int count, const char *const *requests, char **replies, uint32_t timeout, uint32_t *error);
// A batch of one: the reply document (the caller frees it with MemFree) or
// null.
char *ExecuteNetconfRpc(Node *node, const char *request, uint32_t timeout, uint32_t *error);

// The layer-3 path from source to destination along the nodes' VPN
// connectors, attached networks and routing tables, through a zone proxy
// when the source is the server's own node, for at most 30 hops; complete
// when it reached the destination. Never null.
std::shared_ptr<NetworkPath> TraceRoute(const std::shared_ptr<Node> &source, const std::shared_ptr<Node> &destination);
// The layer-2 path from source to the destination's MAC address through the
// switches' forwarding databases and interface peers, for at most 30
// switches. Never null.
std::shared_ptr<NetworkPath> TraceL2Path(const std::shared_ptr<Node> &source, const std::shared_ptr<Node> &destination);
