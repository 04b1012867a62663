// Byte-stream texts in code pages: the three layouts, terminators as wide
// as the code page's units, and failures that leave the stream alone.
#include <gtest/gtest.h>
#include <ovbytestream.h>
#include <vector>

static std::vector<uint8_t> Bytes(const ByteStream &stream)
{
   return std::vector<uint8_t>(stream.buffer(), stream.buffer() + stream.size());
}

struct CodepageCase
{
   const char *codepage;
   const wchar_t *text;
   bool prefix;
   bool terminator;
   std::vector<uint8_t> bytes;
};

TEST(ByteStreamCodePage, TextsInCodePagesReadBackAsWritten)
{
   const CodepageCase cases[] = {
      {nullptr, L"ab", false, true, {'a', 'b', 0}},
      {"UTF-8", L"\x00FC", true, false, {0, 2, 0xC3, 0xBC}},
      {"ISO-8859-1", L"\x00FC", false, true, {0xFC, 0}},
      {"UTF-16LE", L"a\x00FC", true, false, {0, 4, 'a', 0, 0xFC, 0}},
      {"UTF-16LE", L"\x0100", false, true, {0, 1, 0, 0}},
      {"UTF-16BE", L"", false, true, {0, 0}},
      {"UTF-32BE", L"\x0001F600", false, false, {0, 1, 0xF6, 0}},
   };
   for (const CodepageCase &c : cases)
   {
      ByteStream out;
      EXPECT_EQ(out.writeString(c.text, c.codepage, -1, c.prefix, c.terminator), c.bytes.size()) << c.codepage;
      EXPECT_EQ(Bytes(out), c.bytes) << c.codepage;
      out.seek(0);
      ssize_t length = (c.prefix || c.terminator) ? -1 : static_cast<ssize_t>(c.bytes.size());
      wchar_t *text = out.readStringWCore(c.codepage, length, c.prefix, c.terminator);
      EXPECT_STREQ(text, c.text) << c.codepage;
      EXPECT_TRUE(out.eos()) << c.codepage;
      MemFree(text);
   }
}

TEST(ByteStreamCodePage, CodePageFailuresLeaveTheStreamAlone)
{
   ByteStream out;
   EXPECT_EQ(out.writeString(L"x", "NO-SUCH-CODEPAGE", -1, true, true), 0u);
   EXPECT_EQ(out.size(), 0u);
   EXPECT_EQ(out.writeString(L"\x20AC=", "ISO-8859-1", -1, false, false), 2u);
   EXPECT_EQ(Bytes(out), (std::vector<uint8_t>{'?', '='}));

   const uint8_t unterminated[] = {'a', 'b'};
   const uint8_t shortPrefix[] = {0, 5, 'a'};
   const uint8_t badUtf8[] = {'a', 0xFF, 0};
   ConstByteStream in(unterminated, sizeof(unterminated));
   EXPECT_EQ(in.readStringWCore(nullptr, -1, false, true), nullptr);
   EXPECT_EQ(in.readStringWCore(nullptr, 3, false, false), nullptr);
   EXPECT_EQ(in.readStringWCore(nullptr, -1, false, false), nullptr);
   EXPECT_EQ(in.readStringWCore("NO-SUCH-CODEPAGE", 1, false, false), nullptr);
   EXPECT_EQ(in.pos(), 0u);
   ConstByteStream prefixed(shortPrefix, sizeof(shortPrefix));
   EXPECT_EQ(prefixed.readStringWCore(nullptr, -1, true, false), nullptr);
   EXPECT_EQ(prefixed.pos(), 0u);
   ConstByteStream invalid(badUtf8, sizeof(badUtf8));
   wchar_t *text = invalid.readStringWCore(nullptr, -1, false, true);
   EXPECT_STREQ(text, L"a\xFFFD");
   MemFree(text);
}
