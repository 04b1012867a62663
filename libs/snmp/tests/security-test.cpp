// USM keys: localised keys match the published vectors, privacy keys are cut or extended to the
// cipher, and keys follow engine and password changes.
#include <gtest/gtest.h>
#include <ovsnmp.h>
#include <string>

namespace
{

std::string Hex(const BYTE *data, size_t length)
{
   std::string s;
   char b[3];
   for (size_t i = 0; i < length; i++)
   {
      snprintf(b, sizeof(b), "%02x", data[i]);
      s += b;
   }
   return s;
}

const BYTE s_rfcEngineId[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};

} // namespace

// Localised keys from the published USM test vectors (password
// "maplesyrup", engine 00..02).
TEST(SnmpSecurityTest, LocalisedKeysMatchPublishedVectors)
{
   struct
   {
      SNMP_AuthMethod method;
      const char *key;
   } cases[] = {
      {SNMP_AUTH_MD5, "526f5eed9fcce26f8964c2930787d82b"},
      {SNMP_AUTH_SHA1, "6695febc9288e36282235fc7151f128497b38f3f"},
      {SNMP_AUTH_SHA224, "0bd8827c6e29f8065e08e09237f177e410f69b90e1782be682075674"},
      {SNMP_AUTH_SHA256, "8982e0e549e866db361a6b625d84cccc11162d453ee8ce3a6445c2d6776f0f8b"},
      {SNMP_AUTH_SHA384, "3b298f16164a11184279d5432bf169e2d2a48307de02b3d3f7e2b4f36eb6f0455a53689a3937eea07319a633d2ccba78"},
      {SNMP_AUTH_SHA512, "22a5a36cedfcc085807a128d7bc6c2382167ad6c0dbc5fdff856740f3d84c099ad1ea87a8db096714d9788bd544047c9021e4229ce27e4c0a69250adfcffbb0b"},
   };
   for (const auto &c : cases)
   {
      SNMP_SecurityContext ctx("user", "maplesyrup", c.method);
      ctx.setAuthoritativeEngine(SNMP_Engine(s_rfcEngineId, sizeof(s_rfcEngineId)));
      ctx.recalculateKeys();
      ASSERT_TRUE(ctx.keysValid()) << c.method;
      EXPECT_EQ(c.key, Hex(ctx.getAuthKey(), ctx.getAuthKeyLength())) << SnmpAuthMethodToName(c.method);
   }
}

TEST(SnmpSecurityTest, PrivacyKeysAreCutOrExtendedToTheCipher)
{
   struct
   {
      SNMP_AuthMethod auth;
      SNMP_EncryptionMethod priv;
      size_t length;
   } cases[] = {{SNMP_AUTH_MD5, SNMP_ENCRYPT_DES, 16},     {SNMP_AUTH_SHA1, SNMP_ENCRYPT_AES_128, 16},
                {SNMP_AUTH_MD5, SNMP_ENCRYPT_AES_256, 32}, {SNMP_AUTH_SHA1, SNMP_ENCRYPT_AES_192, 24},
                {SNMP_AUTH_SHA512, SNMP_ENCRYPT_AES_256, 32}};
   for (const auto &c : cases)
   {
      SNMP_SecurityContext ctx("user", "maplesyrup", "maplesyrup", c.auth, c.priv);
      ctx.setAuthoritativeEngine(SNMP_Engine(s_rfcEngineId, sizeof(s_rfcEngineId)));
      ctx.recalculateKeys();
      ASSERT_TRUE(ctx.keysValid());
      EXPECT_EQ(c.length, ctx.getPrivKeyLength());
      // The privacy key starts with the localised key of the same password.
      EXPECT_EQ(0, memcmp(ctx.getPrivKey(), ctx.getAuthKey(), std::min(c.length, ctx.getAuthKeyLength())));
   }
}

TEST(SnmpSecurityTest, KeysFollowEngineAndPasswordChanges)
{
   SNMP_SecurityContext ctx("user", "maplesyrup", SNMP_AUTH_SHA1);
   ctx.recalculateKeys();
   EXPECT_FALSE(ctx.keysValid()); // no engine yet
   ctx.setAuthoritativeEngine(SNMP_Engine(s_rfcEngineId, sizeof(s_rfcEngineId), 1, 100));
   ctx.recalculateKeys();
   EXPECT_TRUE(ctx.keysValid());
   ctx.updateEngineTime(2, 5);
   EXPECT_TRUE(ctx.keysValid());
   ctx.setAuthPassword("other password");
   EXPECT_FALSE(ctx.keysValid());

   SNMP_SecurityContext copy(ctx);
   EXPECT_STREQ("other password", copy.getAuthPassword());
   EXPECT_EQ(2, copy.getAuthoritativeEngine().getBoots());
   char hex[32];
   EXPECT_STREQ("000000000000000000000002", copy.getAuthoritativeEngine().idToHexA(hex, sizeof(hex)));
}

// Engine times are 31 bits: past them a new boot starts, for an engine
// counted from 1970 beyond 2038 and for one whose time runs on while held.
TEST(SnmpSecurityTest, EngineTimeStartsANewBootPastItsLargestValue)
{
   struct
   {
      int64_t now;
      int32_t boots, time;
   } fromEpoch[] = {
      {1800000000, 0, 1800000000},
      {INT64_C(2147483647), 0, 2147483647},
      {INT64_C(2147483648), 1, 1}, // a time of 0 would read as none
      {INT64_C(2147483653), 1, 5},
      {INT64_C(4400000000), 2, 105032704},
   };
   for (const auto &c : fromEpoch)
   {
      SNMP_Engine engine = SNMP_Engine::sinceEpoch(s_rfcEngineId, sizeof(s_rfcEngineId), static_cast<time_t>(c.now));
      EXPECT_EQ(engine.getBoots(), c.boots) << c.now;
      EXPECT_EQ(engine.getTime(), c.time) << c.now;
   }

   SNMP_Engine held(s_rfcEngineId, sizeof(s_rfcEngineId), 4, 2147483637);
   held.setTime(2147483637, time(nullptr) - 100);
   EXPECT_EQ(held.getAdjustedBoots(), 5);
   EXPECT_GE(held.getAdjustedTime(), 89);
   EXPECT_LE(held.getAdjustedTime(), 89 + 60) << "the seconds of a slow machine";
   SNMP_Engine unknown(s_rfcEngineId, sizeof(s_rfcEngineId), 4, 0);
   EXPECT_EQ(unknown.getAdjustedTime(), 0);
   EXPECT_EQ(unknown.getAdjustedBoots(), 4);
}
