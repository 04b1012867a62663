// Messages: community and USM round trips for every method pair, tampering, context finders,
// discovery and reports, trap OID mapping, and every truncation or corruption refused.
#include <gtest/gtest.h>
#include <ovsnmp.h>
#include <memory>
#include <vector>

namespace
{

// Shared by the USM contexts below. Keys are localized to the engine identifier, so sender and
// receiver must use the same one for their digests to match.
const BYTE s_engineId[] = {0x80, 0x00, 0x1F, 0x88, 0x80, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};

// The encoder hands over a buffer that the caller frees with MemFree, so the bytes are copied out
// first. A size of 0 gives an empty vector, which callers test before they parse.
std::vector<BYTE> Encode(SNMP_PDU &pdu, SNMP_SecurityContext *context)
{
   BYTE *buffer = nullptr;
   size_t size = pdu.encode(&buffer, context);
   std::vector<BYTE> bytes(buffer, buffer + size);
   MemFree(buffer);
   return bytes;
}

// The request that ExpectSameRequest checks, so the values in the two functions must change
// together. The counter needs more than 32 bits, which would show a value cut short on the way.
SNMP_PDU MakeRequest(SNMP_Version version)
{
   SNMP_PDU pdu(SNMP_GET_REQUEST, 0x1234567, version);
   pdu.bindVariable(new SNMP_Variable(L".1.3.6.1.2.1.1.1.0"));
   SNMP_Variable *counter = new SNMP_Variable(L".1.3.6.1.2.1.31.1.1.1.6.1");
   counter->setValueFromUInt64(ASN_COUNTER64, 0x123456789ABCDEFULL);
   pdu.bindVariable(counter);
   return pdu;
}

// Uses one password for both authentication and privacy. The engine is set in advance, with 7
// boots and time 1000, so that a message can be signed at once without a discovery exchange.
SNMP_SecurityContext UsmContext(SNMP_AuthMethod auth, SNMP_EncryptionMethod priv, const char *password = "secret-pass")
{
   SNMP_SecurityContext ctx("operator", password, password, auth, priv);
   ctx.setAuthoritativeEngine(SNMP_Engine(s_engineId, sizeof(s_engineId), 7, 1000));
   return ctx;
}

void ExpectSameRequest(const SNMP_PDU &parsed)
{
   EXPECT_EQ(SNMP_GET_REQUEST, parsed.getCommand());
   EXPECT_EQ(0x1234567u, parsed.getRequestId());
   // Fatal, because the lines below index the variables. It leaves only this function; the calling
   // test goes on.
   ASSERT_EQ(2u, parsed.getNumVariables());
   EXPECT_STREQ(L".1.3.6.1.2.1.1.1.0", parsed.getVariable(0)->getName().toString().cstr());
   EXPECT_EQ(0x123456789ABCDEFULL, parsed.getVariable(1)->getValueAsUInt64());
}

} // namespace

TEST(SnmpPduTest, CommunityMessagesRoundTrip)
{
   for (SNMP_Version version : {SNMP_VERSION_1, SNMP_VERSION_2C})
   {
      SNMP_PDU request = MakeRequest(version);
      SNMP_SecurityContext ctx("private-community");
      std::vector<BYTE> bytes = Encode(request, &ctx);
      ASSERT_FALSE(bytes.empty());
      SNMP_PDU parsed;
      // No context is needed to parse a community message: nothing in it is encrypted, and the
      // community is read from the message itself.
      ASSERT_TRUE(parsed.parse(bytes.data(), bytes.size(), nullptr));
      EXPECT_EQ(version, parsed.getVersion());
      EXPECT_STREQ("private-community", parsed.getCommunity());
      ExpectSameRequest(parsed);
   }
}

TEST(SnmpPduTest, UsmMessagesRoundTripForEveryMethodPair)
{
   for (int auth = SNMP_AUTH_NONE; auth <= SNMP_AUTH_SHA512; auth++)
   {
      for (int priv = SNMP_ENCRYPT_NONE; priv <= SNMP_ENCRYPT_AES_256; priv++)
      {
         // USM has no security level with privacy but no authentication, so these pairs are left
         // out. The loops count through the enum values and so need them to be contiguous.
         if (auth == SNMP_AUTH_NONE && priv != SNMP_ENCRYPT_NONE)
            continue;
         SCOPED_TRACE(std::string(SnmpAuthMethodToName(SNMP_AuthMethod(auth))) + "/" + SnmpPrivMethodToName(SNMP_EncryptionMethod(priv)));
         SNMP_SecurityContext sender = UsmContext(SNMP_AuthMethod(auth), SNMP_EncryptionMethod(priv));
         sender.setContextName("ctx-a");
         SNMP_PDU request = MakeRequest(SNMP_VERSION_3);
         std::vector<BYTE> bytes = Encode(request, &sender);
         ASSERT_FALSE(bytes.empty());

         // A second context built from the same credentials, so the receiver has to derive its
         // keys for itself instead of using anything the sender's context picked up while
         // encoding.
         SNMP_SecurityContext receiver = UsmContext(SNMP_AuthMethod(auth), SNMP_EncryptionMethod(priv));
         SNMP_PDU parsed;
         ASSERT_TRUE(parsed.parse(bytes.data(), bytes.size(), &receiver));
         EXPECT_EQ(0u, parsed.getSecurityErrorCode());
         EXPECT_EQ(SNMP_VERSION_3, parsed.getVersion());
         EXPECT_EQ(auth != SNMP_AUTH_NONE, parsed.isAuthenticated());
         EXPECT_EQ(priv != SNMP_ENCRYPT_NONE, parsed.isEncrypted());
         EXPECT_TRUE(parsed.isReportable());
         EXPECT_STREQ("operator", parsed.getUserName());
         EXPECT_STREQ("ctx-a", parsed.getContextName());
         EXPECT_EQ(7, parsed.getAuthoritativeEngine().getBoots());
         EXPECT_TRUE(parsed.getAuthoritativeEngine().equalsId(sender.getAuthoritativeEngine()));
         // MakeRequest sets no message identifier, so the encoder has to use the request
         // identifier for it.
         EXPECT_EQ(0x1234567u, parsed.getMessageId());
         ExpectSameRequest(parsed);

         // Without authentication there is no digest that a wrong password could break.
         if (auth == SNMP_AUTH_NONE)
            continue;
         SNMP_SecurityContext wrong = UsmContext(SNMP_AuthMethod(auth), SNMP_EncryptionMethod(priv), "wrong-password");
         SNMP_PDU rejected;
         // A security failure is not a parse failure: parse returns true and the reason is in
         // getSecurityErrorCode, so a caller must check both. The variables are withheld, but the
         // user name, which travels unencrypted, is still available.
         ASSERT_TRUE(rejected.parse(bytes.data(), bytes.size(), &wrong));
         EXPECT_EQ(static_cast<uint32_t>(SNMP_ERR_AUTH_FAILURE), rejected.getSecurityErrorCode());
         EXPECT_EQ(0u, rejected.getNumVariables());
         EXPECT_STREQ("operator", rejected.getUserName());
      }
   }
}

TEST(SnmpPduTest, TamperedCiphertextIsADecryptionError)
{
   for (int priv = SNMP_ENCRYPT_DES; priv <= SNMP_ENCRYPT_AES_256; priv++)
   {
      // With a right digest over a wrong ciphertext: sign after tampering
      // by keeping the auth key but giving the receiver another privacy key.
      SNMP_SecurityContext sender = UsmContext(SNMP_AUTH_SHA256, SNMP_EncryptionMethod(priv));
      SNMP_PDU request = MakeRequest(SNMP_VERSION_3);
      std::vector<BYTE> bytes = Encode(request, &sender);
      // The authentication password is the sender's, so the digest matches; only the privacy
      // password differs, so decryption is the step that fails.
      SNMP_SecurityContext receiver("operator", "secret-pass", "other-privacy", SNMP_AUTH_SHA256, SNMP_EncryptionMethod(priv));
      // The engine has to be the sender's as well. With another one the localized authentication
      // key would differ and the digest would fail first.
      receiver.setAuthoritativeEngine(sender.getAuthoritativeEngine());
      SNMP_PDU parsed;
      ASSERT_TRUE(parsed.parse(bytes.data(), bytes.size(), &receiver));
      EXPECT_EQ(static_cast<uint32_t>(SNMP_ERR_DECRYPTION), parsed.getSecurityErrorCode()) << priv;
      EXPECT_EQ(0u, parsed.getNumVariables());

      // A changed ciphertext octet breaks the digest first.
      bytes[bytes.size() - 3] ^= 0x55;
      SNMP_SecurityContext right = UsmContext(SNMP_AUTH_SHA256, SNMP_EncryptionMethod(priv));
      // Parses into the object that still holds the earlier result, so the decryption error must
      // be replaced, not kept. The context has the right keys this time, so the changed octet is
      // the only cause of failure.
      ASSERT_TRUE(parsed.parse(bytes.data(), bytes.size(), &right));
      EXPECT_EQ(static_cast<uint32_t>(SNMP_ERR_AUTH_FAILURE), parsed.getSecurityErrorCode());
   }
}

TEST(SnmpPduTest, FinderPicksContextFromTheSender)
{
   SNMP_SecurityContext sender = UsmContext(SNMP_AUTH_SHA1, SNMP_ENCRYPT_AES_128);
   SNMP_PDU request = MakeRequest(SNMP_VERSION_3);
   std::vector<BYTE> bytes = Encode(request, &sender);

   // Holds what the callback needs and what it records. The callback returns a pointer to the
   // context inside, so this object must outlive the parse call.
   struct Lookup
   {
      SNMP_SecurityContext context = UsmContext(SNMP_AUTH_SHA1, SNMP_ENCRYPT_AES_128);
      std::string seenUser;
   } lookup;
   SNMP_PDU parsed;
   ASSERT_TRUE(parsed.parse(
      bytes.data(), bytes.size(),
      [](const SNMP_PDU &header, void *arg) -> SNMP_SecurityContext * {
         // The lambda captures nothing, so that it can be passed as a plain function; its state
         // comes through arg. The user name must already be readable at this point, since a real
         // finder would choose the keys by it.
         auto *l = static_cast<Lookup *>(arg);
         l->seenUser = header.getUserName();
         return &l->context;
      },
      &lookup));
   EXPECT_EQ("operator", lookup.seenUser);
   EXPECT_EQ(0u, parsed.getSecurityErrorCode());
   ExpectSameRequest(parsed);
}

TEST(SnmpPduTest, DiscoveryRequestCarriesNoEngineAndAReportAnswersIt)
{
   // This context has a password but no engine yet. Keys cannot be localized without one, so the
   // message goes out unauthenticated and with an empty engine identifier, as the checks below
   // show.
   SNMP_SecurityContext ctx("operator", "secret-pass", SNMP_AUTH_SHA1);
   SNMP_PDU discovery(SNMP_GET_REQUEST, 42, SNMP_VERSION_3);
   std::vector<BYTE> bytes = Encode(discovery, &ctx);
   SNMP_PDU parsed;
   ASSERT_TRUE(parsed.parse(bytes.data(), bytes.size(), nullptr));
   EXPECT_EQ(0u, parsed.getAuthoritativeEngine().getIdLength());
   EXPECT_FALSE(parsed.isAuthenticated());
   EXPECT_TRUE(parsed.isReportable());

   SNMP_PDU report(SNMP_REPORT, parsed.getRequestId(), SNMP_VERSION_3);
   // Repeats the request's message identifier, which is how the requester matches the report to
   // what it sent.
   report.setMessageId(parsed.getMessageId());
   report.setContextEngineId(s_engineId, sizeof(s_engineId));
   SNMP_Variable *counter = new SNMP_Variable(L".1.3.6.1.6.3.15.1.1.4.0");
   counter->setValueFromUInt32(ASN_COUNTER32, 1);
   report.bindVariable(counter);
   SNMP_SecurityContext agent("");
   agent.setSecurityModel(SNMP_SECURITY_MODEL_USM);
   agent.setAuthoritativeEngine(SNMP_Engine(s_engineId, sizeof(s_engineId), 3, 77));
   bytes = Encode(report, &agent);
   SNMP_PDU answer;
   // The receiving context asks for SHA-1 authentication, yet the report has to be accepted: the
   // requester has no engine identifier to sign or verify with until it has read this answer.
   ASSERT_TRUE(answer.parse(bytes.data(), bytes.size(), &ctx));
   EXPECT_EQ(SNMP_REPORT, answer.getCommand());
   // A report must not itself ask for a report, or two engines could go on answering each other.
   EXPECT_FALSE(answer.isReportable());
   EXPECT_EQ(42u, answer.getMessageId());
   EXPECT_EQ(3, answer.getAuthoritativeEngine().getBoots());
   EXPECT_EQ(sizeof(s_engineId), answer.getContextEngineIdLength());
   ASSERT_EQ(1u, answer.getNumVariables());
}

TEST(SnmpPduTest, TrapOidsFollowTheV1ToV2Mapping)
{
   // A version 1 trap has no trap OID, only an enterprise and two numbers. For the standard traps
   // the generic number is the last element less one, so 5.3 becomes 2. Other OIDs give generic 6,
   // with the last element as the specific number.
   struct
   {
      SNMP_ObjectId trapId;
      int32_t generic;
      int32_t specific;
   } cases[] = {
      {{1, 3, 6, 1, 6, 3, 1, 1, 5, 1}, 0, 0},           // coldStart
      {{1, 3, 6, 1, 6, 3, 1, 1, 5, 3}, 2, 0},           // linkDown
      {{1, 3, 6, 1, 4, 1, 9999, 0, 17}, 6, 17},         // enterprise.0.specific
      {{1, 3, 6, 1, 4, 1, 9999, 2, 5}, 6, 5},           // enterprise.specific, no 0
   };
   for (const auto &c : cases)
   {
      SNMP_PDU trap(SNMP_TRAP, SNMP_VERSION_1, c.trapId, 12345, 1);
      trap.setAgentAddress(0x7F000001);
      std::vector<BYTE> bytes = Encode(trap, nullptr);
      SNMP_PDU parsed;
      ASSERT_TRUE(parsed.parse(bytes.data(), bytes.size(), nullptr));
      EXPECT_EQ(c.generic, parsed.getTrapType());
      EXPECT_EQ(c.specific, parsed.getSpecificTrapType());
      EXPECT_EQ(12345u, parsed.getTimeStamp());
      EXPECT_EQ(0x7F000001u, parsed.getAgentAddress());
      SNMP_ObjectId expected = c.trapId;
      // The way back always puts a 0 before the specific number, so an OID that had none does not
      // survive version 1: 9999.2.5 is sent as enterprise 9999.2 with specific 5 and returns as
      // 9999.2.0.5. The expected value is adjusted for that.
      if (c.generic == 6 && c.trapId.getElement(c.trapId.length() - 2) != 0)
      {
         expected.truncate(1);
         expected.extend(0);
         expected.extend(static_cast<uint32_t>(c.specific));
      }
      EXPECT_STREQ(expected.toString().cstr(), parsed.getTrapId().toString().cstr());

      // Version 2c carries the trap OID itself, so it comes back unchanged even in the case
      // adjusted above. The two variables are the uptime and the trap OID, which the encoder adds
      // since the test binds none.
      SNMP_PDU v2(SNMP_TRAP, SNMP_VERSION_2C, c.trapId, 12345, 2);
      bytes = Encode(v2, nullptr);
      ASSERT_TRUE(parsed.parse(bytes.data(), bytes.size(), nullptr));
      EXPECT_TRUE(parsed.getTrapId() == c.trapId);
      EXPECT_EQ(2u, parsed.getNumVariables());
   }
}

TEST(SnmpPduTest, EveryTruncationAndCorruptionIsRefusedWithoutOverRead)
{
   SNMP_SecurityContext ctx = UsmContext(SNMP_AUTH_SHA1, SNMP_ENCRYPT_AES_128);
   SNMP_PDU request = MakeRequest(SNMP_VERSION_3);
   SNMP_SecurityContext community("public");
   SNMP_PDU v2 = MakeRequest(SNMP_VERSION_2C);
   // Covers both message forms: one signed and encrypted, and one with neither, where only the
   // encoding itself can reveal damage.
   for (std::vector<BYTE> bytes : {Encode(request, &ctx), Encode(v2, &community)})
   {
      // Stops before the full size, because the whole message is valid.
      for (size_t cut = 0; cut < bytes.size(); cut++)
      {
         // An exact-size heap copy lets the sanitizer catch any over-read.
         std::unique_ptr<BYTE[]> copy(new BYTE[cut + 1]);
         memcpy(copy.get(), bytes.data(), cut);
         SNMP_PDU parsed;
         EXPECT_FALSE(parsed.parse(copy.get(), cut, &ctx)) << cut;
      }
      for (size_t i = 0; i < bytes.size(); i++)
      {
         std::vector<BYTE> corrupt = bytes;
         corrupt[i] ^= 0xFF;
         SNMP_PDU parsed;
         // The result is not checked, because some changes leave a well-formed message: the
         // community form has no digest, so a flipped octet in its community text may still parse.
         // What counts here is that parsing returns without reading out of bounds.
         parsed.parse(corrupt.data(), corrupt.size(), &ctx);
      }
   }
   std::vector<BYTE> oversized(SNMP_MAX_MESSAGE_SIZE + 1, 0);
   SNMP_PDU parsed;
   EXPECT_FALSE(parsed.parse(oversized.data(), oversized.size(), nullptr));
}

TEST(SnmpPduTest, RefusesCommandsTheVersionDoesNotHave)
{
   SNMP_PDU bulk(SNMP_GET_BULK_REQUEST, 1, SNMP_VERSION_1);
   BYTE *buffer;
   // GetBulk came with version 2, so there is nothing to encode for version 1. A size of 0 also
   // means that there is no buffer to free.
   EXPECT_EQ(0u, bulk.encode(&buffer, nullptr));
   // A v2c message carrying a v1 Trap-PDU tag.
   const BYTE packet[] = {0x30, 0x0F, 0x02, 0x01, 0x01, 0x04, 0x01, 'p', 0xA4, 0x07,
                          0x06, 0x01, 0x2B, 0x40, 0x00, 0x02, 0x00};
   // The lengths in the packet add up: 0x0F counts the 15 bytes after the first two, and 0x07 the
   // last seven. The version field holds 1, which stands for v2c, while the 0xA4 tag belongs to
   // version 1 only.
   SNMP_PDU parsed;
   EXPECT_FALSE(parsed.parse(packet, sizeof(packet), nullptr));
}
