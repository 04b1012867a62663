// Message encoder and parser behind SNMP_PDU (v1/v2c community messages and
// v3 USM messages). Stateless; thread-safe as long as each PDU and context
// is used by one thread at a time.
#pragma once
#include <ovsnmp-pdu.h>
#include <ovsnmp-ber.h>

class SNMP_PDUCodec
{
public:
   static bool parse(SNMP_PDU &pdu, const BYTE *packet, size_t size, SNMP_SecurityContext *context, SNMP_SecurityContextFinder finder,
                     void *finderArg, bool decrypt);
   static bool encode(SNMP_PDU &pdu, SNMP_BerWriter &writer, SNMP_SecurityContext *context);
   // Enterprise, generic and specific trap numbers of a v1 trap from its trap OID.
   static void deriveV1TrapFields(SNMP_PDU &pdu);

private:
   static void reset(SNMP_PDU &pdu);
   static bool parseCommunityMessage(SNMP_PDU &pdu, SNMP_BerReader &message, SNMP_SecurityContextFinder finder, void *finderArg);
   static bool parseV3Message(SNMP_PDU &pdu, const SNMP_BerElement &whole, SNMP_BerReader &message, SNMP_SecurityContext *context,
                              SNMP_SecurityContextFinder finder, void *finderArg, bool decrypt);
   static bool parseSecurityParameters(SNMP_PDU &pdu, const SNMP_BerElement &parameters, SNMP_BerElement *authParams,
                                       SNMP_BerElement *privParams);
   static bool verifyDigest(const SNMP_BerElement &whole, const SNMP_BerElement &authParams, SNMP_SecurityContext &context);
   static bool parseScopedPdu(SNMP_PDU &pdu, const BYTE *data, size_t size);
   static bool parsePdu(SNMP_PDU &pdu, const SNMP_BerElement &element);
   static bool parseV1Trap(SNMP_PDU &pdu, SNMP_BerReader &reader);
   static bool parseVariables(SNMP_PDU &pdu, const SNMP_BerElement &list);
   static void setV2TrapId(SNMP_PDU &pdu);

   static bool encodeCommunityMessage(SNMP_PDU &pdu, SNMP_BerWriter &writer, SNMP_SecurityContext *context);
   static bool encodeV3Message(SNMP_PDU &pdu, SNMP_BerWriter &writer, SNMP_SecurityContext *context);
   static void encodeScopedPdu(SNMP_PDU &pdu, SNMP_BerWriter &writer, SNMP_SecurityContext *context);
   static bool encodePdu(SNMP_PDU &pdu, SNMP_BerWriter &writer);
};
