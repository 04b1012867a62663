// Reading custom attributes: numbers in any base and booleans, defaults only when missing, text
// forms falling back to computed attributes, and structured values stored compact and sorted.
#include "test-object.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdio>

// Runs custom attribute readers and setters against a single unlinked TestObject. The number test
// rewrites one attribute from a table of texts and reads each text back as several types, with the
// text's trace printed on failure. The next tests read absent and computed names through the
// numeric and the text getters, to show where the two kinds part. The last test stores jansson
// values and looks at the raw record, since the stored text and flags are what matter there.
struct NumberCase
{
   const wchar_t *text;
   // The low 32 bits of the parsed number, so the largest 64-bit value reads as -1.
   int32_t asInt32;
   // A negative text wraps modulo 2^64: -5 is expected as 18446744073709551611.
   uint64_t asUInt64;
   bool asBoolean;
};

// Automatic base, parsing stops at the first character that does not fit.
static const NumberCase NUMBER_CASES[] = {
   {L"42", 42, 42, true},
   {L"0x10", 16, 16, true},
   {L"010", 8, 8, true},
   {L"-5", -5, static_cast<uint64_t>(-5), true},
   {L"12abc", 12, 12, true},
   {L"abc", 0, 0, false},
   {L"", 0, 0, false},
   {L"0", 0, 0, false},
   {L"2", 2, 2, true},
   {L"TRUE", 0, 0, true},
   {L"False", 0, 0, false},
   {L"yes", 0, 0, false},
   {L"18446744073709551615", -1, UINT64_MAX, true},
};

TEST(AttributeRead, NumbersAndBooleans)
{
   TestObject object(1);
   for (const NumberCase &c : NUMBER_CASES)
   {
      SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
      object.setCustomAttribute(L"n", c.text, 0, StateChange::IGNORE);
      // No row expects 99, so a getter that fell back to its default on "abc" or the empty text
      // would fail instead of passing by chance.
      EXPECT_EQ(object.getCustomAttributeAsInt32(L"n", 99), c.asInt32);
      EXPECT_EQ(object.getCustomAttributeAsUInt64(L"n", 99), c.asUInt64);
      // The default is the opposite of the expected answer, so a result taken from the default
      // cannot pass.
      EXPECT_EQ(object.getCustomAttributeAsBoolean(L"n", !c.asBoolean), c.asBoolean);
   }
   // The double reader takes 2.5e1 and stops at x, giving 25; the integer readers stop at the
   // point and give 2.
   object.setCustomAttribute(L"n", L"2.5e1x", 0, StateChange::IGNORE);
   EXPECT_DOUBLE_EQ(object.getCustomAttributeAsDouble(L"n", 0), 25.0);
   EXPECT_EQ(object.getCustomAttributeAsInt64(L"n", 0), 2);
   EXPECT_EQ(object.getCustomAttributeAsUInt32(L"n", 0), 2u);
}

TEST(AttributeRead, DefaultsOnlyForMissingAttributes)
{
   TestObject object(1);
   EXPECT_EQ(object.getCustomAttributeAsInt32(L"missing", 7), 7);
   EXPECT_EQ(object.getCustomAttributeAsUInt32(L"missing", 7), 7u);
   EXPECT_EQ(object.getCustomAttributeAsInt64(L"missing", -7), -7);
   EXPECT_DOUBLE_EQ(object.getCustomAttributeAsDouble(L"missing", 1.5), 1.5);
   EXPECT_TRUE(object.getCustomAttributeAsBoolean(L"missing", true));
   EXPECT_EQ(object.getCustomAttributeAsInt32(L"computed", 7), 7) << "computed attributes are not numbers";
}

TEST(AttributeRead, TextFormsFallBackToComputedAttributes)
{
   TestObject object(1);
   object.setCustomAttribute(L"site", L"north wing", 0, StateChange::IGNORE);

   // Room for five characters and the terminator, so longer texts come back cut: "north wing" as
   // "north".
   wchar_t buffer[6];
   EXPECT_STREQ(object.getCustomAttribute(L"site", buffer, 6), L"north");
   EXPECT_STREQ(object.getCustomAttribute(L"computed", buffer, 6), L"compu");
   EXPECT_EQ(object.getCustomAttribute(L"missing", buffer, 6), nullptr);

   EXPECT_STREQ(object.getCustomAttribute(L"site").cstr(), L"north wing");
   EXPECT_STREQ(object.getCustomAttribute(L"computed").cstr(), L"computed value");
   EXPECT_TRUE(object.getCustomAttribute(L"missing").isNull());

   wchar_t *copy = object.getCustomAttributeCopy(L"computed");
   EXPECT_STREQ(copy, L"computed value");
   // The copy belongs to the caller, who frees it with MemFree.
   MemFree(copy);
   EXPECT_EQ(object.getCustomAttributeCopy(L"missing"), nullptr);
}

TEST(AttributeSet, JsonValueIsStoredCompactWithSortedMembers)
{
   TestObject object(1);
   // The members are packed with zeta first, so the order expected below can come only from
   // sorting.
   json_t *value = json_pack("{s:i,s:[i,i]}", "zeta", 1, "alpha", 2, 3);
   object.setCustomAttribute(L"doc", value, StateChange::IGNORE);
   json_decref(value);
   std::unique_ptr<CustomAttribute> attr = object.record(L"doc");
   ASSERT_NE(attr, nullptr);
   EXPECT_STREQ(attr->value.cstr(), L"{\"alpha\":[2,3],\"zeta\":1}");
   EXPECT_EQ(attr->flags, static_cast<uint32_t>(CAF_JSON));

   json_t *scalar = json_integer(5);
   object.setCustomAttribute(L"scalar", scalar, StateChange::IGNORE);
   json_decref(scalar);
   EXPECT_TRUE(object.record(L"scalar")->value.isNull()) << "only objects and arrays serialise";
}
