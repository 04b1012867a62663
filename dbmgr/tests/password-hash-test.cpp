// Password hashes are SHA-256 of a fresh salt and the UTF-8 password, and generated passwords are
// letters and digits of the asked length.
#include <dbmgr.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <cwctype>

namespace
{
std::vector<uint8_t> FromHex(const std::wstring &hex)
{
   std::vector<uint8_t> bytes;
   for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.begin() + i, hex.begin() + i + 2), nullptr, 16)));
   return bytes;
}

TEST(HashPasswordTest, IsSaltedSha256OfSaltAndPassword)
{
   wchar_t hash[PASSWORD_HASH_LENGTH + 1];
   HashPassword(L"p\u00e4ss", hash);
   std::wstring text(hash);
   ASSERT_EQ(text.size(), 82u);
   ASSERT_EQ(text.substr(0, 2), L"$A");

   std::vector<uint8_t> input = FromHex(text.substr(2, 16));
   const std::string password = "p\xc3\xa4ss";
   input.insert(input.end(), password.begin(), password.end());
   uint8_t digest[SHA256_DIGEST_LENGTH];
   SHA256(input.data(), input.size(), digest);
   EXPECT_EQ(FromHex(text.substr(18)), std::vector<uint8_t>(digest, digest + sizeof(digest)));
}

TEST(HashPasswordTest, SamePasswordGetsNewSalt)
{
   wchar_t first[PASSWORD_HASH_LENGTH + 1], second[PASSWORD_HASH_LENGTH + 1];
   HashPassword(L"secret", first);
   HashPassword(L"secret", second);
   EXPECT_NE(std::wstring(first), std::wstring(second));
}

TEST(GenerateRandomPasswordTest, GivesLettersAndDigitsOfTheLength)
{
   wchar_t password[17];
   GenerateRandomPassword(password, 16);
   std::wstring text(password);
   EXPECT_EQ(text.size(), 16u);
   for (wchar_t ch : text)
      EXPECT_TRUE(ch < 128 && iswalnum(ch)) << static_cast<int>(ch);
}
} // namespace
