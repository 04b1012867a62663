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
   // The effective-proxy rule of every access method: the explicit proxy
   // (ignored for BACKUP), else with zoning on and a zone the node itself
   // when it is one of the zone's proxies, else the zone's choice; none of
   // them gives defaultProxyId, an unknown zone 0. Called without the
   // node's lock.
   static uint32_t resolveEffectiveProxy(const Node &node, uint32_t explicitProxyId, int32_t zoneUIN, ProxySelection selection,
                                         uint32_t defaultProxyId);
   static void updateProxyDataCollectionConfiguration(Node &node, uint32_t proxyId, const wchar_t *role);
   static bool checkProxyAndLink(Node &node, NetworkMapObjectList *map, uint32_t rootId, uint32_t proxyId, uint32_t linkType,
                                 const wchar_t *linkName, bool expandProxiesFully);
   // The transport alone, direct or through the agent of the node's
   // effective SNMP proxy; null when the socket or the proxy connection
   // fails (with reportProxyProblems, the poll is told of the proxy).
   static std::unique_ptr<SNMP_Transport> createSnmpTransportInternal(Node &node, const InetAddress &address, uint16_t port,
                                                                      bool reportProxyProblems, uint32_t *proxyIdOut, bool *proxyFailedOut);
   // The SM-CLP targets' property names ("target/property"), new for the
   // caller; null when SM-CLP cannot be read.
   static StringList *getAvailableMetricFromSmclp(Node &node);
};
