// Byte streams: numbers in both byte orders, texts with both prefix sizes,
// short reads.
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

TEST(ByteStream, TakesEveryBlockAnHttpClientWrites)
{
   ByteStream stream(4);
   EXPECT_EQ(ByteStream::curlWriteFunction(const_cast<char *>("abc"), 1, 3, &stream), 3u);
   EXPECT_EQ(ByteStream::curlWriteFunction(const_cast<char *>("defghi"), 2, 3, &stream), 6u);
   EXPECT_EQ(ByteStream::curlWriteFunction(nullptr, 1, 0, &stream), 0u);
   EXPECT_EQ(std::string(reinterpret_cast<const char *>(stream.buffer()), stream.size()), "abcdefghi");
}
