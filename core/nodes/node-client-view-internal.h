// The parts of the node's client views read under its mutex: the message
// fields by aspect, the JSON parts, and the tables and counts of its
// internal metrics. Only the node's .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

struct NodeClientView
{
   // The parts of toJson read under m_mutex.
   static void addIdentityToJsonLocked(const Node &node, json_t *json);
   static void addPlacementToJsonLocked(const Node &node, json_t *json, json_t *chassisPlacement);
   static void addAccessToJsonLocked(const Node &node, json_t *json, bool includeSecrets);
   static void refreshWinPerfObjectsLocked(Node &node);
   static void fillRadioInterfacesLocked(const Node &node, OVCPMessage *msg);
   static void fillIdentityLocked(const Node &node, OVCPMessage *msg);
   static void fillAgentSettingsLocked(const Node &node, OVCPMessage *msg, bool withCredentials);
   static void fillSnmpSettingsLocked(const Node &node, OVCPMessage *msg, bool withCredentials);
   static void fillProxiesLocked(const Node &node, OVCPMessage *msg);
   static void fillSystemInformationLocked(const Node &node, OVCPMessage *msg);
   static void fillPlacementLocked(const Node &node, OVCPMessage *msg);
   static void fillRemoteAccessLocked(const Node &node, OVCPMessage *msg, bool withCredentials);
   static void fillIcmpSettingsLocked(const Node &node, OVCPMessage *msg);
   static void fillIndustrialSettingsLocked(const Node &node, OVCPMessage *msg);
   static void fillStatusDetailsLocked(const Node &node, OVCPMessage *msg);
   static void fillTrapCredentialsLocked(const Node &node, OVCPMessage *msg, bool withCredentials);
   static uint32_t countControlledAccessPoints(const Node &node, const std::function<bool(AccessPointState)> &accepts);
   // The inventory's table, read under the node's lock.
   static DataCollectionError readHardwareComponentsTable(const Node &node, std::shared_ptr<Table> *result);
   // The chassis placement text as JSON, new for the caller; null without
   // a valid text. The first form expects m_mutex held.
   static json_t *chassisPlacementToJsonLocked(const Node &node);
   // The stations the node reports, one row each; none without a list.
   static std::shared_ptr<Table> wsListAsTable(Node &node);
};
