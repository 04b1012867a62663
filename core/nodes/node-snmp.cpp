// The transport to a node's SNMP agent, directly or through its SNMP
// proxy.
#include "ovcore-datacoll-table.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovsnmp-request.h>
#include <ovsrv-snmp-proxy-transport.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtable.h>
#include <ovunicode.h>

#include <string>

static std::string Utf8(const wchar_t *text)
{
   char *converted = UTF8StringFromWideString(text);
   std::string result(converted);
   MemFree(converted);
   return result;
}

// v3 names its context in the request; v1 and v2c agents take it appended
// to the community.
static void ApplyContextName(SNMP_SecurityContext *security, SNMP_Version version, const wchar_t *context)
{
   if ((context == nullptr) || (*context == 0))
      return;
   if (version == SNMP_VERSION_3)
      security->setContextName(Utf8(context).c_str());
   else
      security->setCommunity((std::string(security->getCommunity()) + "@" + Utf8(context)).c_str());
}

std::unique_ptr<SNMP_Transport> Node::createSnmpTransport(uint16_t port, SNMP_Version version, const wchar_t *context,
                                                          const wchar_t *agentName)
{
   if ((agentName != nullptr) && (*agentName != 0))
      return nullptr;
   uint16_t effectivePort = (port != 0) ? port : getSnmpPort();
   SNMP_Version effectiveVersion = (version != SNMP_VERSION_DEFAULT) ? version : getSnmpVersion();

   std::unique_ptr<SNMP_Transport> transport;
   uint32_t proxyId = getEffectiveSnmpProxy(ProxySelection::AVAILABLE);
   if (proxyId != 0)
   {
      auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
      std::shared_ptr<AgentConnection> connection = (proxy != nullptr) ? proxy->acquireProxyConnection(SNMP_PROXY) : nullptr;
      if (connection == nullptr)
         return nullptr;
      transport = std::make_unique<SNMP_ProxyTransport>(connection, getPrimaryIpAddress(), effectivePort);
   }
   else
   {
      auto udp = std::make_unique<SNMP_UDPTransport>();
      if (udp->createUDPTransport(getPrimaryIpAddress(), effectivePort) != SNMP_ERR_SUCCESS)
         return nullptr;
      transport = std::move(udp);
   }
   SNMP_SecurityContext *security = getSnmpSecurityContext();
   ApplyContextName(security, effectiveVersion, context);
   transport->setSecurityContext(security);
   transport->setSnmpVersion(effectiveVersion);
   return transport;
}
