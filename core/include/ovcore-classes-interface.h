// A network interface of a node: its addresses, hardware address, VLANs,
// OSPF data, link-layer peer, the states its node's status poll reads and
// the states saved while a target above it is in maintenance.
//
// The parent node is the first parent that is a node; until the interface
// is linked, the node given at construction or stored in the row. A loaded
// interface takes its zone from that node and links under it after the
// tree load. Stored in "interfaces", "interface_address_list" and
// "interface_vlan_list"; the class's own change bit is CHANGE_INTERFACE_DATA.
//
// Thread-safety: fields are read and written under the object's mutex;
// list getters return copies. Operations that post events or touch the
// peer release the mutex first, so no two interfaces' mutexes are held at
// once.
//
// Invariants: an interface that is excluded from topology or a loopback has
// no entry in the address indexes; while it is in the store, every other
// address of its list has one (in its zone's index with zoning on, else in
// the global index).
#pragma once

#include "ovcore-comm-icmp-stats.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-topology-link-layer.h"

#include <ovarray.h>
#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovqueue.h>
#include <ovsharedstring.h>
#include <ovsrvndd.h>
#include <ovstring.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class AccessPoint;
class Cluster;
class Event;
class Node;
class SNMP_Transport;

// The interface's own row and lists.
#define CHANGE_INTERFACE_DATA 0x00000080u

// Interface flags (object flags).
#define IF_SYNTHETIC_MASK 0x00000001
#define IF_PHYSICAL_PORT 0x00000002
#define IF_EXCLUDE_FROM_TOPOLOGY 0x00000004
#define IF_LOOPBACK 0x00000008
#define IF_CREATED_MANUALLY 0x00000010
#define IF_PEER_REFLECTION 0x00000020
#define IF_INCLUDE_IN_ICMP_POLL 0x00000040
#define IF_DISABLE_SNMP_STATUS_POLL 0x00000080
#define IF_DISABLE_ICMP_STATUS_POLL 0x00000100
#define IF_DISABLE_AGENT_STATUS_POLL 0x00000200
#define IF_OSPF_INFORMATION 0x00000400
#define IF_USER_FLAGS_MASK 0x000003C4
#define IF_EXPECTED_STATE_MASK 0x30000000
#define IF_EXPECTED_STATE_SHIFT 28

#define IF_EXPECTED_STATE_UP 0
#define IF_EXPECTED_STATE_DOWN 1
#define IF_EXPECTED_STATE_IGNORE 2
#define IF_EXPECTED_STATE_AUTO 3

#define IFTYPE_OTHER 1
#define IFTYPE_SOFTWARE_LOOPBACK 24

#define MAX_IFTABLE_SUFFIX_LENGTH 16

// 802.1x port states with events of their own; a port forced unauthorised
// is at least major.
#define DOT1X_PAE_FORCE_UNAUTH 9
#define DOT1X_BACKEND_FAIL 4
#define DOT1X_BACKEND_TIMEOUT 5

// What a target's maintenance saved of the interface, to announce afterwards
// what changed meanwhile.
struct InterfaceState
{
   int32_t status;
   int32_t lastKnownOperState;
   int32_t lastKnownAdminState;
   int32_t dot1xPaeState;
   int32_t dot1xBackendState;
   int16_t stpPortState;
};

class Interface : public NetObj
{
 public:
   // For loading.
   Interface();
   // A new interface of the node; hidden until published.
   Interface(const wchar_t *name, uint32_t parentNodeId, int32_t zoneUIN);
   // Holds the addresses of a node that reports no interface list.
   Interface(const InetAddressList &addresses, int32_t zoneUIN, bool syntheticMask);
   // As the configuration poll makes it from a reported interface.
   Interface(const wchar_t *name, const wchar_t *ifName, const wchar_t *description, uint32_t ifIndex, const InetAddressList &addresses,
             uint32_t ifType, int32_t zoneUIN);
   ~Interface() override;

   void prepareForDeletion() override;
   void onObjectDelete(const NetObj &object) override;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   // Every member is checked before any is applied, and the peer is
   // linked before the other members.
   uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session) override;
   uint32_t modifyFromJSONInternalStage2(json_t *data, GenericClientSession *session) override;
   // Only the user flags change; a change of the exclude-from-topology or
   // loopback bit moves the addresses into or out of the address indexes.
   uint32_t updateFlags(uint32_t flags, uint32_t mask) override;
   int getObjectClass() const override { return OBJECT_INTERFACE; }
   int32_t getZoneUIN() const override;
   InetAddress getPrimaryIpAddress() const override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool saveRuntimeData(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   void postLoad() override;
   // Announces the change to every parent; unmanaged, the peer is cleared
   // on both sides while "Objects.Interfaces.ClearPeerOnUnmanage" is on.
   void onMgmtStatusChange(bool isManaged, int oldStatus) override;
   json_t *toJson(uint32_t flags) override;
   // An object of the script class "Interface".
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   std::shared_ptr<Node> getParentNode() const;
   // The same node, for callers that need only what every object has.
   std::shared_ptr<NetObj> getParentNodeObject() const;
   // 0 without a parent node.
   uint32_t getParentNodeId() const;
   // "<none>" without a parent node.
   String getParentNodeName() const;

   InetAddressList getIpAddressList() const;
   bool hasIpAddress(const InetAddress &address) const;
   // The interface's address in the same subnet as the given one, or the invalid address.
   InetAddress getSameSubnetAddress(const InetAddress &address) const;
   // The first unicast address, else the first one, else the invalid address.
   InetAddress getFirstIpAddress() const;
   MacAddress getMacAddress() const;
   String getDescription() const;
   void setDescription(const wchar_t *description);
   String getIfName() const;
   String getIfAlias() const;
   void setIfAlias(const wchar_t *alias);
   uint32_t getMtu() const;
   void setMtu(uint32_t mtu);
   uint32_t getFlags() const;
   // The whole flags word; the address index entries follow the exclude
   // and loopback bits.
   void setFlags(uint32_t flags);
   // Excluded by flag, or a loopback interface: kept out of the address
   // indexes.
   bool isExcludedFromTopology() const;
   int getExpectedState() const;
   uint32_t getIfIndex() const;
   // The event that reported the interface down or disabled; written by
   // the event processing threads.
   uint64_t getLastDownEventId() const { return m_lastDownEventId.load(std::memory_order_relaxed); }
   void setLastDownEventId(uint64_t eventId) { m_lastDownEventId.store(eventId, std::memory_order_relaxed); }
   void setIfIndex(uint32_t ifIndex);
   uint32_t getIfType() const;
   // Empty when the row is addressed by the ifIndex alone.
   std::vector<uint32_t> getIfTableSuffix() const;
   void setIfTableSuffix(int length, const uint32_t *suffix);
   bool isPhysicalPort() const;
   // What the device reports of the interface, as the configuration poll
   // copies it in.
   void setIfName(const wchar_t *ifName);
   void setIfType(uint32_t ifType);
   uint64_t getMaxSpeed() const;
   void setMaxSpeed(uint64_t speed);
   // The interface this one is a sub-interface of; 0 none.
   uint32_t getParentInterfaceId() const;
   void setParentInterfaceId(uint32_t interfaceId);
   InterfacePhysicalLocation getPhysicalLocation() const;
   // A port with its place in the device; other interfaces are not physical.
   void setPhysicalPort(const InterfacePhysicalLocation &location);
   void setPhysicalLocation(const InterfacePhysicalLocation &location);
   // The port's number in the bridge MIB, whose spanning tree state the
   // status poll reads; 0 none.
   void setBridgePortNumber(uint32_t portNumber);
   uint32_t getBridgePortNumber() const;
   // Bits per second; 0 when not known.
   uint64_t getSpeed() const;
   void setSpeed(uint64_t speed);
   // Traffic as tenths of a percent of the speed (0 to 1000), -1 when not
   // known; written from the interface's traffic items.
   int32_t getInboundUtilization() const;
   void setInboundUtilization(int32_t utilization);
   int32_t getOutboundUtilization() const;
   void setOutboundUtilization(int32_t utilization);
   uint32_t getPeerNodeId() const;
   uint32_t getPeerInterfaceId() const;
   InterfaceAdminState getAdminState() const;
   InterfaceOperState getOperState() const;
   // The operational state the status poll last took after enough polls.
   int16_t getConfirmedOperState() const;
   // The states as a configuration poll reads them from the device; the
   // status follows at the interface's next status poll.
   void setStates(InterfaceAdminState adminState, InterfaceOperState operState);
   LinkLayerProtocol getPeerDiscoveryProtocol() const;
   time_t getPeerLastUpdated() const;
   // A copy; empty when the interface has no VLAN list.
   IntegerArray<uint32_t> getVlans() const;
   bool hasSavedMaintenanceState(uint32_t targetId) const;

   // Link-layer peer. A change of peer raises SYS_IF_PEER_CHANGED for each
   // parent; the same peer again only renews the time it was last seen.
   void setPeer(NetObj *node, Interface *iface, LinkLayerProtocol protocol, bool reflection);
   void setPeer(AccessPoint *ap, LinkLayerProtocol protocol);
   // Makes the two interfaces each other's manual peers; false when they
   // are the same object or either has no parent node.
   static bool setPeerInterface(const std::shared_ptr<Interface> &iface, const std::shared_ptr<Interface> &other);
   // The caller holds the mutex.
   void clearPeerData();
   void clearPeer();
   // Clears a peer not seen for maxAge seconds; true when it did.
   bool clearExpiredPeerData(uint32_t maxAge);

   // Addresses, kept in step with the address indexes.
   void addIpAddress(const InetAddress &address);
   void deleteIpAddress(InetAddress address);
   void clearIpAddresses();
   // Only for an interface with exactly one address.
   void setIpAddress(const InetAddress &address);
   void setNetMask(const InetAddress &address);
   bool hasAddressInSubnet(const InetAddress &subnet) const;
   bool hasAddressInSameSubnet(const InetAddress &address) const;
   bool isPointToPoint() const;
   void updateZoneUIN();

   void setMacAddress(const MacAddress &address, bool updateMacDatabase);
   // Takes ownership of the list, which may be null.
   void updateVlans(IntegerArray<uint32_t> *vlans);
   void setOSPFInformation(uint32_t area, int16_t type, int16_t state);
   void clearOSPFInformation();
   // False, outputs untouched, when the interface is no OSPF interface.
   bool getOSPFInformation(uint32_t *area, int16_t *type, int16_t *state) const;
   // The spanning tree and 802.1x states as the status poll last read them; 0 when never read.
   int16_t getStpPortState() const;
   int16_t getDot1xPaeAuthState() const;
   int16_t getDot1xBackendAuthState() const;
   // The parent node's ICMP statistic of this interface as text; false without a parent node or
   // when the node has collected none for it.
   bool getIcmpStatistic(IcmpStatFunction function, wchar_t *buffer, size_t size) const;

   // The polls a status change takes to be confirmed; 0 follows the node.
   void setRequiredPollCount(int32_t count);
   int32_t getRequiredPollCount() const;
   void setExcludeFromTopology(bool excluded);
   void setIncludeInIcmpPoll(bool included);
   // The caller holds the mutex.
   void setExpectedStateInternal(int state);
   void setExpectedState(int state);

   // The object name for a device's interface name: the name pattern of
   // "Objects.Interfaces.NamePattern" expanded for this interface, or the
   // name itself without a pattern; buffer holds NAME_SIZE characters.
   void expandName(const wchar_t *ifName, wchar_t *buffer);

   void saveStateBeforeMaintenance(uint32_t targetId);
   void generateEventsAfterMaintenace(uint32_t targetId);
   void saveStateForTargetMaintenance(uint32_t targetId) override { saveStateBeforeMaintenance(targetId); }
   void announceChangesAfterTargetMaintenance(uint32_t targetId) override { generateEventsAfterMaintenace(targetId); }

   // Wakes the host by Wake-on-LAN; RCC_NO_MAC_ADDRESS without a MAC
   // address or an IPv4 address, RCC_COMM_FAILURE when the packet cannot go.
   uint32_t wakeUp();

   // Run by the node's status poll for each of its interfaces, on the
   // node's poller thread: the states from the agent, SNMP or ICMP become
   // a status that is taken only after the required number of polls, and
   // the spanning tree and 802.1x port states are followed. Up and down
   // events go to eventQueue, every other event to the server's queue.
   // cluster and snmpTransport may be null.
   void statusPoll(ClientSession *session, uint32_t rqId, ObjectQueue<Event> *eventQueue, Cluster *cluster, SNMP_Transport *snmpTransport,
                   uint32_t nodeIcmpProxy, bool agentAvailable);
   // Leaves both states as they are when it cannot decide.
   void icmpStatusPoll(uint32_t rqId, uint32_t proxyNodeId, Cluster *cluster, InterfaceAdminState *adminState,
                       InterfaceOperState *operState);
   // A read that fails keeps the stored state.
   void stpStatusPoll(uint32_t rqId, SNMP_Transport *snmpTransport, const Node &node);
   void paeStatusPoll(uint32_t rqId, SNMP_Transport *snmpTransport, Node *node);
   // The objects the status poll will read over the transport, for the
   // node's poll to read ahead for all its interfaces (driver may be null).
   void addReadAheadObjects(Node *node, NetworkDeviceDriver *driver, SNMP_Transport *snmpTransport, bool agentAvailable,
                            std::vector<SNMP_ObjectId> *objects) const;

 private:
   void initNew(const InetAddressList &addresses, int32_t zoneUIN);
   void recomputeLoopbackFlag();
   bool isIndexedByAddress() const { return (m_flags & (IF_EXCLUDE_FROM_TOPOLOGY | IF_LOOPBACK)) == 0; }
   // Puts addresses into, or takes them out of, the index that holds this
   // interface's entries; nothing for an interface outside the store.
   void addToAddressIndex(const InetAddressList &addresses);
   void removeFromAddressIndex(const InetAddressList &addresses);
   // After a change of the flags, with the mutex held.
   void reconcileAddressIndex(bool wasIndexed);
   bool isInStore() const;
   void bindRow(db_statement_t *statement, uint32_t nodeId) const;
   void readRow(db_result_t *result);
   bool saveVlans(db_handle_t *hdb);
   bool saveAddresses(db_handle_t *hdb);
   String maintenanceStatesText() const;
   void readMaintenanceStates(const wchar_t *text);
   void readIfTableSuffix(const wchar_t *text);
   uint32_t checkJSONMembers(json_t *data) const;
   // Under the mutex, after checkJSONMembers.
   void applyJSONMembers(json_t *data);
   // Outside the mutex; false when the named peer went after the check.
   bool applyJSONPeer(json_t *peer);
   void addStateToJson(json_t *json) const;

   static constexpr const wchar_t *STATUS_POLL_TAG = L"poll.status";

   // Status poll steps; the mutex is not held unless said.
   bool agentStatesDue(const Node &node, bool agentAvailable) const;
   bool snmpStatesDue(const Node &node, SNMP_Transport *snmpTransport) const;
   bool stpCheckDue(const Node &node, SNMP_Transport *snmpTransport) const;
   bool paeCheckDue(const Node &node, SNMP_Transport *snmpTransport) const;
   SNMP_ObjectId stpPortStateObject() const;
   void readStates(Node *node, Cluster *cluster, SNMP_Transport *snmpTransport, uint32_t nodeIcmpProxy, bool agentAvailable,
                   InterfaceAdminState *adminState, InterfaceOperState *operState, uint64_t *speed);
   bool readStatesFromAgent(Node *node, InterfaceAdminState *adminState, InterfaceOperState *operState, uint64_t *speed);
   bool readStatesFromSnmp(Node *node, SNMP_Transport *snmpTransport, InterfaceAdminState *adminState, InterfaceOperState *operState,
                           uint64_t *speed);
   void readStatesByIcmp(Node *node, Cluster *cluster, uint32_t nodeIcmpProxy, InterfaceAdminState *adminState,
                         InterfaceOperState *operState);
   int pingViaProxy(uint32_t proxyNodeId, Cluster *cluster);
   int pingDirectly(Cluster *cluster);
   // Addresses worth a ping: unicast, not link-local, not the cluster's
   // synchronisation addresses.
   InetAddressList pingableAddresses(Cluster *cluster) const;
   // The status the states give; may turn the expected state AUTO into UP
   // or DOWN.
   int statusFromStates(InterfaceAdminState adminState, InterfaceOperState operState);
   void changeAutoExpectedState(int state);
   // Polls that must agree before a status change: the interface's own
   // count, else the node's, else the server's.
   int requiredPolls(const Node &node) const;
   // With the mutex held.
   void countStatusPolls(int newStatus, InterfaceOperState operState);
   // The status to show; true when events are due for it. With the mutex
   // held.
   bool acceptStatus(int newStatus, int required, InterfaceAdminState adminState, InterfaceOperState operState, int *shownStatus);
   void storeStates(bool statusChanged, InterfaceAdminState adminState, InterfaceOperState operState, uint64_t newSpeed,
                    uint64_t *oldSpeed);

   // Events the poll and the replay after maintenance share.
   void postStatusEvent(uint32_t sourceId, int expectedState, int status, uint64_t speed, ObjectQueue<Event> *queue) const;
   void postSpeedEvents(uint64_t oldSpeed, uint64_t newSpeed) const;
   void postStpStateEvent(uint32_t sourceId, int16_t oldState, int16_t newState) const;
   void postPaeStateEvents(uint32_t sourceId, int16_t oldState, int16_t newState) const;
   void postBackendStateEvents(uint32_t sourceId, int16_t oldState, int16_t newState) const;
   // With the mutex held.
   void replayMaintenanceChanges(uint32_t targetId, const InterfaceState &saved, const Node &node);

   uint32_t m_parentNodeId = 0;
   uint32_t m_parentInterfaceId = 0;
   uint32_t m_ifIndex = 0;
   MacAddress m_macAddress;
   InetAddressList m_ipAddressList;
   SharedString m_description;
   SharedString m_ifName;
   SharedString m_ifAlias;
   uint32_t m_ifType = IFTYPE_OTHER;
   uint32_t m_mtu = 0;
   uint64_t m_speed = 0;
   uint64_t m_maxSpeed = 0;
   uint64_t m_lastKnownSpeed = 0;
   int32_t m_inboundUtilization = -1;
   int32_t m_outboundUtilization = -1;
   uint32_t m_bridgePortNumber = 0;
   InterfacePhysicalLocation m_physicalLocation;
   uint32_t m_peerNodeId = 0;
   uint32_t m_peerInterfaceId = 0;
   LinkLayerProtocol m_peerDiscoveryProtocol = LL_PROTO_UNKNOWN;
   time_t m_peerLastUpdated = 0;
   // As the last committed runtime save or the load left it in the row.
   time_t m_savedPeerLastUpdated = 0;
   int16_t m_adminState = 0;
   int16_t m_operState = 0;
   int16_t m_pendingOperState = 0;
   int16_t m_confirmedOperState = 0;
   int16_t m_lastKnownOperState = 0;
   int16_t m_lastKnownAdminState = 0;
   int16_t m_dot1xPaeAuthState = 0;
   int16_t m_dot1xBackendAuthState = 0;
   int16_t m_stpPortState = 0;
   int32_t m_pendingStatus = -1;
   int32_t m_statusPollCount = 0;
   int32_t m_operStatePollCount = 0;
   int32_t m_requiredPollCount = 0;
   int32_t m_zoneUIN = 0;
   uint32_t m_ospfArea = 0;
   int16_t m_ospfState = 0;
   int16_t m_ospfType = 0;
   uint32_t *m_ifTableSuffix = nullptr;
   int32_t m_ifTableSuffixLen = 0;
   IntegerArray<uint32_t> *m_vlans = nullptr;
   std::atomic<uint64_t> m_lastDownEventId{0};
   std::map<uint32_t, InterfaceState> m_statesBeforeMaintenance;
};

// The administrative (1 to 3) and operational (1 to 5) state codes as the
// JSON forms spell them; "UNKNOWN" for any other code.
const char *GetInterfaceAdminStateText(int state);
const char *GetInterfaceOperStateText(int state);

// Clears the peer data of an interface or an access point; any other object
// has no peer and is left alone.
void ClearPeerOfObject(uint32_t objectId);
