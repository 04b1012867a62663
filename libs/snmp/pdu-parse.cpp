// Parsing of messages: community and v3 messages read in place, digests checked and scoped PDUs
// decrypted, v1 traps and their v2 trap OID, and security failures kept as marks for a REPORT.
#include "pdu-codec.h"
#include "usm.h"
#include <openssl/crypto.h>
#include <optional>
#include <stdio.h>

namespace
{

// Name of the binding that carries the trap OID in v2c and v3 notifications.
const uint32_t s_snmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
const uint32_t s_snmpTraps[] = {1, 3, 6, 1, 6, 3, 1, 1, 5};

// Context tags of the PDU types, in command code order where they agree.
bool CommandFromTag(uint32_t tag, SNMP_Version version, SNMP_Command *command)
{
   bool v1 = (version == SNMP_VERSION_1);
   switch (tag)
   {
      case 0xA0:
         *command = SNMP_GET_REQUEST;
         return true;
      case 0xA1:
         *command = SNMP_GET_NEXT_REQUEST;
         return true;
      case 0xA2:
         *command = SNMP_RESPONSE;
         return true;
      case 0xA3:
         *command = SNMP_SET_REQUEST;
         return true;
      // Tag A4 is accepted in v1 only and A7 in the other versions only. The command is set even
      // where the result is false, so callers must check the result before using it.
      case 0xA4:
         *command = SNMP_TRAP;
         return v1;
      case 0xA5:
         *command = SNMP_GET_BULK_REQUEST;
         return !v1;
      case 0xA6:
         *command = SNMP_INFORM_REQUEST;
         return !v1;
      case 0xA7:
         *command = SNMP_TRAP;
         return !v1;
      case 0xA8:
         *command = SNMP_REPORT;
         return !v1;
      default:
         return false;
   }
}

// Decodes a signed INTEGER and keeps its bits, so -1 on the wire becomes 0xFFFFFFFF. The value is
// left untouched on failure.
bool ReadUInt32(SNMP_BerReader &reader, uint32_t tag, uint32_t *value)
{
   SNMP_BerElement e;
   int32_t v;
   if (!reader.next(tag, &e) || !BerDecodeInt32(e.content, e.length, &v))
      return false;
   *value = static_cast<uint32_t>(v);
   return true;
}

// INTEGER fields of the v3 header are 0..2^31-1.
bool ReadNonNegative(SNMP_BerReader &reader, int32_t *value)
{
   SNMP_BerElement e;
   return reader.next(ASN_INTEGER, &e) && BerDecodeInt32(e.content, e.length, value) && *value >= 0;
}

void CopyText(char *field, size_t size, const SNMP_BerElement &e)
{
   // Cuts to the field and always terminates it; size must be at least 1. The callers here refuse
   // oversized input beforehand, so no name is shortened unnoticed.
   size_t n = (e.length < size - 1) ? e.length : size - 1;
   memcpy(field, e.content, n);
   field[n] = 0;
}

} // namespace

void SNMP_PDUCodec::reset(SNMP_PDU &pdu)
{
   // Removes bindings, names and error marks of an earlier message so that one PDU can be parsed
   // into repeatedly. Fields not listed here, such as the command, request ID and time stamp, keep
   // their old values until a message supplies them.
   pdu.clearVariables();
   pdu.m_community[0] = 0;
   pdu.m_userName[0] = 0;
   pdu.m_contextName[0] = 0;
   pdu.m_contextEngineIdLength = 0;
   pdu.m_authoritativeEngine = SNMP_Engine();
   pdu.m_trapId = SNMP_ObjectId();
   pdu.m_securityError = 0;
   pdu.m_flags = 0;
   pdu.m_errorCode = 0;
   pdu.m_errorIndex = 0;
}

// False means the message is malformed or of an unknown version. True means only that it could be
// read: a security failure also returns true, with the reason in m_securityError, so callers must
// check both before using the content.
bool SNMP_PDUCodec::parse(SNMP_PDU &pdu, const BYTE *packet, size_t size, SNMP_SecurityContext *context,
                          SNMP_SecurityContextFinder finder, void *finderArg, bool decrypt)
{
   // Done before any check, so that even a rejected packet leaves no bindings of the previous one
   // behind.
   reset(pdu);
   if (packet == nullptr || size > SNMP_MAX_MESSAGE_SIZE)
      return false;
   SNMP_BerReader outer(packet, size);
   SNMP_BerElement whole;
   if (!outer.next(ASN_SEQUENCE, &whole))
      return false;
   // The readers work directly on the packet and elements point into it, so the packet must stay
   // unchanged until parsing ends.
   SNMP_BerReader message(whole);
   int32_t version;
   SNMP_BerElement e;
   if (!message.next(ASN_INTEGER, &e) || !BerDecodeInt32(e.content, e.length, &version))
      return false;
   if (version == SNMP_VERSION_1 || version == SNMP_VERSION_2C)
   {
      pdu.m_version = static_cast<SNMP_Version>(version);
      return parseCommunityMessage(pdu, message, finder, finderArg);
   }
   if (version == SNMP_VERSION_3)
   {
      pdu.m_version = SNMP_VERSION_3;
      // The whole element is passed along with its reader because the digest covers the message
      // including its outer header.
      return parseV3Message(pdu, whole, message, context, finder, finderArg, decrypt);
   }
   return false;
}

bool SNMP_PDUCodec::parseCommunityMessage(SNMP_PDU &pdu, SNMP_BerReader &message, SNMP_SecurityContextFinder finder, void *finderArg)
{
   SNMP_BerElement community, body;
   // A community that does not fit is refused rather than cut, as a shortened one could equal a
   // different, valid community.
   if (!message.next(ASN_OCTET_STRING, &community) || community.length >= sizeof(pdu.m_community))
      return false;
   CopyText(pdu.m_community, sizeof(pdu.m_community), community);
   pdu.m_securityModel = SNMP_SECURITY_MODEL_COMMUNITY;
   // The community is compared by the caller; the finder only learns the sender.
   if (finder != nullptr)
      finder(pdu, finderArg);
   // The finder has already run by now, so it sees the version and community but no command or
   // bindings of this message.
   return message.next(&body) && message.atEnd() && parsePdu(pdu, body);
}

bool SNMP_PDUCodec::parseV3Message(SNMP_PDU &pdu, const SNMP_BerElement &whole, SNMP_BerReader &message, SNMP_SecurityContext *context,
                                   SNMP_SecurityContextFinder finder, void *finderArg, bool decrypt)
{
   SNMP_BerElement global, flags, parameters, data;
   if (!message.next(ASN_SEQUENCE, &global))
      return false;
   SNMP_BerReader header(global);
   int32_t messageId, maxSize, model;
   // The flags must be exactly one byte; they decide below how the rest of the message is treated.
   if (!ReadNonNegative(header, &messageId) || !ReadNonNegative(header, &maxSize) || !header.next(ASN_OCTET_STRING, &flags) ||
       flags.length != 1 || !ReadNonNegative(header, &model) || !header.atEnd())
      return false;
   pdu.m_messageId = static_cast<uint32_t>(messageId);
   pdu.m_maxMessageSize = static_cast<uint32_t>(maxSize);
   pdu.m_flags = flags.content[0];
   pdu.m_securityModel = static_cast<SNMP_SecurityModel>(model);
   if (!message.next(ASN_OCTET_STRING, &parameters) || !message.next(&data) || !message.atEnd())
      return false;
   // Checked before the security parameters are opened, because their layout depends on the
   // security model.
   if (model != SNMP_SECURITY_MODEL_USM)
   {
      // Kept so that an agent can tell the sender why it is refused.
      pdu.m_securityError = SNMP_ERR_UNSUPP_SEC_MODEL;
      return true;
   }

   SNMP_BerElement authParams, privParams;
   // Must come before the finder call, which gets the PDU with user name and engine already filled
   // in. The context it returns replaces the one passed by the caller.
   if (!parseSecurityParameters(pdu, parameters, &authParams, &privParams))
      return false;
   if (finder != nullptr)
      context = finder(pdu, finderArg);

   bool authenticated = pdu.isAuthenticated();
   bool encrypted = pdu.isEncrypted();
   // Privacy without authentication is not a valid security level. The message is well formed,
   // though, so it is marked rather than rejected.
   if (encrypted && !authenticated)
   {
      pdu.m_securityError = SNMP_ERR_UNSUPP_SEC_LEVEL;
      return true;
   }
   // Ciphertext travels as an octet string and a clear scoped PDU as a sequence. A tag that
   // contradicts the flags makes the message malformed.
   if (encrypted ? data.tag != ASN_OCTET_STRING : data.tag != ASN_SEQUENCE)
      return false;

   // Keys belong to the authoritative engine named in the message (the agent
   // for requests and responses, the sender for traps), so a context that
   // knows another engine is localised afresh on a copy.
   std::optional<SNMP_SecurityContext> localised;
   // Points to the caller's context or to the localised copy, which is declared outside the block
   // below so that it still exists when decryption uses the keys.
   SNMP_SecurityContext *keys = context;
   if (authenticated && context != nullptr && context->getAuthMethod() != SNMP_AUTH_NONE)
   {
      // Keys are bound to an engine ID, so without one there is nothing to check the digest with.
      if (pdu.m_authoritativeEngine.getIdLength() == 0)
      {
         pdu.m_securityError = SNMP_ERR_ENGINE_ID;
         return true;
      }
      if (!context->getAuthoritativeEngine().equalsId(pdu.m_authoritativeEngine))
      {
         // Working on a copy keeps the caller's context tied to its own engine when a message from
         // another one arrives.
         localised.emplace(*context);
         localised->setAuthoritativeEngine(pdu.m_authoritativeEngine);
         keys = &*localised;
      }
      // Keys are computed only when needed. On the caller's context they remain for later
      // messages; on the copy they are gone when this call returns.
      if (!keys->keysValid())
         keys->recalculateKeys();
      if (!verifyDigest(whole, authParams, *keys))
      {
         pdu.m_securityError = SNMP_ERR_AUTH_FAILURE;
         // A clear-text body is still read so that a REPORT can echo the request id.
         if (!encrypted)
            parseScopedPdu(pdu, data.content, data.length);
         // The bindings did not pass authentication and are dropped. The request ID read with them
         // stays, and the result of that parse is ignored because the message is already marked.
         pdu.clearVariables();
         return true;
      }
   }
   else if (authenticated && encrypted)
   {
      // No key to check or open it with.
      pdu.m_securityError = SNMP_ERR_UNSUPP_SEC_LEVEL;
      return true;
   }

   if (!encrypted)
      return parseScopedPdu(pdu, data.content, data.length);
   // The caller gets the header fields and the outcome of the digest check, but no command,
   // request ID or bindings from this message.
   if (!decrypt)
      return true;
   // The keys pointer cannot be null here: encrypted messages without authentication or without a
   // usable context returned earlier, and the digest has been verified. The salt must be exactly 8
   // bytes and empty ciphertext is refused.
   if (keys->getPrivMethod() == SNMP_ENCRYPT_NONE || !keys->keysValid() || privParams.length != 8 || data.length == 0)
   {
      pdu.m_securityError = SNMP_ERR_DECRYPTION;
      return true;
   }
   BYTE *plain = static_cast<BYTE *>(MemAlloc(data.length));
   size_t plainLength = 0;
   // Uses boots and time from the message, not the local estimate, because the sender encrypted
   // with the values it put in the header.
   bool opened = UsmDecrypt(keys->getPrivMethod(), keys->getPrivKey(), pdu.m_authoritativeEngine.getBoots(),
                            pdu.m_authoritativeEngine.getTime(), privParams.content, data.content, data.length, plain, &plainLength);
   SNMP_BerReader scoped(plain, plainLength);
   SNMP_BerElement sequence;
   // Only the first sequence is taken, and bytes after it are ignored because block padding may
   // follow: a 50-byte scoped PDU can arrive as 56 bytes. A wrong key normally shows up here as
   // data that does not parse.
   opened = opened && scoped.next(ASN_SEQUENCE, &sequence) && parseScopedPdu(pdu, sequence.content, sequence.length);
   // The elements above point into this buffer, so it is wiped and freed only after the scoped PDU
   // has been parsed.
   OPENSSL_cleanse(plain, data.length);
   MemFree(plain);
   if (!opened)
   {
      // Parsing may have failed halfway, after some variables were already bound.
      pdu.clearVariables();
      pdu.m_securityError = SNMP_ERR_DECRYPTION;
   }
   return true;
}

bool SNMP_PDUCodec::parseSecurityParameters(SNMP_PDU &pdu, const SNMP_BerElement &parameters, SNMP_BerElement *authParams,
                                            SNMP_BerElement *privParams)
{
   SNMP_BerReader outer(parameters);
   SNMP_BerElement sequence, engineId, user;
   if (!outer.next(ASN_SEQUENCE, &sequence) || !outer.atEnd())
      return false;
   SNMP_BerReader reader(sequence);
   int32_t boots, engineTime;
   // Nothing is stored in the PDU until the entire sequence has passed. The two output elements
   // keep pointing into the packet, which verifyDigest needs to locate the digest field.
   if (!reader.next(ASN_OCTET_STRING, &engineId) || engineId.length > SNMP_MAX_ENGINEID_LEN || !ReadNonNegative(reader, &boots) ||
       !ReadNonNegative(reader, &engineTime) || !reader.next(ASN_OCTET_STRING, &user) || user.length >= sizeof(pdu.m_userName) ||
       !reader.next(ASN_OCTET_STRING, authParams) || !reader.next(ASN_OCTET_STRING, privParams) || !reader.atEnd())
      return false;
   pdu.m_authoritativeEngine = SNMP_Engine(engineId.content, engineId.length, boots, engineTime);
   CopyText(pdu.m_userName, sizeof(pdu.m_userName), user);
   return true;
}

bool SNMP_PDUCodec::verifyDigest(const SNMP_BerElement &whole, const SNMP_BerElement &authParams, SNMP_SecurityContext &context)
{
   size_t digestSize = UsmDigestSize(context.getAuthMethod());
   // The length must match the method exactly, so a shortened digest, which would be easier to
   // guess, is refused.
   if (!context.keysValid() || authParams.length != digestSize)
      return false;
   // The digest is computed with its own field zeroed.
   BYTE *copy = static_cast<BYTE *>(MemCopyBlock(whole.start, whole.encodedLength));
   // Valid because both pointers lie in the same packet. If the digest content starts 60 bytes
   // into the message, a 12-byte digest occupies bytes 60 to 71 of the copy.
   size_t offset = static_cast<size_t>(authParams.content - whole.start);
   memset(copy + offset, 0, digestSize);
   BYTE digest[SNMP_MAX_AUTH_KEY_LEN];
   // CRYPTO_memcmp takes the same time wherever the first difference lies, so the timing does not
   // reveal how much of a digest was right.
   bool valid = UsmSign(context.getAuthMethod(), context.getAuthKey(), context.getAuthKeyLength(), copy, whole.encodedLength, digest) &&
                CRYPTO_memcmp(digest, authParams.content, digestSize) == 0;
   MemFree(copy);
   return valid;
}

bool SNMP_PDUCodec::parseScopedPdu(SNMP_PDU &pdu, const BYTE *data, size_t size)
{
   // The data is the content of the scoped sequence without its header; the clear and the
   // decrypted path both pass it that way.
   SNMP_BerReader reader(data, size);
   SNMP_BerElement engineId, name, body;
   if (!reader.next(ASN_OCTET_STRING, &engineId) || engineId.length > SNMP_MAX_ENGINEID_LEN ||
       !reader.next(ASN_OCTET_STRING, &name) || name.length >= sizeof(pdu.m_contextName) || !reader.next(&body) || !reader.atEnd())
      return false;
   pdu.setContextEngineId(engineId.content, engineId.length);
   CopyText(pdu.m_contextName, sizeof(pdu.m_contextName), name);
   return parsePdu(pdu, body);
}

bool SNMP_PDUCodec::parsePdu(SNMP_PDU &pdu, const SNMP_BerElement &element)
{
   if (!CommandFromTag(element.tag, pdu.m_version, &pdu.m_command))
      return false;
   SNMP_BerReader reader(element);
   // The tag alone is enough to tell: CommandFromTag has already refused A4 in any version but v1.
   if (element.tag == 0xA4)
      return parseV1Trap(pdu, reader);
   SNMP_BerElement list;
   if (!ReadUInt32(reader, ASN_INTEGER, &pdu.m_requestId) || !ReadUInt32(reader, ASN_INTEGER, &pdu.m_errorCode) ||
       !ReadUInt32(reader, ASN_INTEGER, &pdu.m_errorIndex) || !reader.next(ASN_SEQUENCE, &list) || !reader.atEnd() ||
       !parseVariables(pdu, list))
      return false;
   // v1 traps returned above, so this handles only notifications that carry their trap OID as a
   // binding.
   if (pdu.m_command == SNMP_TRAP || pdu.m_command == SNMP_INFORM_REQUEST)
      setV2TrapId(pdu);
   return true;
}

bool SNMP_PDUCodec::parseV1Trap(SNMP_PDU &pdu, SNMP_BerReader &reader)
{
   SNMP_BerElement enterprise, address, list;
   uint32_t generic, specific;
   uint32_t oid[SNMP_MAX_OID_LENGTH];
   size_t length;
   // The decode limit is two elements short of the array so that the 0 and the specific number can
   // be appended below. The list element first holds the time stamp and is then reused for the
   // variables.
   if (!reader.next(ASN_OBJECT_ID, &enterprise) ||
       !BerDecodeObjectId(enterprise.content, enterprise.length, oid, SNMP_MAX_OID_LENGTH - 2, &length) ||
       !reader.next(ASN_IP_ADDR, &address) || address.length != 4 || !ReadUInt32(reader, ASN_INTEGER, &generic) ||
       !ReadUInt32(reader, ASN_INTEGER, &specific) || !reader.next(ASN_TIMETICKS, &list) ||
       !BerDecodeUInt32(list.content, list.length, &pdu.m_timeStamp) || !reader.next(ASN_SEQUENCE, &list) || !reader.atEnd() ||
       !parseVariables(pdu, list))
      return false;
   pdu.m_agentAddress = (static_cast<uint32_t>(address.content[0]) << 24) | (address.content[1] << 16) | (address.content[2] << 8) |
                        address.content[3];
   pdu.m_trapType = static_cast<int32_t>(generic);
   pdu.m_specificTrap = static_cast<int32_t>(specific);
   // The v2 form of a v1 trap: a standard trap under snmpTraps, otherwise
   // the enterprise, 0 and the specific number.
   if (pdu.m_trapType < 6)
   {
      // Generic type 2 becomes snmpTraps.3, the reverse of deriveV1TrapFields. The received
      // enterprise is not kept in this case.
      pdu.m_trapId = SNMP_ObjectId(s_snmpTraps, countof(s_snmpTraps));
      pdu.m_trapId.extend(static_cast<uint32_t>(pdu.m_trapType) + 1);
   }
   else
   {
      // Enterprise E with specific number 7 becomes E.0.7, from which encodePdu can recover E.
      oid[length++] = 0;
      oid[length++] = specific;
      pdu.m_trapId = SNMP_ObjectId(oid, length);
   }
   return true;
}

bool SNMP_PDUCodec::parseVariables(SNMP_PDU &pdu, const SNMP_BerElement &list)
{
   SNMP_BerReader reader(list);
   SNMP_BerElement varbind;
   while (!reader.atEnd())
   {
      if (!reader.next(&varbind))
         return false;
      SNMP_Variable *variable = new SNMP_Variable();
      if (!variable->decode(varbind))
      {
         // The PDU owns a variable only once it is bound, so one that fails to decode is deleted
         // here. Those bound earlier stay in the PDU until it is cleared.
         delete variable;
         return false;
      }
      pdu.bindVariable(variable);
   }
   return true;
}

void SNMP_PDUCodec::setV2TrapId(SNMP_PDU &pdu)
{
   SNMP_ObjectId trapOidName(s_snmpTrapOid, countof(s_snmpTrapOid));
   // The standard puts sysUpTime first and the trap OID second, so later bindings are not
   // searched. Without a match m_trapId stays empty, as reset left it.
   for (size_t i = 0; i < pdu.m_variableCount && i < 2; i++)
   {
      const SNMP_Variable *v = pdu.m_variables[i];
      if (v->getName() == trapOidName && v->getType() == ASN_OBJECT_ID)
      {
         pdu.m_trapId = v->getValueAsObjectId();
         return;
      }
   }
}
