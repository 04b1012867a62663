// The answer to a device's SNMPv3 engine ID discovery, the same whether the
// request reached the server directly or through an agent.
#include "ovcore-comm-snmp-traps.h"

#include <ovsnmp.h>

#include <ctime>

bool IsEngineIdDiscovery(const SNMP_PDU &pdu)
{
   return (pdu.getVersion() == SNMP_VERSION_3) && (pdu.getCommand() == SNMP_GET_REQUEST) &&
          (pdu.getAuthoritativeEngine().getIdLength() == 0);
}

void SendEngineIdDiscoveryReport(const SNMP_PDU &request, SNMP_Engine engine, SNMP_Transport *transport)
{
   SNMP_PDU report(SNMP_REPORT, request.getRequestId(), request.getVersion());
   report.setMessageId(request.getMessageId());
   report.setContextEngineId(engine.getId(), engine.getIdLength());
   auto counter = new SNMP_Variable(L".1.3.6.1.6.3.15.1.1.4.0");
   counter->setValueFromInt32(ASN_INTEGER, 2);
   report.bindVariable(counter);

   auto context = new SNMP_SecurityContext();
   context->setSecurityModel(SNMP_SECURITY_MODEL_USM);
   engine.setTime(static_cast<int32_t>(time(nullptr)));
   context->setAuthoritativeEngine(engine);
   transport->setSecurityContext(context);
   transport->sendMessage(&report, 0);
}
