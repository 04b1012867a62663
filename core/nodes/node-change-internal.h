// The node's own steps of a client modification: reading a message or a
// JSON document into a NodeChange, the look-ups that check it and applying
// it under the node's mutex. Only the node's .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

struct NodeChange;
struct TrapCredentialsChange;

struct NodeChangeSteps
{
   static uint32_t readMessageChange(const Node &node, const OVCPMessage &msg, NodeChange *change);
   static void readMessageAccessSettings(const Node &node, const OVCPMessage &msg, NodeChange *change);
   static uint32_t readJsonChange(const Node &node, json_t *data, NodeChange *change);
   static uint32_t readJsonPolling(const Node &node, json_t *polling, NodeChange *change);
   static uint32_t modifyJsonSnmpConfig(const Node &node, json_t *snmp, NodeChange *change);
   static uint32_t modifyJsonAgentConfig(const Node &node, json_t *agent, NodeChange *change);
   static uint32_t readJsonChassisPlacement(const Node &node, json_t *placement, NodeChange *change);
   static SNMP_Version withMinimumSnmpVersion(const Node &node, SNMP_Version requested);
   // Called with m_mutex held, which is released around the look-ups (the
   // SNMP minimum version among them).
   static uint32_t checkChangeLookups(Node &node, NodeChange *change);
   static uint32_t checkPrimaryAddress(const Node &node, const InetAddress &address, bool externalGateway, int32_t zoneUIN);
   static uint32_t checkPrimaryName(const Node &node, const String &hostName, bool externalGateway, int32_t zoneUIN);
   static bool isAddressTakenByOther(const Node &node, const InetAddress &address, int32_t zoneUIN);
   static void applyChangeLocked(Node &node, const NodeChange &change);
   // The change applied when it was read (readResult 0) and its look-ups
   // pass; else the first refusal.
   static uint32_t applyCheckedChangeLocked(Node &node, uint32_t readResult, NodeChange *change);
   static void applySnmpChangeLocked(Node &node, const NodeChange &change);
   static void applyTrapCredentialsLocked(Node &node, const TrapCredentialsChange &change);
   static void applyPlacementChangeLocked(Node &node, const NodeChange &change);
   static void applyIcmpStatisticsModeLocked(Node &node, int mode);
   static void syncAddressIndexWithGatewayFlag(Node &node);
   // Both the current and the previous SNMP proxy's agents get their new
   // list of proxied items.
   static void onSnmpProxyChange(Node &node, uint32_t previousProxyId);
   // With m_mutex held: the mapping data trimmed (empty: none), the node
   // moved in the mapping index. RCC_INVALID_ARGUMENT for an unknown method.
   static uint32_t updateAgentCertificateMapping(Node &node, int method, const wchar_t *data);
};
