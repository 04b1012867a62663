// String forms, text storage and concatenation.
#include "value-test-helpers.h"
#include <regex>

// Checks the text a value shows, how that text is stored as it grows and what happens to it when
// the value changes. Texts are compared in wide and UTF-8 form, and sizes of the heap buffer
// reveal when short text leaves the storage inside the value. Appending runs number recognition
// again, and changing a number discards the text it was written with. Later tests cover null
// sources and copies of values.
struct FormCase
{
   const char *value;
   // A regular expression that must match the whole text, so literal points, brackets and braces
   // are escaped. Patterns are needed because iterators and objects print an address that differs
   // between runs.
   const char *text;
};

class StringForm : public ValueTest, public ::testing::WithParamInterface<FormCase>
{
};

TEST_P(StringForm, MatchesTheTypesRule)
{
   OVSL_Value *value = make(GetParam().value);
   EXPECT_TRUE(std::regex_match(value->getValueAsMBString(), std::regex(GetParam().text))) << value->getValueAsMBString();
   release(value);
}

INSTANTIATE_TEST_SUITE_P(Types, StringForm,
                         ::testing::Values(FormCase{"null", ""}, FormCase{"true", "true"}, FormCase{"false", "false"},
                                           FormCase{"real 1.5", "1\\.5"}, FormCase{"i32 -5", "-5"},
                                           FormCase{"i32 0", "0"}, FormCase{"i32 -2147483648", "-2147483648"}, FormCase{"u64 0", "0"},
                                           FormCase{"u32 4294967295", "4294967295"},
                                           FormCase{"i64 -9223372036854775808", "-9223372036854775808"},
                                           FormCase{"u64 18446744073709551615", "18446744073709551615"},
                                           FormCase{"guid", "0123abcd-4567-89ab-cdef-0123456789ab"}, FormCase{"array", "\\[\\]"},
                                           FormCase{"array 1,2,3", "\\[1, 2, 3\\]"}, FormCase{"hashmap", "\\{\\}"},
                                           FormCase{"iterator", "\\[I@0x[0-9a-f]+\\]"}, FormCase{"object", "TestClass@0x[0-9a-f]+"},
                                           FormCase{"str 0x1F", "0x1F"}));

TEST_F(ValueTest, NestedContainersPrintInsideTheirBrackets)
{
   OVSL_Value *outer = make("array 1");
   outer->getValueAsArray()->append(make("array 2,3"));
   OVSL_Value *map = make("hashmap");
   map->getValueAsHashMap()->set(L"k", make("array 4"));
   // The map now belongs to outer, so releasing outer at the end is enough.
   outer->getValueAsArray()->append(map);
   outer->getValueAsArray()->append(make("i32 4"));
   EXPECT_STREQ(outer->getValueAsMBString(), "[1, [2, 3], {k=[4]}, 4]");

   StringBuffer joined;
   // With false as the last argument no brackets are written, and nested containers are flattened
   // with the same separator; a map entry still shows its key, as in k=4.
   outer->getValueAsArray()->toString(&joined, L", ", false);
   EXPECT_STREQ(joined.cstr(), L"1, 2, 3, k=4, 4");
   release(outer);
}

TEST_F(ValueTest, ContainerTextFollowsTheContent)
{
   OVSL_Value *value = make("array 1");
   EXPECT_STREQ(value->getValueAsMBString(), "[1]");
   // The text was already requested once, so an outdated copy of it would show up as [1] in either
   // form below.
   value->getValueAsArray()->append(make("i32 2"));
   EXPECT_STREQ(value->getValueAsCString(), L"[1, 2]");
   EXPECT_STREQ(value->getValueAsMBString(), "[1, 2]");
   release(value);
}

TEST_F(ValueTest, TextMovesToTheHeapAtTheInlineLimit)
{
   // One place of the inline storage goes to the terminating zero.
   const size_t inlineMax = OVSL_INLINE_TEXT_SIZE - 1;
   OVSL_Value *value = make("str " + std::string(inlineMax, 'a'));
   EXPECT_EQ(value->getHeapBufferSize(), 0u);
   value->concatenate(L"b", 1);
   // The new text needs inlineMax + 1 characters plus the terminator. Twice that need is reserved,
   // but at least 64 places. If the inline size were 16, the need would be 17, twice that 34, and
   // the buffer 64.
   EXPECT_EQ(value->getHeapBufferSize(), std::max<size_t>(2 * (inlineMax + 2), 64));
   size_t length = inlineMax + 1;
   size_t grow = value->getHeapBufferSize() + 16; // just past the buffer: twice the old size beats the need
   value->concatenate(std::wstring(grow, L'c').c_str(), static_cast<uint32_t>(grow));
   length += grow;
   EXPECT_EQ(value->getHeapBufferSize(), 2 * std::max<size_t>(2 * (inlineMax + 2), 64));
   // With the same assumed inline size of 16, the length is now 16 + 80 = 96 and the buffer 128.
   // Another 1000 characters need 1097 places, more than the doubled 256, so the buffer gets
   // exactly the need.
   value->concatenate(std::wstring(1000, L'd').c_str(), 1000);
   length += 1000;
   EXPECT_EQ(value->getHeapBufferSize(), length + 1); // the need beats twice the old size
   EXPECT_EQ(std::string(value->getValueAsMBString()), std::string(inlineMax, 'a') + "b" + std::string(grow, 'c') + std::string(1000, 'd'));

   // Ends at exactly inlineMax characters, the longest text that must stay inside the value.
   OVSL_Value *shorter = make("str " + std::string(inlineMax - 1, 'a'));
   shorter->concatenate(L"b", 1);
   EXPECT_EQ(shorter->getHeapBufferSize(), 0u);
   EXPECT_EQ(std::string(shorter->getValueAsMBString()), std::string(inlineMax - 1, 'a') + "b");

   OVSL_Value *longText = make("str " + std::string(inlineMax + 1, 'a'));
   // Text that is long from the start gets an exact buffer, its length plus the terminator; spare
   // room comes only with appending.
   EXPECT_EQ(longText->getHeapBufferSize(), inlineMax + 2);
   for (OVSL_Value *v : {value, shorter, longText})
      release(v);
}

// The joined text is examined as a whole: "1" and "2" give the number 12, and an added x turns it
// back into a string.
TEST_F(ValueTest, ConcatenationRecognisesNumbersAgain)
{
   OVSL_Value *value = make("str 1");
   value->concatenate(L"2", 1);
   EXPECT_EQ(Describe(value), "int32:12");
   value->concatenate(L"x", 1);
   EXPECT_EQ(Describe(value), "string:12x");
   release(value);
}

TEST_F(ValueTest, ConcatenatingTheOwnTextIsSafe)
{
   OVSL_Value *value = make("str " + std::string(31, 'a'));
   uint32_t length;
   const wchar_t *text = value->getValueAsString(&length);
   // The source points into the value's own storage. If that storage moves while growing, the
   // characters must still be read correctly, giving 62 letters from 31.
   value->concatenate(text, length);
   EXPECT_EQ(std::string(value->getValueAsMBString()), std::string(62, 'a'));
   release(value);
}

TEST_F(ValueTest, NumberChangesDropTheWrittenText)
{
   OVSL_Value *value = make("str 007");
   EXPECT_STREQ(value->getValueAsMBString(), "007");
   value->increment();
   // 007 counts as 7, so the result is 8 without the leading zeros; increment also widens int32 to
   // int64.
   EXPECT_EQ(Describe(value), "int64:8");
   value->set(static_cast<int32_t>(5));
   EXPECT_EQ(Describe(value), "int32:5");
   value->set(true);
   EXPECT_EQ(Describe(value), "boolean:true");
   release(value);
}

TEST_F(ValueTest, TextsConvertBetweenWideAndUtf8)
{
   OVSL_Value *fromUtf8 = make("str gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
   // The expected literal holds the last character as one wide character, which takes a wchar_t of
   // 32 bits; in UTF-8 it is four bytes.
   EXPECT_STREQ(fromUtf8->getValueAsCString(), L"gr\x00FC\x00DF \x1F600");
   EXPECT_STREQ(fromUtf8->getValueAsMBString(), "gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
   // A null text pointer makes an empty string, unlike a null OVSL_Value pointer, which makes a
   // value of type null in the copy test below.
   OVSL_Value *fromNull = m_vm.createValue(static_cast<const char *>(nullptr));
   EXPECT_EQ(Describe(fromNull), "string:");
   OVSL_Value *fromWideNull = m_vm.createValue(static_cast<const wchar_t *>(nullptr));
   EXPECT_EQ(Describe(fromWideNull), "string:");
   for (OVSL_Value *v : {fromUtf8, fromNull, fromWideNull})
      release(v);
}

TEST_F(ValueTest, CopyKeepsTextAndNameButNotTheCache)
{
   OVSL_Value *value = make("str " + std::string(40, 'z'));
   value->setName("arg");
   OVSL_Value *copy = m_vm.createValue(static_cast<const OVSL_Value *>(value));
   EXPECT_STREQ(copy->getName(), "arg");
   // The name is duplicated, so the copy's name does not depend on the original's lifetime.
   EXPECT_NE(copy->getName(), value->getName());
   EXPECT_EQ(std::string(copy->getValueAsMBString()), std::string(40, 'z'));
   OVSL_Value *number = make("str 007");
   OVSL_Value *numberCopy = m_vm.createValue(static_cast<const OVSL_Value *>(number));
   EXPECT_EQ(Describe(numberCopy), "int32:007");
   OVSL_Value *nullCopy = m_vm.createValue(static_cast<const OVSL_Value *>(nullptr));
   EXPECT_TRUE(nullCopy->isNull());
   for (OVSL_Value *v : {value, copy, number, numberCopy, nullCopy})
      release(v);
}
