#include <gtest/gtest.h>
#include "ovcp.h"
#include "ovinetaddr.h"

#include <algorithm>
#include <arpa/inet.h>
#include <memory>
#include <vector>
#include <zlib.h>

namespace
{
std::unique_ptr<OVCPMessage> Parse(const std::vector<uint8_t> &wire)
{
   return std::unique_ptr<OVCPMessage>(OVCPMessage::deserialize(reinterpret_cast<const OVCP_MESSAGE *>(wire.data()), wire.size()));
}

std::vector<uint8_t> Bytes(const OVCP_MESSAGE *m)
{
   auto p = reinterpret_cast<const uint8_t *>(m);
   return std::vector<uint8_t>(p, p + ntohl(m->size));
}

std::vector<uint8_t> Header(uint16_t code, uint16_t flags, uint32_t size, uint32_t fourth)
{
   std::vector<uint8_t> h(16, 0);
   h[0] = code >> 8;
   h[1] = code & 0xFF;
   h[2] = flags >> 8;
   h[3] = flags & 0xFF;
   uint32_t s = htonl(size), f = htonl(fourth);
   memcpy(&h[4], &s, 4);
   memcpy(&h[12], &f, 4);
   return h;
}

void Append(std::vector<uint8_t> &v, std::initializer_list<uint8_t> bytes)
{
   v.insert(v.end(), bytes);
}

void SetSize(std::vector<uint8_t> &v)
{
   uint32_t s = htonl(static_cast<uint32_t>(v.size()));
   memcpy(&v[4], &s, 4);
}
}

TEST(OVCPWire, BinaryMessageSizesAndPadding)
{
   struct Case
   {
      size_t payload;
      uint32_t total;
   };
   for (Case c : { Case{ 0, 16 }, Case{ 1, 24 }, Case{ 5, 24 }, Case{ 8, 24 }, Case{ 9, 32 }, Case{ 16, 32 } })
   {
      std::vector<uint8_t> payload(c.payload);
      for (size_t i = 0; i < c.payload; i++)
         payload[i] = static_cast<uint8_t>(0xA0 + i);
      OVCP_MESSAGE *raw = CreateRawOVCPMessage(365, 42, 0, payload.data(), payload.size());
      ASSERT_EQ(ntohl(raw->size), c.total) << c.payload;
      EXPECT_EQ(ntohs(raw->code), 365);
      EXPECT_EQ(ntohs(raw->flags), MF_BINARY);
      EXPECT_EQ(ntohl(raw->id), 42u);
      EXPECT_EQ(ntohl(raw->numFields), c.payload);
      for (size_t i = 16 + c.payload; i < c.total; i++)
         EXPECT_EQ(reinterpret_cast<uint8_t *>(raw)[i], 0) << "padding byte " << i;

      std::unique_ptr<OVCPMessage> msg(OVCPMessage::deserialize(raw, c.total));
      ASSERT_NE(msg, nullptr);
      EXPECT_TRUE(msg->isBinary());
      EXPECT_EQ(msg->getId(), 42u);
      ASSERT_EQ(msg->getBinaryDataSize(), c.payload);
      EXPECT_TRUE(std::equal(payload.begin(), payload.end(), msg->getBinaryData()));

      OVCP_MESSAGE *again = msg->serialize();
      EXPECT_EQ(Bytes(again), Bytes(raw)) << "a parsed binary message serializes to the same bytes";
      MemFree(again);
      MemFree(raw);
   }
}

TEST(OVCPWire, FileStreamFlagsSurviveParsing)
{
   const uint8_t chunk[] = { 1, 2, 3 };
   OVCP_MESSAGE *raw = CreateRawOVCPMessage(105, 7, MF_COMPRESSED | MF_STREAM | MF_END_OF_FILE, chunk, sizeof(chunk));
   std::unique_ptr<OVCPMessage> msg(OVCPMessage::deserialize(raw, ntohl(raw->size)));
   ASSERT_NE(msg, nullptr);
   EXPECT_TRUE(msg->isCompressedStream());
   EXPECT_TRUE(msg->isEndOfFile());
   EXPECT_EQ(msg->getBinaryDataSize(), 3u) << "stream chunks are handed over as they came";
   MemFree(raw);
}

TEST(OVCPWire, ControlMessageIsHeaderOnly)
{
   OVCPMessage msg(183, 9);
   msg.setControlData(0x05000000);
   msg.setField(1, static_cast<int32_t>(5)); // fields of a control message are not sent
   OVCP_MESSAGE *raw = msg.serialize();
   EXPECT_EQ(ntohl(raw->size), 16u);
   EXPECT_EQ(ntohs(raw->flags), MF_CONTROL);
   EXPECT_EQ(ntohl(raw->numFields), 0x05000000u);
   std::unique_ptr<OVCPMessage> back(OVCPMessage::deserialize(raw, 16));
   ASSERT_NE(back, nullptr);
   EXPECT_TRUE(back->isControl());
   EXPECT_EQ(back->getControlData(), 0x05000000u);
   EXPECT_EQ(back->getId(), 9u);
   MemFree(raw);
}

TEST(OVCPWire, FieldMessageHeaderAndLayout)
{
   OVCPMessage msg(29, 0x01020304);
   msg.setField(28, static_cast<uint32_t>(0));
   msg.setEndOfSequence();
   OVCP_MESSAGE *raw = msg.serialize();
   std::vector<uint8_t> bytes = Bytes(raw);
   std::vector<uint8_t> expected = Header(29, MF_END_OF_SEQUENCE, 32, 1);
   expected[8] = 1, expected[9] = 2, expected[10] = 3, expected[11] = 4;
   Append(expected, { 0, 0, 0, 28, OVCP_DT_INT32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
   EXPECT_EQ(bytes, expected);
   MemFree(raw);
}

// Addresses are kept in host order in memory; the wire carries them big-endian.
TEST(OVCPWire, AddressFieldLayout)
{
   struct Case
   {
      const wchar_t *text;
      int maskBits;
      std::vector<uint8_t> value;
   };
   const Case cases[] = {
      { L"192.168.1.0", 24, { 4, 24, 0, 0, 192, 168, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
      { L"2001:db8::1", 64, { 6, 64, 0, 0, 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } },
      { L"", 0, std::vector<uint8_t>(20, 0) },
   };
   for (const Case &c : cases)
   {
      InetAddress address = InetAddress::parse(c.text);
      address.setMaskBits(c.maskBits);
      OVCPMessage msg(29, 1);
      msg.setField(8, address);
      OVCP_MESSAGE *raw = msg.serialize();
      std::vector<uint8_t> bytes = Bytes(raw);
      MemFree(raw);
      ASSERT_EQ(bytes.size(), 48u);
      EXPECT_EQ(bytes[16 + 4], OVCP_DT_INETADDR);
      EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 44), c.value) << "address " << c.text;
   }
}

TEST(OVCPWire, CompressionOnlyWhenItPays)
{
   OVCPMessage repetitive(13, 1);
   repetitive.setField(1, std::wstring(4000, L'x').c_str());
   OVCPMessage small(13, 1);
   small.setField(1, L"short");
   OVCPMessage random(13, 1);
   std::vector<uint8_t> noise(2000);
   uint32_t state = 12345;
   for (uint8_t &b : noise)
      b = static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 16);
   random.setField(1, noise.data(), noise.size());

   struct Case
   {
      const char *name;
      const OVCPMessage *msg;
      bool allow;
      bool compressed;
   };
   const Case cases[] = {
      { "repetitive allowed", &repetitive, true, true },
      { "repetitive not allowed", &repetitive, false, false },
      { "small", &small, true, false },
      { "incompressible", &random, true, false },
   };
   for (const Case &c : cases)
   {
      OVCP_MESSAGE *plain = c.msg->serialize(false);
      OVCP_MESSAGE *raw = c.msg->serialize(c.allow);
      EXPECT_EQ((ntohs(raw->flags) & MF_COMPRESSED) != 0, c.compressed) << c.name;
      if (c.compressed)
      {
         EXPECT_LT(ntohl(raw->size), ntohl(plain->size)) << c.name;
      }
      EXPECT_EQ(ntohl(raw->size) % 8, 0u) << c.name;
      std::unique_ptr<OVCPMessage> back(OVCPMessage::deserialize(raw, ntohl(raw->size)));
      ASSERT_NE(back, nullptr) << c.name;
      OVCP_MESSAGE *again = back->serialize(false);
      EXPECT_EQ(Bytes(again), Bytes(plain)) << c.name;
      MemFree(again);
      MemFree(raw);
      MemFree(plain);
   }
}

// Every malformed input is refused without reading past its end.
TEST(OVCPWire, MalformedMessagesAreRefused)
{
   auto field = [](uint8_t type, std::initializer_list<uint8_t> value) {
      std::vector<uint8_t> v = Header(10, 0, 0, 1);
      Append(v, { 0, 0, 0, 1, type, 0, 0, 0 });
      v.insert(v.end(), value);
      SetSize(v);
      return v;
   };
   std::vector<uint8_t> shortSize = Header(10, 0, 8, 0);
   std::vector<uint8_t> sizeBeyondData = Header(10, 0, 64, 0);
   std::vector<uint8_t> tooManyFields = Header(10, 0, 16, 1);
   std::vector<uint8_t> hugeFieldCount = field(OVCP_DT_INT32, { 0, 0, 0, 1, 0, 0, 0, 0 });
   hugeFieldCount[15] = 0xFF, hugeFieldCount[14] = 0xFF;
   std::vector<uint8_t> binaryLengthBeyond = Header(365, MF_BINARY, 24, 9);
   binaryLengthBeyond.resize(24);
   std::vector<uint8_t> badCompressed = Header(10, MF_COMPRESSED, 0, 1);
   Append(badCompressed, { 0, 0, 0, 16, 0x78, 0x9C, 0xFF, 0xFF });
   SetSize(badCompressed);
   // Declares a gigabyte from eight bytes of stream.
   std::vector<uint8_t> inflationLie = Header(10, MF_COMPRESSED, 0, 1);
   Append(inflationLie, { 0x40, 0, 0, 0, 0x78, 0x9C, 3, 0, 0, 0, 0, 1 });
   SetSize(inflationLie);

   struct Case
   {
      const char *name;
      std::vector<uint8_t> wire;
   };
   const Case cases[] = {
      { "shorter than a header", std::vector<uint8_t>(10, 0) },
      { "size word below header", shortSize },
      { "size word beyond data", sizeBeyondData },
      { "field count without fields", tooManyFields },
      { "field count far too large", hugeFieldCount },
      { "unknown field type", field(9, { 0, 0, 0, 0, 0, 0, 0, 0 }) },
      { "int64 cut short", field(OVCP_DT_INT64, { 0, 0, 0, 0 }) },
      { "string length beyond message", field(OVCP_DT_UTF8_STRING, { 0, 0, 0, 9, 'a', 'b', 'c', 0 }) },
      { "string length wraps", field(OVCP_DT_BINARY, { 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0 }) },
      { "odd UCS-2 length", field(OVCP_DT_STRING, { 0, 0, 0, 3, 0, 'a', 0, 0 }) },
      { "address of unknown family", field(OVCP_DT_INETADDR, { 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) },
      { "IPv4 mask above 32", field(OVCP_DT_INETADDR, { 4, 33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) },
      { "binary length beyond message", binaryLengthBeyond },
      { "damaged compressed stream", badCompressed },
      { "compressed size lie", inflationLie },
   };
   for (const Case &c : cases)
      EXPECT_EQ(Parse(c.wire), nullptr) << c.name;
}

TEST(OVCPWire, LastFieldWithoutPaddingIsAccepted)
{
   std::vector<uint8_t> wire = Header(10, 0, 0, 1);
   Append(wire, { 0, 0, 0, 1, OVCP_DT_INT16, 1, 0, 0, 0xFF, 0xFE });
   SetSize(wire);
   auto msg = Parse(wire);
   ASSERT_NE(msg, nullptr);
   EXPECT_EQ(msg->getFieldAsInt32(1), -2);
}
