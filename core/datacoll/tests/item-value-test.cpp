// Collected values: texts read into every numeric form (with and without
// unit suffixes; plain decimals exactly as the library reads them), copies,
// numbers written back as text, and the calculations over
// value lists in the arithmetic of each data type, placeholders skipped.
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-value.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Cuts each wide character down to one char, which is enough for the plain ASCII texts used here
// as failure messages and trace labels.
std::string Narrow(const wchar_t *text)
{
   return std::string(text, text + wcslen(text));
}

// Values built from texts, newest first, "-" is a placeholder.
class ValueList
{
 public:
   // Fills the values completely before taking any address: push_back may move the vector's
   // storage, which would leave earlier pointers dangling. The pointers lead into this object's
   // own m_values, so the list must outlive the calculation reading it, and a copied list would
   // still point into the original.
   ValueList(std::initializer_list<const wchar_t *> texts)
   {
      for (const wchar_t *text : texts)
         m_values.push_back((wcscmp(text, L"-") == 0) ? ItemValue::placeholder()
                                                      : ItemValue(text, Timestamp::fromMilliseconds(5000), false));
      for (const ItemValue &value : m_values)
         m_pointers.push_back(&value);
   }
   // The array of pointers that the calculations take together with count(); placeholders are
   // included in both.
   const ItemValue *const *values() const { return m_pointers.data(); }
   int count() const { return static_cast<int>(m_pointers.size()); }

 private:
   std::vector<ItemValue> m_values;
   std::vector<const ItemValue *> m_pointers;
};
} // namespace

TEST(ItemValue, TextIsReadIntoEveryNumericForm)
{
   // The integer forms follow base prefixes while the real form reads decimal: "010" is 10 as a
   // double but octal 8 as an integer, and "08" stops at the 8 and gives 0. A space may stand
   // before a suffix, a tab may not, so "10\tK" stays 10. In "999999999999999999" the double
   // rounds to 1e18 while the integers stay exact, so they can't be derived from the double.
   struct Case
   {
      const wchar_t *text;
      bool parseSuffix;
      double real;
      int64_t signedValue;
      uint64_t unsignedValue;
   } cases[] = {
       {L"10 K", true, 10000, 10000, 10000},
       {L"10 K", false, 10, 10, 10},
       {L"10Ki", true, 10240, 10240, 10240},
       {L"1.5M", true, 1500000, 1500000, 1500000},
       {L"2 Gi", true, 2147483648.0, 2147483648LL, 2147483648ULL},
       {L"1t", true, 1e12, 1000000000000LL, 1000000000000ULL},
       {L"10\tK", true, 10, 10, 10},
       {L"-2k", true, -2000, -2000, static_cast<uint64_t>(-2000LL)},
       {L"0x1F", false, 31, 31, 31},
       {L"-0x10", false, -16, -16, static_cast<uint64_t>(-16LL)},
       {L"010", false, 10, 8, 8},
       {L"010", true, 10, 8, 8},
       {L"-010", false, -10, -8, static_cast<uint64_t>(-8LL)},
       {L" 017", false, 17, 15, 15},
       {L"010.5", false, 10.5, 8, 8},
       {L"08", false, 8, 0, 0},
       {L"007k", true, 7000, 7000, 7000},
       {L"42.9", false, 42.9, 42, 42},
       {L"up", true, 0, 0, 0},
       {L"", false, 0, 0, 0},
       {L"18446744073709551615", false, 18446744073709551615.0, INT64_MAX, UINT64_MAX},
       {L"123456789012345678", false, 123456789012345678.0, 123456789012345678LL, 123456789012345678ULL},
       {L"999999999999999999", true, 1e18, 999999999999999999LL, 999999999999999999ULL},
       {L"1234567890123456789", false, 1234567890123456789.0, 1234567890123456789LL, 1234567890123456789ULL},
       {L"0", false, 0, 0, 0},
       {L"12 ", false, 12, 12, 12},
   };
   for (const Case &c : cases)
   {
      ItemValue value(c.text, Timestamp::fromMilliseconds(1000), c.parseSuffix);
      EXPECT_DOUBLE_EQ(value.getDouble(), c.real) << Narrow(c.text);
      EXPECT_EQ(value.getInt64(), c.signedValue) << Narrow(c.text);
      EXPECT_EQ(value.getUInt64(), c.unsignedValue) << Narrow(c.text);
      // The 32-bit forms are expected to be the low bits of the 64-bit ones, not clamped: "2 Gi"
      // is 2147483648 as unsigned and -2147483648 as signed.
      EXPECT_EQ(value.getInt32(), static_cast<int32_t>(c.signedValue)) << Narrow(c.text);
      EXPECT_EQ(value.getUInt32(), static_cast<uint32_t>(c.unsignedValue)) << Narrow(c.text);
      // The text stays as it was given, suffix and blanks included, even when the numbers were
      // scaled by the suffix.
      EXPECT_STREQ(value.getString(), c.text);
   }
}

// Plain decimals take a shorter road than other texts; every form must
// still be exactly what the library's conversions give, up to the longest
// such integer part and beyond, with and without sign and fraction.
TEST(ItemValue, PlainDecimalsReadExactlyAsTheLibraryReadsThem)
{
   // A fixed seed, stepped by a multiplication that wraps modulo 2^64, gives the same texts on
   // each run, so a failure can be repeated.
   uint64_t n = 1;
   std::vector<std::wstring> texts = {L"-0", L"-0.0", L"0.", L"5.", L"-5.", L"-", L".5", L"1.2.3", L"12a"};
   for (int i = 0; i < 400; i++)
   {
      n = n * 6364136223846793005ULL + 1442695040888963407ULL;
      // The remainder has at most 19 digits, and some of these exceed INT64_MAX, so the signed
      // reading also has to clamp as wcstoll does.
      std::wstring digits = std::to_wstring(n % 10000000000000000000ULL);
      // The cut length cycles with i from one digit up to the full number: with 19 digits, i = 0
      // keeps 1 digit, i = 18 keeps all 19 and i = 19 starts again at 1.
      std::wstring shorter = digits.substr(0, 1 + static_cast<size_t>(i) % digits.size());
      // The variant with a leading "0" makes the integer forms octal, stopping at the first 8 or
      // 9, while the double still reads all its digits as decimal.
      for (const std::wstring &text : {digits, shorter, L"0" + digits.substr(0, 17), L"-" + shorter, shorter + L"." + digits.substr(0, 7),
                                       L"-" + digits.substr(0, 3) + L"." + shorter})
         texts.push_back(text);
   }
   for (const std::wstring &text : texts)
   {
      SCOPED_TRACE(Narrow(text.c_str()));
      ItemValue value(text.c_str(), Timestamp::fromMilliseconds(1000), false);
      double real = wcstod(text.c_str(), nullptr);
      // Compared with EXPECT_EQ rather than EXPECT_DOUBLE_EQ, because a result off by one last bit
      // must fail here.
      EXPECT_EQ(value.getDouble(), real);
      // Since -0.0 == 0.0, the comparison above can't tell them apart; only the sign bit shows
      // that "-0" kept its sign.
      EXPECT_EQ(std::signbit(value.getDouble()), std::signbit(real));
      EXPECT_EQ(value.getInt64(), wcstoll(text.c_str(), nullptr, 0));
      EXPECT_EQ(value.getUInt64(), wcstoull(text.c_str(), nullptr, 0));
   }
}

// A copy holds the text and numbers, whatever the buffer held before.
TEST(ItemValue, CopiesCarryTheWholeValue)
{
   // The target starts with the longer text, so characters left behind by the assignment would
   // show, as in "12.5567".
   ItemValue longer(L"1234567", Timestamp::fromMilliseconds(7000), false);
   ItemValue value(L"12.5", Timestamp::fromMilliseconds(9000), false);
   longer = value;
   EXPECT_STREQ(longer.getString(), L"12.5");
   EXPECT_EQ(longer.getDouble(), 12.5);
   EXPECT_EQ(longer.getTimestamp().asMilliseconds(), 9000);
   ItemValue copy(longer);
   EXPECT_STREQ(copy.getString(), L"12.5");
   EXPECT_EQ(copy.getInt64(), 12);
   // Self-assignment must not clear or release the text before reading it.
   longer = longer;
   EXPECT_STREQ(longer.getString(), L"12.5");
}

// Texts on both sides of the inline length, copied, moved and assigned over
// values holding a text of the other kind, and set from a part of themselves.
TEST(ItemValue, TextsOfEveryLengthSurviveCopiesMovesAndSelfParts)
{
   const std::wstring shortText = L"42";
   const std::wstring longText(200, L'9');
   // 21 and 22 are the two sides of the inline limit checked below through getMemoryUsage().
   for (size_t length : {0, 1, 21, 22, 23, 100, 255})
   {
      SCOPED_TRACE(length);
      std::wstring text(length, L'5');
      ItemValue value(text.c_str(), Timestamp::fromMilliseconds(1000), false);
      EXPECT_EQ(value.getString(), text);
      ItemValue copy(value);
      EXPECT_EQ(copy.getString(), text);
      for (const std::wstring &before : {shortText, longText})
      {
         ItemValue assigned(before.c_str(), Timestamp::fromMilliseconds(2000), false);
         assigned = value;
         EXPECT_EQ(assigned.getString(), text);
         ItemValue movedOver(before.c_str(), Timestamp::fromMilliseconds(2000), false);
         // The temporary makes this an assignment from an rvalue and leaves copy itself intact,
         // which the move construction below still needs.
         movedOver = ItemValue(copy);
         EXPECT_EQ(movedOver.getString(), text);
      }
      ItemValue moved(std::move(copy));
      EXPECT_EQ(moved.getString(), text);
      // A moved-from value must still be readable and hold an empty text.
      EXPECT_STREQ(copy.getString(), L"");
      EXPECT_EQ(moved.getMemoryUsage() > sizeof(ItemValue), length > 21);
      // With an empty text, getString() + 1 would point past the terminator.
      if (length > 0)
      {
         // The source lies inside the value's own text, so set() must not free or overwrite it
         // before it has been read. At length 22 the remaining 21 characters also cross from the
         // long form to the inline one.
         moved.set(moved.getString() + 1, false);
         EXPECT_EQ(moved.getString(), text.substr(1));
      }
   }
}

// A double longer than the text written out fills the text, cut.
TEST(ItemValue, HugeDoublesAreWrittenOutCut)
{
   for (double huge : {1e300, -DBL_MAX})
   {
      SCOPED_TRACE(huge);
      ItemValue value;
      value.set(huge);
      // 1e300 is written with 301 digits, a point and six decimals, 308 characters in all, so the
      // expected text is the beginning of that.
      std::wstring expected = std::to_wstring(huge).substr(0, ItemValue::MAX_TEXT_LENGTH);
      EXPECT_EQ(value.getString(), expected);
      // The number stays whole although its text was cut, so it must not be read back from the
      // text.
      EXPECT_EQ(value.getDouble(), huge);
   }
}

TEST(ItemValue, TextsAreCutAndTimestampsDefaultToNow)
{
   std::wstring longText(300, L'7');
   ItemValue cut(longText.c_str(), Timestamp(), false);
   EXPECT_EQ(wcslen(cut.getString()), ItemValue::MAX_TEXT_LENGTH);
   int64_t now = GetCurrentTimeMs();
   // The tolerance of five seconds allows for a slow run between creating the value and reading
   // the clock.
   EXPECT_LE(std::llabs(cut.getTimestamp().asMilliseconds() - now), 5000);

   ItemValue value(L"5", Timestamp::fromMilliseconds(1234), false);
   // A null text counts as an empty one: the numbers become 0, while the timestamp set at
   // construction stays.
   value.set(nullptr, false);
   EXPECT_STREQ(value.getString(), L"");
   EXPECT_EQ(value.getInt64(), 0);
   EXPECT_EQ(value.getTimestamp().asMilliseconds(), 1234);
   EXPECT_TRUE(ItemValue::placeholder().isPlaceholder());
   EXPECT_STREQ(ItemValue::placeholder().getString(), L"");
}

TEST(ItemValue, NumbersAreWrittenAsTextAndSetEveryForm)
{
   ItemValue value;
   value.set(2.5);
   EXPECT_STREQ(value.getString(), L"2.5");
   EXPECT_EQ(value.getInt64(), 2);
   // Conversion to integer drops the fraction toward zero, so -7.9 gives -7 and not -8.
   value.set(-7.9);
   EXPECT_STREQ(value.getString(), L"-7.9");
   EXPECT_EQ(value.getInt64(), -7);
   value.set(static_cast<int32_t>(-7));
   EXPECT_STREQ(value.getString(), L"-7");
   // The 32-bit -7 is sign-extended before it is read as unsigned: 2^64 - 7 equals UINT64_MAX - 6.
   EXPECT_EQ(value.getUInt64(), UINT64_MAX - 6);
   EXPECT_DOUBLE_EQ(value.getDouble(), -7);
   // Above INT32_MAX, so a detour through a signed 32-bit number would turn it negative.
   value.set(static_cast<uint32_t>(4000000000u));
   EXPECT_STREQ(value.getString(), L"4000000000");
   EXPECT_EQ(value.getInt64(), 4000000000LL);
   EXPECT_DOUBLE_EQ(value.getDouble(), 4e9);
   value.set(static_cast<uint64_t>(UINT64_MAX));
   EXPECT_STREQ(value.getString(), L"18446744073709551615");
   EXPECT_EQ(value.getInt64(), -1);
   EXPECT_DOUBLE_EQ(value.getDouble(), -1);
   // A text passed along with the number is stored as it is and isn't parsed; the numeric forms
   // come from the 5.
   value.set(static_cast<int64_t>(5), L"five");
   EXPECT_STREQ(value.getString(), L"five");
   EXPECT_EQ(value.getUInt32(), 5u);
   // Out of range for int64_t, where a bare cast would be undefined; the value is expected to
   // clamp to the maximum.
   value.set(1e30);
   EXPECT_EQ(value.getInt64(), INT64_MAX);
}

TEST(ItemValue, DifferencesFollowTheDataType)
{
   // The result is a - b in the type's own width: INT32 wraps 2147483647 - (-1) to INT32_MIN,
   // while COUNTER32 keeps 4294967294 positive. Plain unsigned types may go below zero, so 5 - 7
   // is -2. Strings give 0 when equal and 1 when different.
   struct Case
   {
      int dataType;
      const wchar_t *a;
      const wchar_t *b;
      const wchar_t *text;
      int64_t signedValue;
   } cases[] = {
       {DCI_DATA_TYPE_INT32, L"5", L"7", L"-2", -2},        {DCI_DATA_TYPE_INT32, L"2147483647", L"-1", L"-2147483648", INT32_MIN},
       {DCI_DATA_TYPE_UINT32, L"5", L"7", L"-2", -2},       {DCI_DATA_TYPE_COUNTER32, L"4294967295", L"1", L"4294967294", 4294967294LL},
       {DCI_DATA_TYPE_INT64, L"5", L"7", L"-2", -2},        {DCI_DATA_TYPE_UINT64, L"5", L"7", L"-2", -2},
       {DCI_DATA_TYPE_COUNTER64, L"100", L"40", L"60", 60}, {DCI_DATA_TYPE_STRING, L"up", L"up", L"0", 0},
       {DCI_DATA_TYPE_STRING, L"up", L"down", L"1", 1},     {DCI_DATA_TYPE_FLOAT, L"1.5", L"0.25", L"1.25", 1},
       {DCI_DATA_TYPE_NULL, L"9", L"7", L"9", 9},
   };
   for (const Case &c : cases)
   {
      ItemValue a(c.a, Timestamp::fromMilliseconds(2000), false), b(c.b, Timestamp::fromMilliseconds(1000), false);
      ItemValue result(L"", Timestamp::fromMilliseconds(77), false);
      CalculateItemValueDiff(&result, c.dataType, a, b);
      EXPECT_STREQ(result.getString(), c.text) << c.dataType << " " << Narrow(c.a);
      EXPECT_EQ(result.getInt64(), c.signedValue) << c.dataType << " " << Narrow(c.a);
      // Only the NULL type copies a whole, its timestamp of 2000 included; the other types leave
      // the result's own 77 in place.
      EXPECT_EQ(result.getTimestamp().asMilliseconds(), (c.dataType == DCI_DATA_TYPE_NULL) ? 2000 : 77);
   }
}

TEST(ItemValue, ListCalculationsSkipPlaceholders)
{
   typedef void (*Calculation)(ItemValue *, int, const ItemValue *const *, int);
   // Placeholders count neither in sums nor in divisors: FLOAT {1, 2, -} averages 3 / 2 = 1.5.
   // Sums wrap in the type's width, so UINT32 4294967295 + 1 averages 0 while UINT64 gives
   // 2147483648. For UINT32 min, -5 reads as 4294967291, leaving 2 the smallest. The "md" rows are
   // mean absolute deviations: {2, 4, 6} has mean 4 and deviations 2, 0, 2, so 4 / 3; INT32 {2, 4,
   // 9} has mean 5 and 8 / 3 cut to 2.
   struct Case
   {
      const char *name;
      Calculation calculate;
      int dataType;
      ValueList values;
      const wchar_t *text;
   } cases[] = {
       {"average", CalculateItemValueAverage, DCI_DATA_TYPE_INT32, {L"1", L"2", L"-"}, L"1"},
       {"average", CalculateItemValueAverage, DCI_DATA_TYPE_FLOAT, {L"1", L"2", L"-"}, L"1.5"},
       {"average", CalculateItemValueAverage, DCI_DATA_TYPE_INT32, {L"-", L"-"}, L"0"},
       {"average", CalculateItemValueAverage, DCI_DATA_TYPE_STRING, {L"1", L"2"}, L""},
       {"average", CalculateItemValueAverage, DCI_DATA_TYPE_UINT32, {L"4294967295", L"1"}, L"0"},
       {"average", CalculateItemValueAverage, DCI_DATA_TYPE_UINT64, {L"4294967295", L"1"}, L"2147483648"},
       {"total", CalculateItemValueTotal, DCI_DATA_TYPE_INT64, {L"10", L"-", L"-3"}, L"7"},
       {"total", CalculateItemValueTotal, DCI_DATA_TYPE_INT32, {L"2147483647", L"1"}, L"-2147483648"},
       {"total", CalculateItemValueTotal, DCI_DATA_TYPE_COUNTER32, {L"-"}, L"0"},
       {"min", CalculateItemValueMin, DCI_DATA_TYPE_INT32, {L"3", L"-5", L"-", L"2"}, L"-5"},
       {"min", CalculateItemValueMin, DCI_DATA_TYPE_UINT32, {L"3", L"-5", L"2"}, L"2"},
       {"min", CalculateItemValueMin, DCI_DATA_TYPE_INT32, {L"-", L"-"}, L"0"},
       {"max", CalculateItemValueMax, DCI_DATA_TYPE_FLOAT, {L"0.5", L"-", L"2.25"}, L"2.25"},
       {"max", CalculateItemValueMax, DCI_DATA_TYPE_INT64, {L"-9", L"-4"}, L"-4"},
       {"md", CalculateItemValueMD, DCI_DATA_TYPE_FLOAT, {L"2", L"4", L"-", L"6"}, L"1.333333"},
       {"md", CalculateItemValueMD, DCI_DATA_TYPE_INT32, {L"2", L"4", L"9"}, L"2"},
   };
   for (const Case &c : cases)
   {
      // Starting from a text that no case expects shows up a calculation that returns without
      // writing its result.
      ItemValue result(L"unchanged", Timestamp::fromMilliseconds(77), false);
      c.calculate(&result, c.dataType, c.values.values(), c.values.count());
      EXPECT_STREQ(result.getString(), c.text) << c.name << " " << c.dataType;
      EXPECT_EQ(result.getTimestamp().asMilliseconds(), 77);
   }

   ValueList none{L"-"};
   ItemValue deviation;
   // A count of 0 means that no value is read at all; the deviation of nothing is NaN, not 0.
   CalculateItemValueMD(&deviation, DCI_DATA_TYPE_FLOAT, none.values(), 0);
   EXPECT_TRUE(std::isnan(deviation.getDouble()));
   ItemValue untouched(L"kept", Timestamp::fromMilliseconds(5), false);
   // With the NULL type the total must leave its target alone, unlike the average of strings
   // above, which empties it.
   CalculateItemValueTotal(&untouched, DCI_DATA_TYPE_NULL, none.values(), 1);
   EXPECT_STREQ(untouched.getString(), L"kept");
}
