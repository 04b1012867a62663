// Hexadecimal text: decoded into bytes, and bytes encoded with and without a separator.
#include <gtest/gtest.h>
#include "ovtext.h"

TEST(TextHex, DecodeHexText)
{
   struct Case
   {
      const wchar_t *text;
      size_t size;
      size_t expected;
      BYTE bytes[4];
   } cases[] = {
      {L"", 4, 0, {}},
      {L"0aFf", 4, 2, {0x0A, 0xFF}},
      {L"0102030", 4, 3, {1, 2, 3}},  // odd final digit is not decoded
      {L"01020304", 2, 2, {1, 2}},   // stops at the buffer size
      {L"01zz03", 4, 1, {1}},        // stops at the first non-hex pair
      {L"7", 4, 0, {}},
   };
   for (const auto &c : cases)
   {
      BYTE out[4] = {};
      ASSERT_EQ(StrToBinW(c.text, out, c.size), c.expected) << c.text;
      EXPECT_EQ(memcmp(out, c.bytes, c.expected), 0) << c.text;
   }
   BYTE out[2];
   EXPECT_EQ(StrToBinA("beef", out, 2), 2u);
   EXPECT_EQ(out[0], 0xBE);
   EXPECT_EQ(StrToBinA(nullptr, out, 2), 0u);
}

TEST(TextHex, EncodeBytes)
{
   const BYTE mac[] = {0x00, 0x1A, 0x2b, 0xFF, 0x10, 0x09};
   wchar_t wide[32];
   char narrow[32];
   EXPECT_STREQ(BinToStrW(mac, 6, wide), L"001A2BFF1009");
   EXPECT_STREQ(BinToStrA(mac, 6, narrow), "001A2BFF1009");
   EXPECT_STREQ(BinToStrExW(mac, 6, wide, L':'), L"00:1A:2B:FF:10:09");
   EXPECT_STREQ(BinToStrExA(mac, 6, narrow, 0), "001A2BFF1009");
   EXPECT_STREQ(BinToStrExAL(mac, 6, narrow, '-'), "00-1a-2b-ff-10-09");
   EXPECT_STREQ(BinToStrW(mac, 0, wide), L"");

   // Round trip through text.
   BYTE back[6];
   BinToStrW(mac, 6, wide);
   ASSERT_EQ(StrToBinW(wide, back, 6), 6u);
   EXPECT_EQ(memcmp(back, mac, 6), 0);
}
