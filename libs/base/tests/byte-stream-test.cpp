// Byte streams: big-endian numbers, texts with both prefix sizes, short reads.
#include <gtest/gtest.h>
#include <ovbytestream.h>
#include <string>
#include <vector>

TEST(ByteStream, NumbersAreBigEndian)
{
   ByteStream out(4);
   out.writeB(static_cast<uint16_t>(0x0102));
   out.writeB(static_cast<int32_t>(-2));
   out.writeB(static_cast<uint64_t>(0x0102030405060708));
   out.writeB(1.5);
   std::vector<uint8_t> head(out.buffer(), out.buffer() + 14);
   EXPECT_EQ(head, (std::vector<uint8_t>{1, 2, 0xFF, 0xFF, 0xFF, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8}));

   ConstByteStream in(out.buffer(), out.size());
   EXPECT_EQ(in.readUInt16B(), 0x0102);
   EXPECT_EQ(in.readInt32B(), -2);
   EXPECT_EQ(in.readUInt64B(), 0x0102030405060708u);
   EXPECT_EQ(in.readDoubleB(), 1.5);
   EXPECT_TRUE(in.eos());
   EXPECT_EQ(in.readUInt32B(), 0u);
   EXPECT_EQ(in.readByte(), 0);
}

TEST(ByteStream, TextsCarryTheirLength)
{
   std::string longText(0x8000, 'x');
   ByteStream out;
   EXPECT_EQ(out.writeString("abc"), 5u);
   EXPECT_EQ(out.writeString(L"\x00FC"), 4u);
   EXPECT_EQ(out.writeString(longText.c_str()), 4u + longText.size());
   EXPECT_EQ(out.writeString(static_cast<const char *>(nullptr)), 2u);

   ConstByteStream in(out.buffer(), out.size());
   char *text = in.readStringUtf8();
   EXPECT_STREQ(text, "abc");
   MemFree(text);
   wchar_t *wide = in.readString();
   EXPECT_STREQ(wide, L"\x00FC");
   MemFree(wide);
   text = in.readStringUtf8();
   EXPECT_EQ(std::string(text), longText);
   MemFree(text);
   text = in.readStringUtf8();
   EXPECT_STREQ(text, "");
   MemFree(text);
   EXPECT_EQ(in.readStringUtf8(), nullptr);
}

TEST(ByteStream, ShortTextsAndSeeking)
{
   const uint8_t cut[] = {0, 9, 'a'};
   ConstByteStream in(cut, sizeof(cut));
   EXPECT_EQ(in.readStringUtf8(), nullptr);
   EXPECT_EQ(in.seek(1), 1u);
   EXPECT_EQ(in.seek(-5, 1), 0u);
   EXPECT_EQ(in.seek(10, 2), 3u);

   ByteStream out;
   out.writeB(static_cast<uint32_t>(0));
   out.seek(0);
   out.writeByte(7);
   EXPECT_EQ(out.size(), 4u);
   EXPECT_EQ(out.buffer()[0], 7);
}

static std::vector<uint8_t> Bytes(const ByteStream &stream)
{
   return std::vector<uint8_t>(stream.buffer(), stream.buffer() + stream.size());
}

TEST(ByteStream, LittleEndianAndSinglePrecision)
{
   ByteStream out;
   out.writeL(static_cast<uint16_t>(0x1234));
   out.writeL(static_cast<int32_t>(-2));
   out.writeL(static_cast<uint64_t>(0x0102030405060708));
   out.writeL(1.0);
   out.writeB(1.5f);
   out.writeL(1.5f);
   EXPECT_EQ(Bytes(out), (std::vector<uint8_t>{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0xF0,
                                               0x3F, 0x3F, 0xC0, 0, 0, 0, 0, 0xC0, 0x3F}));

   out.seek(0);
   EXPECT_EQ(out.readUInt16L(), 0x1234);
   EXPECT_EQ(out.readInt32L(), -2);
   EXPECT_EQ(out.readUInt64L(), 0x0102030405060708u);
   EXPECT_EQ(out.readDoubleL(), 1.0);
   EXPECT_EQ(out.readFloatB(), 1.5f);
   EXPECT_EQ(out.readFloatL(), 1.5f);
   EXPECT_TRUE(out.eos());
}

// A number cut by the end keeps the bytes that are there, in stream order.
TEST(ByteStream, ShortNumbersArePaddedWithZeroBytes)
{
   const uint8_t tail[] = {1, 2};
   ConstByteStream big(tail, sizeof(tail));
   EXPECT_EQ(big.readUInt32B(), 0x01020000u);
   EXPECT_TRUE(big.eos());
   ConstByteStream little(tail, sizeof(tail));
   EXPECT_EQ(little.readUInt64L(), 0x0201u);
   EXPECT_EQ(little.pos(), 2u);
}

struct CodepageCase
{
   const char *codepage;
   const wchar_t *text;
   bool prefix;
   bool terminator;
   std::vector<uint8_t> bytes;
};

TEST(ByteStream, TextsInCodePagesReadBackAsWritten)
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

TEST(ByteStream, CodePageFailuresLeaveTheStreamAlone)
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
