// What a node contributes to the checking of the traps it sends: the
// credentials they are held against and the report of a refused one.
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "node-snmp-reads.h"
#include "ovcore-nodes-node.h"

#include <ovsnmp.h>

// One report a day is enough to tell an operator that a device is
// misconfigured; more would flood the event log with every trap it sends.
#define TRAP_AUTH_FAILURE_REPORT_INTERVAL 86400

SNMP_SecurityContext *Node::getSnmpTrapSecurityContext() const
{
   LockGuard guard(m_mutex);
   return new SNMP_SecurityContext((m_snmp.trapSecurity != nullptr) ? *m_snmp.trapSecurity : m_snmp.security);
}

struct TrapAuthFailureReason
{
   const wchar_t *code;
   const wchar_t *text;
};

static TrapAuthFailureReason TrapAuthFailureReasonOf(int reason)
{
   switch (reason)
   {
      case 1:
         return {L"version-mismatch", L"SNMP version does not match configured security model"};
      case 2:
         return {L"username-mismatch", L"USM user name does not match"};
      case 3:
         return {L"security-level-mismatch", L"security level lower than configured"};
      case 4:
         return {L"community-mismatch", L"community string does not match"};
      default:
         return {L"unknown", L"unknown reason"};
   }
}

const wchar_t *SnmpVersionText(SNMP_Version version)
{
   switch (version)
   {
      case SNMP_VERSION_1:
         return L"1";
      case SNMP_VERSION_2C:
         return L"2c";
      case SNMP_VERSION_3:
         return L"3";
      default:
         return L"unknown";
   }
}

void Node::reportSnmpTrapAuthFailure(int reason, const SNMP_PDU &pdu, const InetAddress &source)
{
   time_t now = time(nullptr);
   {
      LockGuard guard(m_mutex);
      if ((m_received.lastTrapAuthFailureReport != 0) && (now - m_received.lastTrapAuthFailureReport < TRAP_AUTH_FAILURE_REPORT_INTERVAL))
         return;
      m_received.lastTrapAuthFailureReport = now;
   }
   TrapAuthFailureReason reasonTexts = TrapAuthFailureReasonOf(reason);
   wchar_t trapOid[1024] = L"";
   if (pdu.getTrapId().isValid())
      pdu.getTrapId().toString(trapOid, 1024);
   EventBuilder(SYS_SNMP_TRAP_AUTH_FAILURE, id)
       .origin(EventOrigin::SNMP)
       .param(L"reasonCode", reasonTexts.code)
       .param(L"sourceIP", source)
       .param(L"reason", reasonTexts.text)
       .param(L"snmpVersion", SnmpVersionText(pdu.getVersion()))
       .param(L"trapOid", trapOid)
       .post();
}
