// The library's fixed numbers: names round-trip, texts for known and unknown codes, data type
// names both ways, and request ids that are positive and distinct.
#include <gtest/gtest.h>
#include <ovsnmp.h>

// Checks the conversions between codes and their names or texts, and the ids given to new
// requests. The round trips feed each name back into its parser, so they hold for whatever
// spelling is used, while a few literal names pin down the spelling itself. Unknown input has to
// give a defined result in each lookup tried here.
TEST(SnmpCodesTest, NamesRoundTrip)
{
   for (SNMP_Version v : {SNMP_VERSION_1, SNMP_VERSION_2C, SNMP_VERSION_3})
   {
      SNMP_Version parsed = SNMP_VERSION_DEFAULT;
      ASSERT_TRUE(SnmpVersionFromName(SnmpVersionToName(v), &parsed));
      EXPECT_EQ(v, parsed);
   }
   // Relies on consecutive enum values; a method added after the last one named here is not
   // covered until the bound moves.
   for (int m = SNMP_AUTH_NONE; m <= SNMP_AUTH_SHA512; m++)
   {
      SNMP_AuthMethod parsed;
      ASSERT_TRUE(SnmpAuthMethodFromName(SnmpAuthMethodToName(static_cast<SNMP_AuthMethod>(m)), &parsed));
      EXPECT_EQ(m, parsed);
   }
   for (int m = SNMP_ENCRYPT_NONE; m <= SNMP_ENCRYPT_AES_256; m++)
   {
      SNMP_EncryptionMethod parsed;
      ASSERT_TRUE(SnmpPrivMethodFromName(SnmpPrivMethodToName(static_cast<SNMP_EncryptionMethod>(m)), &parsed));
      EXPECT_EQ(m, parsed);
   }
   EXPECT_STREQ("2c", SnmpVersionToName(SNMP_VERSION_2C));
   EXPECT_STREQ("aes-128", SnmpPrivMethodToName(SNMP_ENCRYPT_AES_128));
   SNMP_AuthMethod unused;
   EXPECT_FALSE(SnmpAuthMethodFromName("sha3", &unused));
   EXPECT_FALSE(SnmpAuthMethodFromName(nullptr, &unused));
   SNMP_Version version;
   // The bare digit is refused; version 2 goes by "2c" only.
   EXPECT_FALSE(SnmpVersionFromName("2", &version));
}

TEST(SnmpCodesTest, TextsForKnownAndUnknownCodes)
{
   EXPECT_STREQ(L"Unknown engine ID", SnmpGetErrorText(SNMP_ERR_ENGINE_ID));
   EXPECT_STREQ(L"Decryption error", SnmpGetErrorText(SNMP_ERR_DECRYPTION));
   EXPECT_STREQ(L"Unknown error", SnmpGetErrorText(9999));
   EXPECT_STREQ(L"No such name", SnmpGetProtocolErrorText(SNMP_PDU_ERR_NO_SUCH_NAME));
   EXPECT_STREQ(L"Unknown error", SnmpGetProtocolErrorText(19));
}

TEST(SnmpCodesTest, DataTypeNamesResolveBothWays)
{
   wchar_t buffer[32];
   for (uint32_t type : {ASN_INTEGER, ASN_OCTET_STRING, ASN_OBJECT_ID, ASN_IP_ADDR, ASN_COUNTER32, ASN_GAUGE32, ASN_TIMETICKS,
                         ASN_COUNTER64, ASN_UINTEGER32, ASN_OPAQUE})
      EXPECT_EQ(type, SnmpResolveDataTypeW(SnmpDataTypeNameW(type, buffer, countof(buffer))));
   // An unknown name resolves to ASN_NULL, which is why that type is missing from the list above.
   EXPECT_EQ(static_cast<uint32_t>(ASN_NULL), SnmpResolveDataTypeW(L"no-such-type"));
   EXPECT_EQ(static_cast<uint32_t>(ASN_INTEGER), SnmpResolveDataTypeW(L"integer"));
}

TEST(SnmpCodesTest, RequestIdsArePositiveAndDistinct)
{
   uint32_t a = SnmpNewRequestId();
   uint32_t b = SnmpNewRequestId();
   EXPECT_NE(a, b);
   EXPECT_NE(0u, a);
   // The request id travels as a signed 32-bit integer, so a set top bit would make it negative.
   EXPECT_EQ(0u, a & 0x80000000u);
}
