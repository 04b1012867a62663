// One trap or inform to one host on a transport of its own (ovsnmp-trap-sender.h).
#include <ovsnmp-trap-sender.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-transport.h>

namespace
{
// Sends one trap or inform over a UDP transport that lives only for the call. The destination's
// version picks a community or a USM context, and the PDU goes out once version, context and
// engine are set. transportFailed tells a failure to open the transport from a failure to send.
SNMP_SecurityContext *SecurityContext(const SNMP_TrapDestination &destination)
{
   if (destination.version != SNMP_VERSION_3)
      return new SNMP_SecurityContext(destination.community);
   auto *context = new SNMP_SecurityContext(destination.community, destination.authPassword, destination.privPassword,
                                            destination.authMethod, destination.privMethod);
   context->setSecurityModel(SNMP_SECURITY_MODEL_USM);
   return context;
}
} // namespace

uint32_t SnmpSendTrapTo(const SNMP_TrapDestination &destination, SNMP_PDU *pdu, uint32_t timeoutMs, int retries, bool *transportFailed)
{
   *transportFailed = false;
   SNMP_UDPTransport transport;
   uint32_t rc = transport.createUDPTransport(destination.host, destination.port);
   if (rc != SNMP_ERR_SUCCESS)
   {
      *transportFailed = true;
      return rc;
   }
   transport.setSnmpVersion(destination.version);
   transport.setSecurityContext(SecurityContext(destination));
   // The sender of a version 3 trap is the authoritative engine, so its own id goes in; for an
   // inform that is the receiver.
   if (destination.version == SNMP_VERSION_3 && pdu->getCommand() != SNMP_INFORM_REQUEST && destination.localEngine != nullptr)
   {
      SNMP_Engine engine(destination.localEngine->getId(), destination.localEngine->getIdLength());
      engine.setTime(0, destination.engineStart);
      transport.setAuthoritativeEngine(engine);
   }
   return transport.sendTrap(pdu, timeoutMs, retries);
}
