// UUIDs: parsing and text forms, generation and comparison.
#include <gtest/gtest.h>
#include "ovuuid.h"
#include <set>

// Only the 36-character form with hyphens in their places parses, with hex digits of either case;
// output is in lower case. Braces, a leading space, a missing or extra digit and an underscore for
// a hyphen are all refused.
TEST(Uuid, ParseAndFormat)
{
   struct Case
   {
      const wchar_t *text;
      const wchar_t *formatted; // empty: not a uuid
   } cases[] = {
       {L"6c6f3d24-4cf0-40a1-a4c9-1686ff37533d", L"6c6f3d24-4cf0-40a1-a4c9-1686ff37533d"},
       {L"5EAF0007-2018-44C7-8F83-D244279ACA4F", L"5eaf0007-2018-44c7-8f83-d244279aca4f"},
       {L"00000000-0000-0000-0000-000000000000", L"00000000-0000-0000-0000-000000000000"},
       {L"", L""},
       {L"6c6f3d24-4cf0-40a1-a4c9-1686ff37533", L""},
       {L"6c6f3d24-4cf0-40a1-a4c9-1686ff37533d0", L""},
       {L"6c6f3d244cf040a1a4c91686ff37533d", L""},
       {L"{6c6f3d24-4cf0-40a1-a4c9-1686ff37533d}", L""},
       {L"6c6f3d24-4cf0-40a1-a4c9_1686ff37533d", L""},
       {L"6c6f3d24-4cf0-40a1-a4c9-1686ff37533g", L""},
       {L" 6c6f3d24-4cf0-40a1-a4c9-1686ff37533d", L""},
   };
   for (const auto &c : cases)
   {
      uuid_t raw;
      bool ok = _uuid_parse(c.text, raw);
      EXPECT_EQ(ok, *c.formatted != 0) << c.text;
      uuid u = uuid::parse(c.text);
      if (!ok)
      {
         // uuid::parse() has no error result, so a refused text shows as the null value; raw is
         // not read in this case.
         EXPECT_TRUE(u.isNull()) << c.text;
         continue;
      }
      EXPECT_STREQ(u.toString().cstr(), c.formatted);
      wchar_t text[UUID_TEXT_LEN];
      EXPECT_STREQ(_uuid_to_string(raw, text), c.formatted);
      char narrow[UUID_TEXT_LEN];
      EXPECT_TRUE(uuid::parseA(u.toStringA(narrow)).equals(u));
   }
   EXPECT_TRUE(uuid::parse(nullptr).isNull());
}

TEST(Uuid, GenerateAndCompare)
{
   std::set<uuid> seen;
   for (int i = 0; i < 100; i++)
   {
      uuid u = uuid::generate();
      EXPECT_FALSE(u.isNull());
      // The version is the high half of byte 6, so that byte lies between 0x40 and 0x4F.
      EXPECT_EQ(u.getValue()[6] >> 4, 4);      // version 4
      // The mask keeps the top two bits, which must be 10: byte 8 lies between 0x80 and 0xBF.
      EXPECT_EQ(u.getValue()[8] & 0xC0, 0x80); // RFC 4122 variant
      EXPECT_TRUE(seen.insert(u).second);
   }

   EXPECT_TRUE(uuid().isNull());
   EXPECT_TRUE(uuid().equals(uuid::NULL_UUID));
   uuid a = uuid::parse(L"00000000-0000-0000-0000-000000000001");
   uuid b = uuid::parse(L"80000000-0000-0000-0000-000000000000");
   // The first bytes are 0x00 and 0x80. Compared as signed, 0x80 would be -128 and the order would
   // turn round.
   EXPECT_LT(a.compare(b), 0); // bytes compare unsigned
   EXPECT_TRUE(a < b);
   EXPECT_EQ(uuid(a.getValue()), a);
   EXPECT_NE(a.hash(), b.hash());
}
