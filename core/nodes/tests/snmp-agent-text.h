// An additional SNMP agent as one line of text, so that tests compare every
// field at once and a difference shows which one:
// "name|address|port|version|model|authName|authPassword|privPassword|
// authMethod/privMethod|context", "-" for the node's primary address.
#pragma once

#include <ovcore-nodes-snmp-agent.h>

#include <cstdio>
#include <string>

inline std::string AgentText(const AdditionalSnmpAgent &agent)
{
   const SNMP_SecurityContext &c = agent.getSecurityContext();
   char address[MAX_IP_ADDR_TEXT_LEN];
   char line[2048];
   snprintf(line, sizeof(line), "%ls|%s|%u|%d|%d|%s|%s|%s|%d/%d|%s", agent.getName(),
            agent.getAddress().isValid() ? agent.getAddress().toStringA(address) : "-", agent.getPort(), agent.getVersion(),
            c.getSecurityModel(), c.getCommunity(), c.getAuthPassword(), c.getPrivPassword(), c.getAuthMethod(), c.getPrivMethod(),
            c.getContextName());
   return line;
}
