// Sending one trap or inform request to a host, for the senders that build
// their own PDU: a UDP transport of its own per call, a community context
// for SNMPv1 and SNMPv2c, a USM context for SNMPv3. An SNMPv3 trap is sent
// from the given local engine (the receiver knows its users under the
// sender's engine); an inform discovers the receiver's engine instead.
// Thread-safe: nothing is shared between calls.
#pragma once

#include <ovsnmp-pdu.h>
#include <ovsnmp-security.h>

#include <ctime>

struct SNMP_TrapDestination
{
   const wchar_t *host = nullptr;
   uint16_t port = 162;
   SNMP_Version version = SNMP_VERSION_2C;
   const char *community = nullptr; // the user name for SNMPv3
   const char *authPassword = "";
   const char *privPassword = "";
   SNMP_AuthMethod authMethod = SNMP_AUTH_NONE;
   SNMP_EncryptionMethod privMethod = SNMP_ENCRYPT_NONE;
   const SNMP_Engine *localEngine = nullptr; // SNMPv3 traps only
   time_t engineStart = 0;                   // the local engine's time counts from here
};

// SNMP_ERR_SUCCESS when sent (an inform: acknowledged); *transportFailed
// tells that no transport to the host could be made, so the code is that
// of the transport.
uint32_t SnmpSendTrapTo(const SNMP_TrapDestination &destination, SNMP_PDU *pdu, uint32_t timeoutMs, int retries, bool *transportFailed);
