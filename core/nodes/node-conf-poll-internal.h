// The configuration poll's own steps and probes: capability rechecks,
// identity and name updates, and what the agent, SNMP, Modbus,
// EtherNet/IP and VNC probes learn. Each runs on the poll's thread; only
// the node's .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

struct CIP_Identity;

struct NodeConfPollSteps
{
   // The configuration poll's own steps.
   static void resetCapabilitiesForRecheck(Node &node);
   static void reconnectPrimaryAgent(Node &node);
   static void runRestoredChecks(Node &node, uint32_t stepMask);
   static bool updateSystemDescription(Node &node);
   static bool updateNodeName(Node &node, PollerInfo *poller);
   static bool renameFromPoll(Node &node, const wchar_t *newName);
   static bool detectDeviceReplacement(Node &node, const String &oldSerial, const NodeHardwareId &oldHardwareId,
                                       const SNMP_ObjectId &oldOid);
   static bool updateNodeType(Node &node);
   static bool updateBackupRegistration(Node &node);
   static bool callModuleConfPollHooks(Node &node, ClientSession *session, uint32_t requestId, PollerInfo *poller);
   // A probe reached the node while a capability recheck runs: the node is
   // reachable again.
   static void onProbeReachedNode(Node &node);
   static bool updateAgentIdentity(Node &node, AgentConnection *connection);
   static bool readAgentServices(Node &node, AgentConnection *connection);
   static bool readWinPerfObjects(Node &node, AgentConnection *connection);
   static bool querySnmpSysProperty(Node &node, SNMP_Transport *transport, const wchar_t *oid, const wchar_t *name, String *field);
   static void checkIfXTable(Node &node, SNMP_Transport *transport);
   static void checkBridgeMib(Node &node, SNMP_Transport *transport);
   static void checkOSPFSupport(Node &node, SNMP_Transport *transport);
   static void checkSnmpMibCapabilities(Node &node, SNMP_Transport *transport);
   static void checkEntityMib(Node &node, SNMP_Transport *transport);
   static void checkSnmpRoutingAndWireless(Node &node, SNMP_Transport *transport);
   static void analyzeDeviceWithDriver(Node &node, SNMP_Transport *transport);
   static bool checkLldp(Node &node, SNMP_Transport *transport);
   static bool findSnmpSettings(Node &node, std::unique_ptr<SNMP_Transport> *transport);
   static bool updateSnmpObjectId(Node &node, SNMP_Transport *transport);
   static void selectDeviceDriver(Node &node, SNMP_Transport *transport);
   static bool readModbusIdentification(Node &node, ModbusTransport *transport);
   static bool storeEtherNetIPIdentity(Node &node, const CIP_Identity &identity);
   static bool confPollVncThrough(Node &node, uint32_t proxyId, const InetAddress &address, bool viaLocalAgent);
   static void updateDeviceView(Node &node, std::shared_ptr<DeviceView> view);
   static void updateAIToolsSchema(Node &node, AgentConnection *connection);
   static void syncUserAgentNotifications(Node &node, AgentConnection *connection);
   // The configuration poll's own link: through the bound tunnel, else
   // direct (null after the poller message why not).
   static std::shared_ptr<AgentConnectionEx> probeAgentConnection(Node &node);
   // The agent's master and effective configuration into the cache.
   static void cacheAgentConfiguration(Node &node, AgentConnection *connection);
   // Mirrors the last device configuration backup job the backup provider
   // knows of; clients are told of a change, nothing is saved.
   static void updateConfigBackupStatus(Node &node);
   static bool confPollSnmp(Node &node);
   static bool confPollSsh(Node &node);
   static bool confPollSmclp(Node &node);
   static bool confPollVnc(Node &node);
   static bool confPollEthernetIP(Node &node);
};
