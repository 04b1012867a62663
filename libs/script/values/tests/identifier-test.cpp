// Identifier limits and comparison.
#include <gtest/gtest.h>
#include <ovsl-identifier.h>
#include <string>

// Checks that an identifier keeps at most 126 bytes of UTF-8 plus a closing zero, cuts longer
// names without splitting a character, compares by exact bytes and knows whether its name is pure
// ASCII.
TEST(Identifier, KeepsNamesUpToTheLimit)
{
   std::string name(126, 'a');
   OVSL_Identifier id(name.c_str());
   EXPECT_EQ(id.length, 126);
   EXPECT_EQ(std::string(id.value), name);
   EXPECT_EQ(id.value[126], 0);
}

TEST(Identifier, CutsLongNamesAtACharacterBoundary)
{
   std::string ascii(200, 'b');
   EXPECT_EQ(OVSL_Identifier(ascii.c_str()).length, 126);

   // 125 ASCII bytes then a 2-byte character: it would end at byte 127.
   std::string mixed = std::string(125, 'c') + "\xC3\xA9";
   // The last character would take bytes 126 and 127. Only the first of them fits, so both are
   // dropped and 125 bytes remain.
   OVSL_Identifier cut(mixed.c_str());
   EXPECT_EQ(cut.length, 125);
   EXPECT_EQ(cut.value[125], 0);

   std::wstring wide(100, L'\x00E9'); // 200 bytes of UTF-8
   OVSL_Identifier fromWide(wide.c_str());
   // 63 characters of two bytes fill the limit exactly. The wide text made from them is the
   // caller's to free with MemFree.
   EXPECT_EQ(fromWide.length, 126);
   wchar_t *back = fromWide.toWideString();
   EXPECT_EQ(std::wstring(back), std::wstring(63, L'\x00E9'));
   MemFree(back);
}

TEST(Identifier, EqualityIsCaseSensitiveAndIgnoresNothingElse)
{
   EXPECT_EQ(OVSL_Identifier("name"), OVSL_Identifier(L"name"));
   EXPECT_NE(OVSL_Identifier("name"), OVSL_Identifier("Name"));
   EXPECT_NE(OVSL_Identifier("name"), OVSL_Identifier("name2"));
   EXPECT_TRUE(OVSL_Identifier(static_cast<const char *>(nullptr)).isEmpty());
   EXPECT_EQ(OVSL_Identifier("ab", 1), OVSL_Identifier("a"));
}

// Every byte of the name counts, the last of a full-length name too.
TEST(Identifier, AsciiNamesAreToldFromOthers)
{
   // The two-byte character is placed after the first eight bytes, and at bytes 125 and 126, the
   // very end of a full name.
   const struct
   {
      std::string name;
      bool ascii;
   } names[] = {{"", true},
                {"rank", true},
                {"exactly8", true},
                {std::string(126, 'z'), true},
                {"gr\xC3\xB6\xC3\x9F"
                 "e",
                 false},
                {std::string(8, 'a') + "\xC3\xA9", false},
                {std::string(124, 'a') + "\xC3\xA9", false}};
   for (const auto &n : names)
      EXPECT_EQ(OVSL_Identifier(n.name.c_str()).isAscii(), n.ascii) << n.name;
}
