// Strings and string buffers: short and long values, search and slices, UTF-8, edits, decimal
// and formatted appends, self-appends, hex and narrow arguments that do not convert.
#include <gtest/gtest.h>
#include "ovinit.h"
#include "ovstring.h"

#include <cstdint>

// Each test builds small values in place and compares the contents with wide literals, so a case
// shares nothing with the next. The String cases come first, and what they check are indexes, with
// String::npos for no match, and slices clipped to the text. The StringBuffer cases then edit one
// buffer step by step, so each expectation depends on the calls before it. Text that crosses into
// UTF-8 is handed back as an allocated buffer that the test frees.
TEST(String, ShortAndLongValuesCopyAndMove)
{
   String shortText(L"short");
   String longText(L"a text well beyond the internal buffer of a string object");
   String copy(longText);
   String moved(std::move(copy));
   EXPECT_TRUE(moved.equals(longText));
   EXPECT_TRUE(copy.isEmpty());
   moved = shortText;
   EXPECT_STREQ(moved.cstr(), L"short");
   moved = moved.cstr(); // self-assignment from own buffer
   EXPECT_STREQ(moved.cstr(), L"short");
}

TEST(String, SearchAndSlice)
{
   String s(L"Hello, World");
   EXPECT_EQ(s.find(L"World"), 7);
   EXPECT_EQ(s.find(L"world"), String::npos);
   EXPECT_EQ(s.findIgnoreCase(L"world"), 7);
   // The search starts at index 5, past the "o" at 4, so the one in "World" at 8 is found.
   EXPECT_EQ(s.find(L"o", 5), 8);
   EXPECT_EQ(s.find(L"x", 99), String::npos);
   EXPECT_STREQ(s.substring(7, 3).cstr(), L"Wor");
   // A count that runs past the end is cut to what is left, and a start past the end gives an
   // empty string.
   EXPECT_STREQ(s.substring(7, 100).cstr(), L"World");
   EXPECT_TRUE(s.substring(50).isEmpty());
   EXPECT_STREQ(s.right(5).cstr(), L"World");
   EXPECT_TRUE(s.startsWith(L"Hell"));
   EXPECT_TRUE(s.endsWith(L"ld"));
   EXPECT_STREQ(String(L"  x y \t").trimmed().cstr(), L"x y");
}

TEST(String, Utf8Construction)
{
   // The literal is split before "e" because a hex escape takes in all hex digits that follow, and
   // "e" is one.
   String s("Gr\xC3\xBC\xC3\x9F" "e");
   EXPECT_STREQ(s.cstr(), L"Grüße");
   char *utf8 = s.getUTF8String();
   EXPECT_STREQ(utf8, "Gr\xC3\xBC\xC3\x9F" "e");
   MemFree(utf8);
}

TEST(StringBuffer, BuildsAndEdits)
{
   StringBuffer sb;
   for (int i = 0; i < 100; i++)
      sb.append(static_cast<int32_t>(i)).append(L',');
   // Ten one-digit and ninety two-digit numbers make 190 digits, and 100 commas bring it to 290.
   EXPECT_EQ(sb.length(), 290u);
   EXPECT_TRUE(sb.startsWith(L"0,1,2,"));

   StringBuffer r(L"a-b-c");
   // The result counts replacements. The inserted dashes are not searched again, or the text would
   // keep growing.
   EXPECT_EQ(r.replace(L"-", L"--"), 2u);
   EXPECT_STREQ(r.cstr(), L"a--b--c");
   // The arguments are start and count: both dashes after "a" go.
   r.removeRange(1, 2);
   EXPECT_STREQ(r.cstr(), L"ab--c");
   r.insert(0, L"[");
   r.append(L"]");
   EXPECT_STREQ(r.cstr(), L"[ab--c]");
   r.shrink(2);
   EXPECT_STREQ(r.cstr(), L"[ab--");
}

TEST(StringBuffer, IntegersAppendAsTheirDecimalFormat)
{
   StringBuffer sb;
   // The smallest signed values have no positive counterpart in their own type, so negating them
   // before printing the digits would overflow.
   sb.append(INT32_MIN).append(L' ').append(UINT32_MAX).append(L' ').append(INT64_MIN).append(L' ').append(UINT64_MAX);
   sb.append(L' ').append(static_cast<int32_t>(0)).append(L' ').append(static_cast<int64_t>(-7));
   EXPECT_STREQ(sb.cstr(), L"-2147483648 4294967295 -9223372036854775808 18446744073709551615 0 -7");
}

TEST(StringBuffer, FormattedOutputGrowsBeyondFirstGuess)
{
   StringBuffer sb;
   std::wstring big(5000, L'x');
   sb.appendFormattedString(L"%ls/%d/%s", big.c_str(), 42, "narrow");
   // The suffix "/42/narrow" has 10 characters.
   EXPECT_EQ(sb.length(), 5000u + 10);
   EXPECT_TRUE(sb.endsWith(L"/42/narrow"));
}

TEST(StringBuffer, SelfAppendAndHex)
{
   StringBuffer sb(L"abcdefghijklmnopqrstuvwxyz0123456789");
   // The source lies in the buffer being appended to. If the append has to reallocate, the
   // characters must still be read correctly.
   sb.append(sb.cstr(), 3);
   EXPECT_TRUE(sb.endsWith(L"789abc"));
   StringBuffer hex;
   const uint8_t data[] = { 0x00, 0xAB, 0xFF };
   hex.appendAsHexString(data, 3, L':');
   EXPECT_STREQ(hex.cstr(), L"00:AB:FF");
}

TEST(StringBuffer, InvalidNarrowArgumentKeepsFormatText)
{
   InitOrvaneProcess(false, false);
   StringBuffer sb(L"pre:");
   // 0xFF and 0xFE never occur in UTF-8, so the argument cannot be converted. Text already in the
   // buffer must survive that, and the length must stay small.
   sb.appendFormattedString(L"value %s", "bad\xFF\xFE");
   EXPECT_TRUE(sb.startsWith(L"pre:"));
   EXPECT_LT(sb.length(), 64u);
}
