// SNMP packets an agent received for the server, typically in a network the
// server cannot reach: parsed with the sending device's credentials and
// checked against them, informs and engine id discovery answered back
// through the agent, traps handed to the trap receiver.
#include "ovcore-classes-zone.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-comm-snmp-traps.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "../comm/trap-context-cache.h"

#include <ovcp-fields.h>
#include <ovshutdown.h>
#include <ovsnmp.h>
#include <ovsrv-snmp-proxy-transport.h>
#include <ovsrvflags.h>

#include <ctime>

// The engine the server presents to devices through agents.
static SNMP_Engine RelayEngine()
{
   // The identifier is the same on every call, so a device that learned it through discovery meets
   // it again in the answer to its inform. The last argument follows the clock, in seconds.
   static const BYTE id[] = {0x80, 0x00, 0x00, 0x00, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00};
   return SNMP_Engine(id, sizeof(id), 0, static_cast<int32_t>(time(nullptr)));
}

// Carries what the lookup callback needs through the parser's untyped argument. It owns nothing:
// the cache belongs to the connection and the current context to onSnmpTrap, so both must outlive
// the parse call.
struct TrapParseCredentials
{
   TrapContextCache *cache;
   uint32_t nodeId;
   SNMP_SecurityContext *current;
};

// Called from within parsing, because the right context depends on the authoritative engine, which
// is known only once the packet's header has been read.
static SNMP_SecurityContext *FindTrapParseContext(const SNMP_PDU &header, void *arg)
{
   auto credentials = static_cast<TrapParseCredentials *>(arg);
   return credentials->cache->contextFor(credentials->nodeId, credentials->current, header.getAuthoritativeEngine());
}

// Without zoning everything is in zone 0. With it, the zone this node is a proxy for goes before
// the one named in the message, which serves only as a fallback.
int32_t AgentConnectionEx::relayedTrapZone(const OVCPMessage &msg) const
{
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
      return 0;
   std::shared_ptr<Zone> zone = FindZoneByProxyId(m_nodeId);
   return (zone != nullptr) ? zone->getUIN() : msg.getFieldAsInt32(VID_ZONE_UIN);
}

// Informs and discovery requests are answered on the way they came, without
// waiting for the agent: a lost answer makes the device ask again.
std::unique_ptr<SNMP_ProxyTransport> AgentConnectionEx::createRelayResponseTransport(const InetAddress &address, uint16_t port,
                                                                                     const Node *sourceNode)
{
   auto transport = std::make_unique<SNMP_ProxyTransport>(shared_from_this(), address, port);
   // With an unknown sender no context is set here, so callers must check for null before they use
   // the transport's context.
   if (sourceNode != nullptr)
      transport->setSecurityContext(sourceNode->getSnmpSecurityContext());
   transport->setWaitForResponse(false);
   return transport;
}

void AgentConnectionEx::answerEngineIdDiscovery(const SNMP_PDU &request, const InetAddress &address, uint16_t port, const Node *sourceNode)
{
   debugPrintf(6, L"AgentConnectionEx::onSnmpTrap(): EngineId discovery");
   std::unique_ptr<SNMP_ProxyTransport> transport = createRelayResponseTransport(address, port, sourceNode);
   SendEngineIdDiscoveryReport(request, RelayEngine(), transport.get());
}

// False when the trap is to be dropped.
bool AgentConnectionEx::acceptRelayedTrapCredentials(const SNMP_PDU &pdu, const InetAddress &address, Node *sourceNode)
{
   // The node hands out a context that the caller has to free, hence the owning pointer.
   std::unique_ptr<SNMP_SecurityContext> context(sourceNode->getSnmpTrapSecurityContext());
   TrapCredentialCheckResult result = CheckTrapCredentials(pdu, context.get());
   if (result == TRAP_CREDENTIALS_ACCEPTED)
      return true;
   wchar_t addressText[64];
   address.toString(addressText);
   // Tried before asking whether checking is enabled, so a failure is reported only when neither
   // the node's own credentials nor those of its additional agents match.
   if (MatchAdditionalAgentCredentials(pdu, sourceNode))
   {
      debugPrintf(6, L"AgentConnectionEx::onSnmpTrap(): trap from %ls matched credentials of additional SNMP agent", addressText);
      return true;
   }
   // The setting decides only what a mismatch leads to: dropping the trap and reporting the
   // failure, or accepting it with a debug line.
   if (IsTrapCredentialCheckEnabled(sourceNode))
   {
      debugPrintf(4, L"AgentConnectionEx::onSnmpTrap(): SNMP credential validation failed, dropping trap from %ls", addressText);
      sourceNode->reportSnmpTrapAuthFailure(result, pdu, address);
      return false;
   }
   debugPrintf(6, L"AgentConnectionEx::onSnmpTrap(): SNMP credential validation failed for trap from %ls, but credential check is disabled",
               addressText);
   return true;
}

void AgentConnectionEx::onSnmpTrap(OVCPMessage *msg)
{
   if (IsShutdownInProgress())
      return;
   wchar_t agentAddress[64];
   getAddress().toString(agentAddress);
   debugPrintf(3, L"AgentConnectionEx::onSnmpTrap(): Received SNMP trap message from agent at %ls, node ID %d", agentAddress, m_nodeId);
   std::shared_ptr<Node> node = findNodeById();
   if (node == nullptr)
   {
      debugPrintf(3, L"AgentConnectionEx::onSnmpTrap(): Cannot find node for IP address %ls", agentAddress);
      return;
   }
   uint32_t relayId = msg->getId();
   // Stricter than onTrap: a relayed packet without an ID is dropped, not processed unchecked.
   if (relayId == 0)
   {
      debugPrintf(5, L"AgentConnectionEx::onSnmpTrap(): SNMP trap ID not provided");
      return;
   }
   bool valid = node->checkSNMPTrapId(relayId);
   debugPrintf(5, L"AgentConnectionEx::onSnmpTrap(): SNMP trapID is%ls valid", valid ? L"" : L" not");
   if (!valid)
      return;

   // This is the address of the device as reported by the agent, not that of the connection. Zone,
   // node lookup and answers all work with it.
   InetAddress sourceAddress = msg->getFieldAsInetAddress(VID_IP_ADDRESS);
   uint16_t sourcePort = msg->getFieldAsUInt16(VID_PORT);
   size_t size = 0;
   const BYTE *packet = msg->getBinaryFieldPtr(VID_PDU, &size);
   int32_t zoneUIN = relayedTrapZone(*msg);
   std::shared_ptr<Node> sourceNode = FindNodeByIP(zoneUIN, sourceAddress);
   // Kept in an owning pointer for the whole method, since credentials only borrows it during
   // parsing. An unknown sender gives a null context and node ID 0.
   std::unique_ptr<SNMP_SecurityContext> parseContext((sourceNode != nullptr) ? sourceNode->getSnmpTrapSecurityContext() : nullptr);
   TrapParseCredentials credentials{m_trapContexts.get(), (sourceNode != nullptr) ? sourceNode->getId() : 0, parseContext.get()};
   auto pdu = std::make_unique<SNMP_PDU>();
   // A packet whose digest or encryption does not check out still parses,
   // marked, so that an agent could report it; here it is as unreadable.
   if ((packet == nullptr) || !pdu->parse(packet, size, FindTrapParseContext, &credentials) ||
       ((pdu->getSecurityErrorCode() != 0) && !IsEngineIdDiscovery(*pdu)))
   {
      debugPrintf(6, L"AgentConnectionEx::onSnmpTrap(): error parsing PDU");
      return;
   }
   debugPrintf(6, L"AgentConnectionEx::onSnmpTrap(): received PDU of type %d", pdu->getCommand());

   bool discovery = IsEngineIdDiscovery(*pdu);
   // Discovery skips the check, as a device sends it before it knows the engine to authenticate
   // against. An unknown sender skips it too, there being no node to compare with.
   if (!discovery && (sourceNode != nullptr) && !acceptRelayedTrapCredentials(*pdu, sourceAddress, sourceNode.get()))
      return;

   if (discovery)
   {
      answerEngineIdDiscovery(*pdu, sourceAddress, sourcePort, sourceNode.get());
   }
   else if (pdu->getCommand() == SNMP_TRAP)
   {
      // Releasing the PDU passes its ownership to the trap receiver; pdu is null afterwards and
      // must not be used.
      EnqueueSnmpTrap(pdu.release(), sourceAddress, zoneUIN, sourcePort, nullptr);
   }
   else if (pdu->getCommand() == SNMP_INFORM_REQUEST)
   {
      std::unique_ptr<SNMP_ProxyTransport> transport = createRelayResponseTransport(sourceAddress, sourcePort, sourceNode.get());
      // In SNMPv3 the receiver of an inform is the authoritative engine, unlike with a trap, where
      // it is the sender. The answer must therefore carry the server's engine, the same one that
      // discovery reports.
      if ((pdu->getVersion() == SNMP_VERSION_3) && (transport->getSecurityContext() != nullptr))
         transport->getSecurityContext()->setAuthoritativeEngine(RelayEngine());
      // The PDU is given away, but the transport is only lent: it is destroyed at the end of this
      // block.
      EnqueueSnmpTrap(pdu.release(), sourceAddress, zoneUIN, sourcePort, transport.get());
   }
   else if (pdu->getCommand() == SNMP_REPORT)
   {
      // A report is only logged. Its first variable names the error, and the text stays empty when
      // there is none.
      wchar_t oid[1024] = L"";
      if (pdu->getVariable(0) != nullptr)
         pdu->getVariable(0)->getName().toString(oid, 1024);
      debugPrintf(6, L"AgentConnectionEx::onSnmpTrap(): REPORT PDU with error %ls", oid);
   }
}
