// The node's own steps of reaching its device: the SM-CLP checks and
// reads, the SNMP read transport and security context, and the proxy
// settings they resolve. Only the node's .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

struct NodeAccessSteps
{
   // What an SM-CLP read checks before it asks: SUCCESS or its error.
   static DataCollectionError checkSmclpAccess(const Node &node, const wchar_t *path);
   // "show <target>" and the lines between the opening and the closing
   // word (with namesOnly the text before each line's "=").
   static DataCollectionError readSmclpList(Node &node, const wchar_t *read, const wchar_t *target, const wchar_t *opening,
                                            const wchar_t *closing, bool namesOnly, StringList **list);
   // The transport of an SNMP read: to the named additional agent, else
   // the node's own.
   static std::unique_ptr<SNMP_Transport> createSnmpReadTransport(Node &node, uint16_t port, SNMP_Version version, const wchar_t *context,
                                                                  const wchar_t *agentName, bool *agentNotConfigured);
   // One of the node's proxy settings, read under its lock.
   static uint32_t proxySetting(const Node &node, ProxyKind kind);
   static uint32_t availableZoneProxyOrServer(const Node &node);
   // Empty when the agent does not answer.
   static bool isSnmpAccessAllowed(const Node &node);
   static SNMP_SecurityContext *transportSecurityContext(const Node &node, SNMP_Version version, const char *context,
                                                         const char *community);
};
