// How the server reaches a node's SNMP agent and checks the traps it sends:
// version, port and credentials, the agent's engine identifier, the object
// identifier the configuration poll read, the code page of its texts, the
// ifXTable mode and the node's additional agents.
//
// Thread-safety: a member of its node, read and written under the node's
// mutex.
#pragma once

#include "ovcore-nodes-snmp-agent.h"

#include <memory>
#include <vector>
#include <ovsnmp-oid.h>
#include <ovsnmp-security.h>

struct NodeSnmpSettings
{
   SNMP_Version version = SNMP_VERSION_2C;
   uint16_t port = 161;
   SNMP_SecurityContext security;
   // Kept beside the context, which has no room for it.
   std::vector<uint8_t> contextEngineId;
   SNMP_ObjectId objectId;
   // Null when traps are checked against the polling credentials.
   std::unique_ptr<SNMP_SecurityContext> trapSecurity;
   SNMP_Version trapVersion = SNMP_VERSION_2C;
   char codepage[16] = "";
   // 0: the server setting decides, 1: use the ifXTable, 2: do not.
   uint16_t useIfXTable = 0;
   std::vector<AdditionalSnmpAgent> additionalAgents;
};
