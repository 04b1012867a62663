// Unicode conversions: UTF-8 decoded with replacement and checked for validity, round trips
// through UTF-8 and UTF-16, invalid wide code points, and short buffers that never split a
// character.
#include <gtest/gtest.h>
#include "ovunicode.h"

struct Utf8Case
{
   const char *name;
   const char *utf8;
   std::wstring wide;
};

// Malformed sequences decode to one replacement character per bad unit.
static const Utf8Case kDecodeCases[] = {
   { "ascii", "abc", L"abc" },
   { "two-byte", "\xC3\xA9", L"\u00E9" },
   { "three-byte", "\xE2\x82\xAC", L"\u20AC" },
   { "four-byte", "\xF0\x9F\x98\x80", L"\U0001F600" },
   { "truncated", "a\xE2\x82", L"a\uFFFD" },
   { "overlong", "\xC0\xAF", L"\uFFFD\uFFFD" },
   { "surrogate", "\xED\xA0\x80", L"\uFFFD" },
   { "lone-continuation", "\x80x", L"\uFFFDx" },
   { "above-range", "\xF5\x80\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD" },
};

TEST(Unicode, DecodesUtf8WithReplacement)
{
   for (const auto &c : kDecodeCases)
   {
      wchar_t *w = WideStringFromUTF8String(c.utf8);
      EXPECT_EQ(std::wstring(w), c.wide) << c.name;
      EXPECT_EQ(utf8_wchar_len(c.utf8, -1), c.wide.size()) << c.name;
      MemFree(w);
   }
}

// Valid exactly when decoding replaces nothing; a replacement character
// the text holds, and a zero byte inside it, are text like any other.
TEST(Unicode, ValidUtf8IsWhatDecodesWithoutReplacement)
{
   for (const auto &c : kDecodeCases)
      EXPECT_EQ(IsValidUTF8(c.utf8, strlen(c.utf8)), c.wide.find(L'\uFFFD') == std::wstring::npos) << c.name;
   EXPECT_TRUE(IsValidUTF8("a\xEF\xBF\xBDz", 5));
   EXPECT_TRUE(IsValidUTF8("a\0b", 3));
   EXPECT_TRUE(IsValidUTF8("", 0));
   EXPECT_FALSE(IsValidUTF8("caf\xE9 cr\xE8me", 10)); // Latin-1
   EXPECT_FALSE(IsValidUTF8("\xE2\x82\xAC", 2));      // a character cut short by the length
}

TEST(Unicode, RoundTripsThroughUtf8AndUtf16)
{
   const wchar_t *text = L"Zürich \u20AC \U0001F600 end";
   char *utf8 = UTF8StringFromWideString(text);
   wchar_t *back = WideStringFromUTF8String(utf8);
   EXPECT_STREQ(back, text);

   uint16_t utf16[64];
   size_t units = wchar_to_utf16(text, -1, utf16, countof(utf16));
   EXPECT_EQ(units, wchar_utf16_len(text, -1));
   wchar_t fromUtf16[64];
   utf16_to_wchar(utf16, static_cast<ssize_t>(units), fromUtf16, countof(fromUtf16));
   EXPECT_STREQ(fromUtf16, text);
   MemFree(utf8);
   MemFree(back);
}

TEST(Unicode, InvalidWideCodePointsEncodeAsReplacement)
{
   const wchar_t bad[] = { L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0 };
   char *utf8 = UTF8StringFromWideString(bad);
   EXPECT_STREQ(utf8, "a\xEF\xBF\xBD\xEF\xBF\xBD");
   MemFree(utf8);
}

TEST(Unicode, ShortOutputBufferNeverSplitsACharacter)
{
   char out[4];
   size_t n = wchar_to_utf8(L"a\u20AC", -1, out, sizeof(out));
   EXPECT_EQ(n, 1u);
   EXPECT_STREQ(out, "a");

   wchar_t wout[2];
   EXPECT_EQ(utf8_to_wchar("xyz", -1, wout, countof(wout)), 1u);
   EXPECT_STREQ(wout, L"x");
}
