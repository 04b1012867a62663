// Encoding of messages: community messages, and v3 messages signed and encrypted as the context
// and its engine allow, with salts that never repeat; v1 trap fields from the trap OID.
#include "pdu-codec.h"
#include "usm.h"
#include <openssl/crypto.h>
#include <atomic>
#include <optional>
#include <openssl/rand.h>

namespace
{

// The snmpTraps branch of the standard notifications. A v1 generic trap number n corresponds to
// this OID with n + 1 appended, a rule used both when trap fields are derived and when the
// enterprise is written.
const uint32_t s_snmpTraps[] = {1, 3, 6, 1, 6, 3, 1, 1, 5};

uint32_t TagOf(SNMP_Command command, SNMP_Version version)
{
   // A trap has two tags, A4 in v1 and A7 in v2c and v3, so it cannot follow the base-plus-code
   // rule below. CommandFromTag in the parser does the reverse mapping, and the two must be
   // changed together.
   if (command == SNMP_TRAP)
      return (version == SNMP_VERSION_1) ? 0xA4 : 0xA7;
   return 0xA0 + static_cast<uint32_t>(command);
}

bool IsValidCommand(SNMP_Command command, SNMP_Version version)
{
   switch (command)
   {
      case SNMP_GET_REQUEST:
      case SNMP_GET_NEXT_REQUEST:
      case SNMP_RESPONSE:
      case SNMP_SET_REQUEST:
      case SNMP_TRAP:
         return true;
      // Bulk requests, informs and reports do not exist in v1, so they are refused there before a
      // byte is written.
      case SNMP_GET_BULK_REQUEST:
      case SNMP_INFORM_REQUEST:
      case SNMP_REPORT:
         return version != SNMP_VERSION_1;
      default:
         return false;
   }
}

// Salts must never repeat under one key; a process-wide counter started
// from random bits does that across all contexts.
uint64_t NextSalt()
{
   // The initialiser runs once, on the first call, and the language makes that thread-safe. The
   // random start keeps a restarted process from counting through the same salts again under an
   // unchanged key.
   static std::atomic<uint64_t> s_salt{[] {
      uint64_t seed = 0;
      RAND_bytes(reinterpret_cast<unsigned char *>(&seed), sizeof(seed));
      return seed;
   }()};
   // The atomic increment gives each concurrent caller a different value. Relaxed order is enough
   // because only uniqueness matters; no other data is published through the counter.
   return s_salt.fetch_add(1, std::memory_order_relaxed);
}

// Writes the most significant byte first whatever the host order: 0x01020304 becomes 01 02 03 04.
void PutUInt32(BYTE *out, uint32_t value)
{
   out[0] = static_cast<BYTE>(value >> 24);
   out[1] = static_cast<BYTE>(value >> 16);
   out[2] = static_cast<BYTE>(value >> 8);
   out[3] = static_cast<BYTE>(value);
}

} // namespace

void SNMP_PDUCodec::deriveV1TrapFields(SNMP_PDU &pdu)
{
   // Only an OID exactly one element below snmpTraps and ending in 1 to 6 is a generic trap:
   // 1.3.6.1.6.3.1.1.5.3 gives type 2, specific 0. Anything else is enterprise specific, so an OID
   // ending in .0.7 gives type 6, specific 7. The OID itself stays in m_trapId, where encodePdu
   // takes the enterprise from.
   const SNMP_ObjectId &trapId = pdu.m_trapId;
   SNMP_ObjectId snmpTraps(s_snmpTraps, countof(s_snmpTraps));
   if (trapId.length() == snmpTraps.length() + 1 && trapId.startsWith(snmpTraps) && trapId.getLastElement() >= 1 &&
       trapId.getLastElement() <= 6)
   {
      pdu.m_trapType = static_cast<int32_t>(trapId.getLastElement()) - 1;
      pdu.m_specificTrap = 0;
      return;
   }
   pdu.m_trapType = 6;
   pdu.m_specificTrap = static_cast<int32_t>(trapId.getLastElement());
}

bool SNMP_PDUCodec::encode(SNMP_PDU &pdu, SNMP_BerWriter &writer, SNMP_SecurityContext *context)
{
   if (!IsValidCommand(pdu.m_command, pdu.m_version))
      return false;
   bool success = (pdu.m_version == SNMP_VERSION_3) ? encodeV3Message(pdu, writer, context) : encodeCommunityMessage(pdu, writer, context);
   // The size is known only once the headers are in place, so it is checked last. After a false
   // result the writer may hold a partial or oversized message that must not be sent.
   return success && writer.size() <= SNMP_MAX_MESSAGE_SIZE;
}

bool SNMP_PDUCodec::encodeCommunityMessage(SNMP_PDU &pdu, SNMP_BerWriter &writer, SNMP_SecurityContext *context)
{
   if (pdu.m_version != SNMP_VERSION_1 && pdu.m_version != SNMP_VERSION_2C)
      return false;
   // A context overrides the community stored in the PDU, which is used only when no context is
   // given.
   const char *community = (context != nullptr) ? context->getCommunity() : pdu.m_community;
   size_t message = writer.beginConstructed(ASN_SEQUENCE);
   writer.writeInt32(ASN_INTEGER, pdu.m_version);
   writer.writeOctets(ASN_OCTET_STRING, community, strlen(community));
   bool success = encodePdu(pdu, writer);
   writer.endConstructed(message);
   return success;
}

bool SNMP_PDUCodec::encodePdu(SNMP_PDU &pdu, SNMP_BerWriter &writer)
{
   // Nested elements are closed innermost first: the variable list, then the body, then the
   // caller's sequences. Each close settles a length that the enclosing element has to include.
   size_t body = writer.beginConstructed(TagOf(pdu.m_command, pdu.m_version));
   if (pdu.m_command == SNMP_TRAP && pdu.m_version == SNMP_VERSION_1)
   {
      SNMP_ObjectId enterprise = pdu.m_trapId;
      if (pdu.m_trapType < 6)
      {
         // A generic trap is sent with snmpTraps itself as the enterprise, since the trap number
         // already travels in its own field.
         enterprise = SNMP_ObjectId(s_snmpTraps, countof(s_snmpTraps));
      }
      else
      {
         // enterprise.0.specific: the 0 is not part of the enterprise.
         enterprise.truncate(1);
         // Both OID shapes lead to the same enterprise: E.0.7 loses 7 and then 0, while E.7 loses
         // only 7. The length check keeps at least one element.
         if (enterprise.length() > 1 && enterprise.getLastElement() == 0)
            enterprise.truncate(1);
      }
      BYTE address[4];
      PutUInt32(address, pdu.m_agentAddress);
      writer.writeObjectId(ASN_OBJECT_ID, enterprise.value(), enterprise.length());
      writer.writeOctets(ASN_IP_ADDR, address, 4);
      writer.writeInt32(ASN_INTEGER, pdu.m_trapType);
      writer.writeInt32(ASN_INTEGER, pdu.m_specificTrap);
      writer.writeUInt32(ASN_TIMETICKS, pdu.m_timeStamp);
   }
   else
   {
      // The cast keeps the bits, so a request ID of 0xFFFFFFFF goes out as -1 and ReadUInt32 turns
      // it back on arrival. In a bulk request the next two integers carry non-repeaters and
      // max-repetitions instead of an error.
      writer.writeInt32(ASN_INTEGER, static_cast<int32_t>(pdu.m_requestId));
      writer.writeInt32(ASN_INTEGER, static_cast<int32_t>(pdu.m_errorCode));
      writer.writeInt32(ASN_INTEGER, static_cast<int32_t>(pdu.m_errorIndex));
   }
   size_t list = writer.beginConstructed(ASN_SEQUENCE);
   for (size_t i = 0; i < pdu.m_variableCount; i++)
      pdu.m_variables[i]->encode(writer);
   writer.endConstructed(list);
   writer.endConstructed(body);
   return true;
}

void SNMP_PDUCodec::encodeScopedPdu(SNMP_PDU &pdu, SNMP_BerWriter &writer, SNMP_SecurityContext *context)
{
   const SNMP_Engine *engine = (context != nullptr) ? &context->getAuthoritativeEngine() : nullptr;
   size_t scoped = writer.beginConstructed(ASN_SEQUENCE);
   // A context engine ID set on the PDU wins over that of the authoritative engine. The context
   // name below follows the same preference.
   if (pdu.m_contextEngineIdLength > 0 || engine == nullptr)
      writer.writeOctets(ASN_OCTET_STRING, pdu.m_contextEngineId, pdu.m_contextEngineIdLength);
   else
      writer.writeOctets(ASN_OCTET_STRING, engine->getId(), engine->getIdLength());
   const char *contextName = (pdu.m_contextName[0] != 0 || context == nullptr) ? pdu.m_contextName : context->getContextName();
   writer.writeOctets(ASN_OCTET_STRING, contextName, strlen(contextName));
   encodePdu(pdu, writer);
   writer.endConstructed(scoped);
}

bool SNMP_PDUCodec::encodeV3Message(SNMP_PDU &pdu, SNMP_BerWriter &writer, SNMP_SecurityContext *context)
{
   // Declared at function level because context and the engine reference below point into it until
   // the message is finished.
   std::optional<SNMP_SecurityContext> none;
   if (context == nullptr)
   {
      none.emplace("");
      none->setSecurityModel(SNMP_SECURITY_MODEL_USM);
      context = &*none;
   }
   if (context->getSecurityModel() != SNMP_SECURITY_MODEL_USM)
      return false;

   // Without a known engine only discovery can be sent, which is unauthenticated.
   const SNMP_Engine &engine = context->getAuthoritativeEngine();
   bool authenticate = context->needAuthentication() && engine.getIdLength() > 0;
   // Encryption depends on authentication, so a message with privacy but no digest is never
   // produced; the parser refuses that combination too.
   bool encrypt = authenticate && context->needEncryption();
   if (authenticate && !context->keysValid())
      context->recalculateKeys();
   // If the keys still cannot be computed, encoding fails instead of silently sending the message
   // at a lower security level.
   if (authenticate && !context->keysValid())
      return false;
   // Only the reportable bit is taken from the PDU. The other two bits state what is really done
   // to this message, whatever an earlier parse or encode left in m_flags.
   BYTE flags = static_cast<BYTE>((pdu.m_flags & SNMP_REPORTABLE_FLAG) | (authenticate ? SNMP_AUTH_FLAG : 0) |
                                  (encrypt ? SNMP_PRIV_FLAG : 0));
   // Read once and used for both the cipher and the header. The receiver decrypts with the boots
   // and time it finds in the header, so a clock tick between two reads would make the message
   // unreadable.
   int32_t boots = engine.getAdjustedBoots();
   int32_t engineTime = engine.getAdjustedTime();
   if (pdu.m_messageId == 0)
      pdu.m_messageId = pdu.m_requestId;

   SNMP_BerWriter scoped;
   // Built in a writer of its own because encryption needs the complete plaintext, and the salt
   // must be known before the security parameters are written.
   encodeScopedPdu(pdu, scoped, context);
   BYTE salt[8] = {};
   SNMP_BerWriter encrypted;
   if (encrypt)
   {
      uint64_t counter = NextSalt();
      // DES uses the engine boots and the low half of the counter, other methods the whole
      // counter. With boots 3 and counter 0x0000000100000005 the salt is 00000003 00000005 for DES
      // and 00000001 00000005 otherwise.
      if (context->getPrivMethod() == SNMP_ENCRYPT_DES)
      {
         PutUInt32(salt, static_cast<uint32_t>(boots));
         PutUInt32(salt + 4, static_cast<uint32_t>(counter));
      }
      else
      {
         PutUInt32(salt, static_cast<uint32_t>(counter >> 32));
         PutUInt32(salt + 4, static_cast<uint32_t>(counter));
      }
      // The eight extra bytes leave room for block padding: with 8-byte DES blocks, 50 bytes of
      // plaintext become 56.
      BYTE *out = static_cast<BYTE *>(MemAlloc(scoped.size() + 8));
      size_t outLength;
      bool success = UsmEncrypt(context->getPrivMethod(), context->getPrivKey(), boots, engineTime, salt, scoped.data(), scoped.size(),
                                out, &outLength);
      if (success)
         encrypted.writeOctets(ASN_OCTET_STRING, out, outLength);
      MemFree(out);
      // The plaintext is wiped on success and failure alike. From here on only the encrypted
      // writer holds usable data.
      OPENSSL_cleanse(scoped.data(), scoped.size());
      if (!success)
         return false;
   }

   // Zero when unauthenticated, which leaves an empty digest field. Otherwise the field is written
   // as zeros at full length, because the digest is computed over the message in that state.
   size_t digestSize = authenticate ? context->getSignatureSize() : 0;
   BYTE zeros[SNMP_MAX_AUTH_KEY_LEN] = {};
   SNMP_BerWriter parameters;
   size_t sequence = parameters.beginConstructed(ASN_SEQUENCE);
   parameters.writeOctets(ASN_OCTET_STRING, engine.getId(), engine.getIdLength());
   parameters.writeInt32(ASN_INTEGER, boots);
   parameters.writeInt32(ASN_INTEGER, engineTime);
   parameters.writeOctets(ASN_OCTET_STRING, context->getUserName(), strlen(context->getUserName()));
   parameters.writeOctets(ASN_OCTET_STRING, zeros, digestSize);
   size_t digestEnd = parameters.size();
   parameters.writeOctets(ASN_OCTET_STRING, salt, encrypt ? 8 : 0);
   // Distance of the digest from the end of what is written so far, which
   // stays fixed while headers are inserted in front of it.
   size_t digestFromEnd = parameters.size() - digestEnd + digestSize;
   parameters.endConstructed(sequence);

   size_t message = writer.beginConstructed(ASN_SEQUENCE);
   writer.writeInt32(ASN_INTEGER, SNMP_VERSION_3);
   size_t global = writer.beginConstructed(ASN_SEQUENCE);
   writer.writeInt32(ASN_INTEGER, static_cast<int32_t>(pdu.m_messageId));
   writer.writeInt32(ASN_INTEGER, SNMP_MAX_MESSAGE_SIZE);
   writer.writeOctets(ASN_OCTET_STRING, &flags, 1);
   writer.writeInt32(ASN_INTEGER, SNMP_SECURITY_MODEL_USM);
   writer.endConstructed(global);
   // The security parameters are a complete sequence carried inside an octet string, hence the
   // separate writer.
   writer.writeOctets(ASN_OCTET_STRING, parameters.data(), parameters.size());
   size_t sizeBeforeData = writer.size();
   if (encrypt)
      writer.writeRaw(encrypted.data(), encrypted.size());
   else
      writer.writeRaw(scoped.data(), scoped.size());
   size_t dataSize = writer.size() - sizeBeforeData;
   // The outer header must be in place before signing, since the digest covers it. Closing it
   // later would also move the digest field.
   writer.endConstructed(message);

   if (authenticate)
   {
      // Counted back from the end: with 100 bytes of data, a 12-byte digest and a 10-byte salt
      // field behind it, digestFromEnd is 22, and in a 250-byte message the digest starts at 250 -
      // 100 - 22 = 128.
      size_t digestOffset = writer.size() - dataSize - digestFromEnd;
      BYTE digest[SNMP_MAX_AUTH_KEY_LEN];
      if (!UsmSign(context->getAuthMethod(), context->getAuthKey(), context->getAuthKeyLength(), writer.data() + message, writer.size() - message,
                   digest))
         return false;
      // Overwrites the zeros with the same number of bytes, so no length in the message changes.
      memcpy(writer.data() + digestOffset, digest, digestSize);
   }
   // Stored only on success, so that the PDU describes the message as sent.
   pdu.m_flags = flags;
   return true;
}
