// Message signatures: the standard HMAC-SHA256 digest, refused under another key or with one
// byte changed.
#include <gtest/gtest.h>
#include <ovsignature.h>
#include <ovtext.h>

#include <cstring>
#include <string>

namespace
{
struct SignatureCase
{
   std::string key;
   std::string data;
   const char *hex;
};

std::string SignatureHex(const std::string &data, const std::string &key)
{
   uint8_t signature[MESSAGE_SIGNATURE_SIZE];
   SignMessage(data.data(), data.size(), reinterpret_cast<const uint8_t *>(key.data()), key.size(), signature);
   char hex[MESSAGE_SIGNATURE_SIZE * 2 + 1];
   return BinToStrExAL(signature, sizeof(signature), hex, 0);
}

// Published HMAC-SHA256 vectors, so a signature made here checks on any
// peer that follows the standard; the empty key must sign as well.
TEST(SignMessageTest, GivesTheStandardKeyedDigest)
{
   const SignatureCase cases[] = {
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
   };
   for (const SignatureCase &c : cases)
      EXPECT_EQ(SignatureHex(c.data, c.key), c.hex) << c.key;
}

TEST(SignMessageTest, ValidationRefusesAnotherKeyOrAChangedByte)
{
   const char data[] = "token";
   const uint8_t key[] = {1, 2, 3};
   const uint8_t otherKey[] = {1, 2, 4};
   uint8_t signature[MESSAGE_SIGNATURE_SIZE];
   SignMessage(data, sizeof(data), key, sizeof(key), signature);

   EXPECT_TRUE(ValidateMessageSignature(data, sizeof(data), key, sizeof(key), signature));
   EXPECT_FALSE(ValidateMessageSignature(data, sizeof(data), otherKey, sizeof(otherKey), signature));
   signature[31] ^= 1;
   EXPECT_FALSE(ValidateMessageSignature(data, sizeof(data), key, sizeof(key), signature));
}
} // namespace
