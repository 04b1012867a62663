// Object identifiers: text parsed with or without the leading dot, the length limit, order and
// prefixes, text that never cuts a sub-identifier, and growth beyond inline storage.
#include <gtest/gtest.h>
#include <ovsnmp.h>

// Failure needs no flag of its own: a refused text parses to an OID of length 0, so an empty list
// means refused. Empty text and a lone dot count as refused too.
struct OidParseCase
{
   const char *text;
   std::vector<uint32_t> expected; // empty: refused
};

TEST(SnmpObjectIdTest, ParsesTextWithAndWithoutLeadingDot)
{
   const OidParseCase cases[] = {
      {".1.3.6.1.2.1", {1, 3, 6, 1, 2, 1}},
      {"1.3.6.1.2.1", {1, 3, 6, 1, 2, 1}},
      {"0", {0}},
      {".1.3.4294967295", {1, 3, 4294967295u}},
      {"", {}},
      {".", {}},
      {"1..3", {}},
      {"1.3.", {}},
      {"1.3.x", {}},
      {"abc", {}},
      {"-1.3", {}},
      {"1.3.4294967296", {}},
      {"1.3.99999999999999999999999", {}},
   };
   for (const OidParseCase &c : cases)
   {
      SNMP_ObjectId narrow = SNMP_ObjectId::parseA(c.text);
      // With length 0 the two pointers are equal and the vector is empty, which is how a refusal
      // compares equal to the expected list.
      std::vector<uint32_t> got(narrow.value(), narrow.value() + narrow.length());
      EXPECT_EQ(c.expected, got) << c.text;

      std::wstring wide(c.text, c.text + strlen(c.text));
      SNMP_ObjectId fromWide = SNMP_ObjectId::parse(wide.c_str());
      // The narrow parser, the wide parser and the plain validity check must agree on each text,
      // so a change to one grammar has to be made in all three.
      EXPECT_TRUE(fromWide == narrow) << c.text;
      EXPECT_EQ(!c.expected.empty(), SnmpIsCorrectOID(wide.c_str())) << c.text;
   }
}

TEST(SnmpObjectIdTest, RefusesMoreSubIdentifiersThanAllowed)
{
   std::string text;
   // Runs one time more than the limit. Skipping two characters below drops one ".1", which leaves
   // exactly SNMP_MAX_OID_LENGTH elements, the longest that is accepted.
   for (int i = 0; i <= SNMP_MAX_OID_LENGTH; i++)
      text += ".1";
   EXPECT_FALSE(SNMP_ObjectId::parseA(text.c_str()).isValid());
   EXPECT_TRUE(SNMP_ObjectId::parseA(text.c_str() + 2).isValid());
}

TEST(SnmpObjectIdTest, CompareTellsOrderAndPrefix)
{
   // Results are told from the side of base: SNMP_OID_LONGER means that the other OID is a prefix
   // of it. Without a prefix relation the first difference decides, so 1.3.6.1.1 makes base
   // follow, since 2 is greater than 1.
   SNMP_ObjectId base{1, 3, 6, 1, 2, 1};
   struct
   {
      SNMP_ObjectId other;
      int expected;
   } cases[] = {
      {{1, 3, 6, 1, 2, 1}, SNMP_OID_EQUAL},   {{1, 3, 6, 1}, SNMP_OID_LONGER},   {{1, 3, 6, 1, 2, 1, 1}, SNMP_OID_SHORTER},
      {{1, 3, 6, 1, 2, 2}, SNMP_OID_PRECEDING}, {{1, 3, 6, 1, 1}, SNMP_OID_FOLLOWING}, {{}, SNMP_OID_LONGER},
   };
   for (const auto &c : cases)
      EXPECT_EQ(c.expected, base.compare(c.other)) << c.other.toString().cstr();
   EXPECT_EQ(SNMP_OID_LONGER, base.compare(L".1.3.6"));
   // Text that does not parse is not treated as an empty OID, which would give SNMP_OID_LONGER as
   // in the last row above.
   EXPECT_EQ(SNMP_OID_PRECEDING, base.compare(L"garbage"));
}

TEST(SnmpObjectIdTest, TextFormHasDotBeforeEverySubIdentifierAndNeverCutsOne)
{
   SNMP_ObjectId oid{1, 3, 6, 1, 4, 1, 4294967295u};
   EXPECT_STREQ(L".1.3.6.1.4.1.4294967295", oid.toString().cstr());
   // ".1.3.6.1" takes eight characters and the terminator a ninth. The next part, ".4", would need
   // eleven in all, so the text stops before it although one place is free.
   wchar_t small[10];
   EXPECT_STREQ(L".1.3.6.1", oid.toString(small, countof(small)));
   char narrow[64];
   EXPECT_STREQ(".1.3.6.1.4.1.4294967295", oid.toStringA(narrow, sizeof(narrow)));
}

TEST(SnmpObjectIdTest, GrowsBeyondInlineStorageAndCopies)
{
   SNMP_ObjectId oid{1, 3, 6, 1};
   for (uint32_t i = 0; i < 40; i++)
      ASSERT_TRUE(oid.extend(i));
   // The copy is made before the move, because oid's value must not be relied on afterwards.
   // Comparing the two then checks both operations at a length of 44.
   SNMP_ObjectId copy(oid);
   SNMP_ObjectId moved(std::move(oid));
   EXPECT_EQ(44u, moved.length());
   EXPECT_TRUE(copy == moved);
   // The argument is how many elements to drop from the end, not the length to keep: 44 less 41
   // leaves 3.
   moved.truncate(41);
   EXPECT_EQ(3u, moved.length());
   uint32_t many[SNMP_MAX_OID_LENGTH] = {};
   // Three elements are still present, so adding the maximum number would go past the limit and
   // must be refused.
   EXPECT_FALSE(moved.extend(many, SNMP_MAX_OID_LENGTH));
}
