// Text helpers: trimming, comparison and search without case, bounded copies, words of a line,
// wildcards, integers in any base, trailing zeroes and object names.
#include <gtest/gtest.h>
#include "ovtext.h"

#include <climits>

// Literal inputs are paired with the results they must give, mostly in tables walked by a single
// loop, so one more row is one more case. Where a function edits its argument, each row is first
// copied into a writable array; where a function fills a buffer, the result is read back from it.
// The tests share no state and can run in any order. Inside the copy and word tests, however, each
// call goes on from what the call before left behind, so the order of those lines matters.
TEST(Text, TrimBothEnds)
{
   const wchar_t *cases[][2] = {
      {L"  a b \t\n", L"a b"}, {L"", L""}, {L" \t ", L""}, {L"x", L"x"}, {L"\r\nline", L"line"},
   };
   for (const auto &c : cases)
   {
      wchar_t buffer[32];
      wcscpy(buffer, c[0]);
      // The returned pointer is compared, not buffer, so the check holds wherever in the array the
      // trimmed text begins.
      EXPECT_STREQ(TrimW(buffer), c[1]);
   }
   char narrow[] = "\t value  ";
   EXPECT_STREQ(TrimA(narrow), "value");
   // Null must come back as null instead of being read as text.
   EXPECT_EQ(TrimW(nullptr), nullptr);
}

TEST(Text, CaseInsensitiveCompareAndSearch)
{
   EXPECT_EQ(ov_wcsicmp(L"Auto", L"AUTO"), 0);
   // Only the sign is checked. Compared with case, lower-case a sorts after A and the result would
   // be positive; without case, c against D decides and it is negative.
   EXPECT_LT(ov_wcsicmp(L"abc", L"ABD"), 0);
   const wchar_t *text = L"Network Interface eth0";
   // "Network " takes eight characters, so the match starts at index 8. The result points into
   // text itself and keeps its upper and lower case.
   EXPECT_EQ(ov_wcsistr(text, L"INTERFACE"), text + 8);
   EXPECT_EQ(ov_wcsistr(text, L""), text);
   // "eth" matches and only the last character differs, so a partial match at the end of the text
   // must not count.
   EXPECT_EQ(ov_wcsistr(text, L"eth1"), nullptr);
   EXPECT_EQ(ov_wcsistr(L"", L"x"), nullptr);
}

TEST(Text, BoundedCopyAndAppend)
{
   wchar_t buffer[8];
   // The result is the length of the text that was wanted, without its terminator. A value equal
   // to or above the size tells the caller that the text was cut.
   EXPECT_EQ(wcslcpy(buffer, L"abc", 8), 3u);
   EXPECT_EQ(wcslcat(buffer, L"defgh", 8), 8u); // would need 8 characters: cut
   EXPECT_STREQ(buffer, L"abcdefg");
   // The buffer already holds its seven characters: 7 + 1 gives 8 again and nothing is written.
   EXPECT_EQ(wcslcat(buffer, L"x", 8), 8u);
   EXPECT_STREQ(buffer, L"abcdefg");
   // Three characters and the terminator fit in 4, yet the full source length of 10 is returned.
   EXPECT_EQ(wcslcpy(buffer, L"0123456789", 4), 10u);
   EXPECT_STREQ(buffer, L"012");
   // With size 0 there is no room even for a terminator, so the buffer must keep its old text.
   EXPECT_EQ(wcslcpy(buffer, L"zz", 0), 2u);
   EXPECT_STREQ(buffer, L"012");
}

TEST(Text, ExtractWordWalksTheLine)
{
   const wchar_t *line = L"  show\tflags  all ";
   wchar_t word[256];
   // The returned pointer is where the next call has to start; passing line again would give the
   // first word again.
   const wchar_t *rest = ExtractWordW(line, word);
   EXPECT_STREQ(word, L"show");
   rest = ExtractWordW(rest, word);
   EXPECT_STREQ(word, L"flags");
   rest = ExtractWordW(rest, word);
   EXPECT_STREQ(word, L"all");
   // Only a space is left. An empty word with rest at the terminator is how a caller knows that
   // the line has ended.
   rest = ExtractWordW(rest, word);
   EXPECT_STREQ(word, L"");
   EXPECT_EQ(*rest, 0);

   // A word longer than the buffer is cut, and the next call sees the next word.
   wchar_t small[4];
   // No size is passed, so it comes from the type of the array: four elements leave room for three
   // characters. The uncopied "defgh" is skipped, not returned as a word of its own.
   rest = ExtractWordW(L"abcdefgh next", small);
   EXPECT_STREQ(small, L"abc");
   ExtractWordW(rest, small);
   EXPECT_STREQ(small, L"nex");
}

TEST(Text, WildcardMatch)
{
   struct Case
   {
      const wchar_t *pattern, *text;
      bool matchCase, expected;
   } cases[] = {
      {L"*", L"", true, true},
      {L"", L"", true, true},
      {L"", L"a", true, false},
      {L"?", L"", true, false},
      {L"a*c", L"abbbc", true, true},
      {L"a*c", L"abbbd", true, false},
      {L"a*b*c", L"aXbYbZc", true, true},
      {L"*.log", L"server.log.1", true, false},
      {L"*.log*", L"server.log.1", true, true},
      {L"??x", L"abx", true, true},
      {L"??x", L"ax", true, false},
      {L"**a**", L"bab", true, true},
      {L"System.*", L"system.cpu", true, false},
      {L"System.*", L"system.cpu", false, true},
      {L"*(*)", L"Net.Interface(eth0)", false, true},
      {L"a*a*a*a*a*b", L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true, false},
   };
   // The pattern must cover the whole text, which is why "*.log" fails on "server.log.1". The row
   // of repeated "a*" has no b to find, and a matcher that tried each star at each position would
   // take a very long time to say so.
   for (const auto &c : cases)
      EXPECT_EQ(MatchStringW(c.pattern, c.text, c.matchCase), c.expected) << c.pattern << L" / " << c.text;
   EXPECT_TRUE(MatchStringW(L"*", nullptr, true));
}

TEST(Text, IntegerToStringInAnyBase)
{
   // The longest result is 64 binary digits, which need 65 elements with the terminator.
   wchar_t buffer[70];
   EXPECT_STREQ(IntegerToString(0, buffer), L"0");
   EXPECT_STREQ(IntegerToString(-42, buffer), L"-42");
   // The magnitude 2147483648 does not fit a signed 32-bit integer, so negating the value in its
   // own type would overflow.
   EXPECT_STREQ(IntegerToString(INT32_MIN, buffer), L"-2147483648");
   EXPECT_STREQ(IntegerToString(INT64_MIN, buffer), L"-9223372036854775808");
   EXPECT_STREQ(IntegerToString(UINT64_MAX, buffer), L"18446744073709551615");
   EXPECT_STREQ(IntegerToString(255u, buffer, 16), L"ff");
   EXPECT_STREQ(IntegerToString(static_cast<uint64_t>(UINT64_MAX), buffer, 2), std::wstring(64, L'1').c_str());
   // Negative values are written as a sign and a magnitude in other bases too: -8 is -10 in base
   // 8, not the bit pattern of the 16-bit value.
   EXPECT_STREQ(IntegerToString(static_cast<int16_t>(-8), buffer, 8), L"-10");
   EXPECT_STREQ(IntegerToString(35, buffer, 36), L"z");
   // Base 1 has no usable digits and gives an empty string.
   EXPECT_STREQ(IntegerToString(10, buffer, 1), L"");
}

TEST(Text, RemoveTrailingZeroes)
{
   struct Case
   {
      const wchar_t *text;
      // Fewest digits to keep after the point: "2.000000" becomes "2.00" with 2, "2.0" with 1, and
      // loses the point as well with 0. Shorter text is not padded, so "3.1" stays as it is with
      // 3.
      int minDigits;
      const wchar_t *expected;
   } cases[] = {
      {L"10.058594", 2, L"10.058594"}, {L"2.500000", 1, L"2.5"}, {L"2.000000", 1, L"2.0"}, {L"2.000000", 2, L"2.00"},
      {L"2.000000", 0, L"2"},          {L"100", 1, L"100"},      {L"1.5e+10", 1, L"1.5e+10"}, {L"-0.000000", 1, L"-0.0"},
      {L"3.1", 3, L"3.1"},
   };
   for (const auto &c : cases)
   {
      wchar_t buffer[32];
      wcscpy(buffer, c.text);
      EXPECT_STREQ(RemoveTrailingZeroesW(buffer, c.minDigits), c.expected) << c.text << L" " << c.minDigits;
   }
}

TEST(Text, ObjectNames)
{
   struct Case
   {
      const wchar_t *name;
      // The answers expected with false and with true as the second argument.
      bool strict, extended;
   } cases[] = {
      {L"core-router.example", true, true}, {L"Server room #2", false, true}, {L"a=b", false, true},
      {L"", false, false},                  {L" padded", false, false},      {L"tab\there", false, false},
      {L"John O'Neil", false, true},        {L"admin", true, true},
   };
   for (const auto &c : cases)
   {
      EXPECT_EQ(IsValidObjectName(c.name, false), c.strict) << c.name;
      EXPECT_EQ(IsValidObjectName(c.name, true), c.extended) << c.name;
   }
   EXPECT_FALSE(IsValidObjectName(nullptr, true));
   // MAX_OBJECT_NAME includes the terminator, so the longest valid name has one character less.
   EXPECT_TRUE(IsValidObjectName(std::wstring(MAX_OBJECT_NAME - 1, L'x').c_str(), true));
   EXPECT_FALSE(IsValidObjectName(std::wstring(MAX_OBJECT_NAME, L'x').c_str(), true));
}

TEST(Text, ScriptNames)
{
   struct Case
   {
      const wchar_t *name;
      bool valid;
   } cases[] = {
      {L"Hook::DiscoveryFilter", true}, {L"_private", true},  {L"Lib::Sub::Name2", true}, {L"", false},
      {L"2fast", false},                {L"Hook::", false},   {L"::Root", false},         {L"a:b", false},
      {L"a:::b", false},                {L"with space", false}, {L"dot.ted", false},      {L"Lib::9", false},
   };
   // Parts are joined by exactly two colons, and a part cannot be empty or start with a digit:
   // "Lib::9" fails on its second part.
   for (const auto &c : cases)
      EXPECT_EQ(IsValidScriptName(c.name), c.valid) << c.name;
   EXPECT_FALSE(IsValidScriptName(nullptr));
   // This limit leaves out the terminator, unlike MAX_OBJECT_NAME: a name of exactly this length
   // is valid.
   EXPECT_TRUE(IsValidScriptName(std::wstring(MAX_SCRIPT_NAME_LENGTH, L'x').c_str()));
   EXPECT_FALSE(IsValidScriptName(std::wstring(MAX_SCRIPT_NAME_LENGTH + 1, L'x').c_str()));
}
