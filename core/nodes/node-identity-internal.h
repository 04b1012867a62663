// The node's own steps of finding what it is and where: duplicate checks,
// name resolution, node type, hardware and package changes, and the
// primary address it follows. Only the node's .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

struct DeviceHardwareInfo;

struct NodeIdentitySteps
{
   static bool snmpIdentityMatches(Node &node, Node *candidate, SNMP_Transport *transport);
   static bool acceptResolvedName(Node &node, wchar_t *candidate, const wchar_t *method);
   static bool resolveAddress(Node &node, const InetAddress &address, AgentConnection *proxy, wchar_t *result, const wchar_t **method);
   static bool resolveByAddresses(Node &node, wchar_t *result, const wchar_t **method);
   static bool acceptReportedName(Node &node, const wchar_t *reported, wchar_t *result, const wchar_t *method);
   static NodeType detectTypeOverSnmp(Node &node);
   static bool fillHardwareInfoFromEntityMib(const Node &node, DeviceHardwareInfo *info);
   static bool readHardwareInfoFromAgent(Node &node, DeviceHardwareInfo *info);
   static bool readHardwareInfoOverSnmp(Node &node, DeviceHardwareInfo *info);
   static int reportPackageChange(Node &node, const ObjectArray<SoftwarePackage> &changes, int index);
   static void dropPrimaryAgentConnection(Node &node);
   static bool isAcceptedPrimaryAddress(const Node &node, const InetAddress &address, const String &hostName);
   static void clearPrimaryAddressAfterDnsFailure(Node &node, const String &hostName, const InetAddress &current);
   static bool isPrimaryAddressConflict(Node &node, const String &hostName, const InetAddress &address);
   // Appends a component of the category for every row of the agent table;
   // the agent's answer to the table read.
   static DataCollectionError readHardwareComponentTable(Node &node, ObjectArray<HardwareComponent> *components, int32_t category,
                                          const wchar_t *tableName);
   static void reportHardwareChange(Node &node, const HardwareComponent &component);
   // Caller holds the node's mutex.
   static bool updateSystemHardwareProperty(Node &node, SharedString &field, const wchar_t *value, const wchar_t *label,
                                            uint32_t requestId);
};
