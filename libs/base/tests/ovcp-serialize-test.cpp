// The wire form: sizes and padding, control, binary and field layouts, compression only when it
// pays, malformed messages refused, and messages decoded as they arrive as when decoded whole.
#include <gtest/gtest.h>
#include "ovcp.h"
#include "ovcp-fields.h"
#include "ovinetaddr.h"

#include <algorithm>
#include <arpa/inet.h>
#include <memory>
#include <vector>
#include <zlib.h>

namespace
{
// Compressed messages are taken up to maxInflatedSize, by default whatever they declare.
std::unique_ptr<OVCPMessage> Parse(const std::vector<uint8_t> &wire, size_t maxInflatedSize = UINT32_MAX)
{
   // The message returned by deserialize is owned by the unique_ptr, so a test may return early
   // from an ASSERT without freeing it. Null stands for a refused message.
   return std::unique_ptr<OVCPMessage>(
       OVCPMessage::deserialize(reinterpret_cast<const OVCP_MESSAGE *>(wire.data()), wire.size(), OVCP_VERSION, maxInflatedSize));
}

// The length comes from the frame's own size word, so padding is included in the copy. The copy
// stays usable after the raw message has been freed.
std::vector<uint8_t> Bytes(const OVCP_MESSAGE *m)
{
   auto p = reinterpret_cast<const uint8_t *>(m);
   return std::vector<uint8_t>(p, p + ntohl(m->size));
}

// Builds the 16 header bytes by hand, big-endian: code at 0, flags at 2, size at 4, fourth word at
// 12. Code 365 is 0x016D and becomes 01 6D. The id at bytes 8 to 11 stays zero unless a test fills
// it in. The fourth word is the field count of a field message and the unpadded payload length of
// a binary one.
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

// Must come after the last append or resize, since it writes the length the vector has at that
// moment. The vector must already hold a header, as bytes 4 to 7 are overwritten.
void SetSize(std::vector<uint8_t> &v)
{
   uint32_t s = htonl(static_cast<uint32_t>(v.size()));
   memcpy(&v[4], &s, 4);
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t> &data)
{
   // compressBound gives the worst-case length, and compress then replaces size with the length
   // really used, to which the buffer is cut. The check is an EXPECT because gtest's ASSERT macros
   // only work in functions returning void.
   uLongf size = compressBound(data.size());
   std::vector<uint8_t> out(size);
   EXPECT_EQ(compress(out.data(), &size, data.data(), data.size()), Z_OK);
   out.resize(size);
   return out;
}

// A compressed field message with the given stream and declared size of
// its field area, padded as a sender pads it.
std::vector<uint8_t> CompressedFrame(uint32_t fieldCount, uint32_t declared, const std::vector<uint8_t> &stream)
{
   // The size is zero here and filled in by SetSize once the padded length is known. The declared
   // size takes bytes 16 to 19 and the stream starts at 20.
   std::vector<uint8_t> v = Header(10, MF_COMPRESSED, 0, fieldCount);
   uint32_t d = htonl(declared);
   v.insert(v.end(), reinterpret_cast<uint8_t *>(&d), reinterpret_cast<uint8_t *>(&d) + 4);
   v.insert(v.end(), stream.begin(), stream.end());
   // Rounds up to the next multiple of 8 with zero bytes: 33 becomes 40, while 40 stays 40. The
   // size word therefore counts the padding too, and the zlib stream has to mark its own end.
   v.resize((v.size() + 7) & ~static_cast<size_t>(7));
   SetSize(v);
   return v;
}
}

TEST(OVCPWire, BinaryMessageSizesAndPadding)
{
   struct Case
   {
      size_t payload;
      uint32_t total;
   };
   // The total is 16 header bytes plus the payload, rounded up to 8: 5 gives 21 and so 24, 8 gives
   // exactly 24 with no padding, 9 gives 25 and so 32.
   for (Case c : { Case{ 0, 16 }, Case{ 1, 24 }, Case{ 5, 24 }, Case{ 8, 24 }, Case{ 9, 32 }, Case{ 16, 32 } })
   {
      std::vector<uint8_t> payload(c.payload);
      // Payload bytes start at 0xA0 and are never zero, so they can't be mistaken for the zero
      // padding checked below.
      for (size_t i = 0; i < c.payload; i++)
         payload[i] = static_cast<uint8_t>(0xA0 + i);
      OVCP_MESSAGE *raw = CreateRawOVCPMessage(365, 42, 0, payload.data(), payload.size());
      // A wrong total has to end the test here, because the padding loop and deserialize below
      // both rely on c.total as the length of the buffer.
      ASSERT_EQ(ntohl(raw->size), c.total) << c.payload;
      EXPECT_EQ(ntohs(raw->code), 365);
      EXPECT_EQ(ntohs(raw->flags), MF_BINARY);
      EXPECT_EQ(ntohl(raw->id), 42u);
      // Payloads of 1, 5 and 8 bytes all make 24-byte messages; only this word tells the receiver
      // where the payload ends and padding begins.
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
   // The three bytes are no zlib stream. Parsing must leave them alone although MF_COMPRESSED is
   // set, because on a stream chunk the flag describes the payload and not the message's own
   // encoding.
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
   // Sixteen bytes is the bare header, which shows that the field set above was left out; the
   // control data travels in the word that otherwise holds the field count.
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
   // The four bytes of the id all differ, so any mistake in byte order shows up in the comparison.
   OVCPMessage msg(29, 0x01020304);
   msg.setField(28, static_cast<uint32_t>(0));
   msg.setEndOfSequence();
   OVCP_MESSAGE *raw = msg.serialize();
   std::vector<uint8_t> bytes = Bytes(raw);
   std::vector<uint8_t> expected = Header(29, MF_END_OF_SEQUENCE, 32, 1);
   expected[8] = 1, expected[9] = 2, expected[10] = 3, expected[11] = 4;
   // A field starts with an 8-byte head: the id in four bytes, the type, then three more bytes.
   // The 32-bit value follows at offset 8 and four zero bytes fill the field to 16, which with the
   // header makes the 32 declared above.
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
   // The 20 value bytes are family, mask bits, two zero bytes and 16 address bytes. An IPv4
   // address uses the first four of the 16 and leaves the rest zero; an empty text gives an
   // address whose value is zero throughout.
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
      // 16 header bytes, 8 of field head and 20 of value make 44, padded to 48. The value
      // therefore lies at 24 to 43, and the size must be right before those offsets are read.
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
   // A linear congruential generator with a fixed seed gives the same noise on every run; unsigned
   // overflow simply wraps. The byte is taken from bits 16 to 23, as the low bits of such a
   // generator repeat after short periods.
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
      // The uncompressed form is the reference for both the size comparison and the content
      // comparison below, whatever the case allows.
      OVCP_MESSAGE *plain = c.msg->serialize(false);
      OVCP_MESSAGE *raw = c.msg->serialize(c.allow);
      EXPECT_EQ((ntohs(raw->flags) & MF_COMPRESSED) != 0, c.compressed) << c.name;
      if (c.compressed)
      {
         EXPECT_LT(ntohl(raw->size), ntohl(plain->size)) << c.name;
      }
      EXPECT_EQ(ntohl(raw->size) % 8, 0u) << c.name;
      // The inflation limit is given explicitly at its widest, so that it can't be the reason a
      // compressed message is refused.
      std::unique_ptr<OVCPMessage> back(OVCPMessage::deserialize(raw, ntohl(raw->size), OVCP_VERSION, UINT32_MAX));
      ASSERT_NE(back, nullptr) << c.name;
      OVCP_MESSAGE *again = back->serialize(false);
      // Both sides are compared uncompressed, so the check covers the fields and doesn't depend on
      // the exact bytes zlib produces.
      EXPECT_EQ(Bytes(again), Bytes(plain)) << c.name;
      MemFree(again);
      MemFree(raw);
      MemFree(plain);
   }
}

// The stream is inflated only up to the limit and the declared size, and
// must yield exactly the declared size.
TEST(OVCPWire, CompressedMessagesInflateToTheirDeclaredSizeWithinTheLimit)
{
   // Code 10, id 0 and a single field match what CompressedFrame writes, which is what lets the
   // round trip be compared with plain byte for byte.
   OVCPMessage msg(10, 0);
   msg.setField(1, std::wstring(3000, L'x').c_str());
   OVCP_MESSAGE *plain = msg.serialize(false);
   // The area is everything after the header, the last field's padding included, and its length is
   // the size an honest frame must declare.
   std::vector<uint8_t> area(plain->payload(), plain->payload() + ntohl(plain->size) - OVCP_HEADER_SIZE);
   uint32_t areaSize = static_cast<uint32_t>(area.size());
   std::vector<uint8_t> stream = Deflated(area);
   // A zlib stream ends in a four-byte Adler-32 checksum, so cutting six bytes removes that and
   // two bytes of the deflated data before it.
   std::vector<uint8_t> cut(stream.begin(), stream.end() - 6);
   // Sixteen mebibytes of zeros in some sixteen kibibytes, declared as one field's worth.
   std::vector<uint8_t> bomb = Deflated(std::vector<uint8_t>(16 << 20, 0));

   struct Case
   {
      const char *name;
      std::vector<uint8_t> wire;
      size_t limit;
      bool valid;
   };
   // The limit is inclusive: areaSize passes and areaSize - 8 does not, while 0 refuses compressed
   // messages altogether. Cases with UINT32_MAX leave the limit out of play, so they have to fail
   // on the stream itself. Declared sizes are moved by 8 to stay multiples of 8.
   const Case cases[] = {
       {"round trip", CompressedFrame(1, areaSize, stream), areaSize, true},
       {"declared beyond the limit", CompressedFrame(1, areaSize, stream), areaSize - 8, false},
       {"compressed messages not accepted", CompressedFrame(1, areaSize, stream), 0, false},
       {"a huge declared size", CompressedFrame(1, 0xFFFFFFF0, stream), 4 << 20, false},
       {"stream shorter than declared", CompressedFrame(1, areaSize + 8, stream), UINT32_MAX, false},
       {"stream longer than declared", CompressedFrame(1, areaSize - 8, stream), UINT32_MAX, false},
       {"truncated stream", CompressedFrame(1, areaSize, cut), UINT32_MAX, false},
       {"stream far longer than declared", CompressedFrame(1, 64, bomb), UINT32_MAX, false},
   };
   for (const Case &c : cases)
   {
      std::unique_ptr<OVCPMessage> parsed = Parse(c.wire, c.limit);
      EXPECT_EQ(parsed != nullptr, c.valid) << c.name;
      if (parsed == nullptr)
         continue;
      OVCP_MESSAGE *again = parsed->serialize(false);
      EXPECT_EQ(Bytes(again), Bytes(plain)) << c.name;
      MemFree(again);
   }
   MemFree(plain);
}

// Every malformed input is refused without reading past its end.
TEST(OVCPWire, MalformedMessagesAreRefused)
{
   // Wraps one value in a message whose count and size word are correct, so a refusal can only
   // come from the field's type or value.
   auto field = [](uint8_t type, std::initializer_list<uint8_t> value) {
      std::vector<uint8_t> v = Header(10, 0, 0, 1);
      Append(v, { 0, 0, 0, 1, type, 0, 0, 0 });
      v.insert(v.end(), value);
      SetSize(v);
      return v;
   };
   // This and the next two are bare 16-byte headers that claim, in turn, a size of 8, a size of
   // 64, and one field with no bytes left to hold it.
   std::vector<uint8_t> shortSize = Header(10, 0, 8, 0);
   std::vector<uint8_t> sizeBeyondData = Header(10, 0, 64, 0);
   std::vector<uint8_t> tooManyFields = Header(10, 0, 16, 1);
   std::vector<uint8_t> hugeFieldCount = field(OVCP_DT_INT32, { 0, 0, 0, 1, 0, 0, 0, 0 });
   // Sets the low two bytes of the count, making it 65535 in a message of 32 bytes that has room
   // for one field.
   hugeFieldCount[15] = 0xFF, hugeFieldCount[14] = 0xFF;
   // 24 bytes leave 8 after the header, one fewer than the payload length of 9.
   std::vector<uint8_t> binaryLengthBeyond = Header(365, MF_BINARY, 24, 9);
   binaryLengthBeyond.resize(24);
   std::vector<uint8_t> badCompressed = Header(10, MF_COMPRESSED, 0, 1);
   // 78 9C is a valid zlib header, but the low three bits of the following FF announce a block of
   // the reserved type 3, so inflating fails at once.
   Append(badCompressed, { 0, 0, 0, 16, 0x78, 0x9C, 0xFF, 0xFF });
   SetSize(badCompressed);
   // Declares a gigabyte from eight bytes of stream.
   std::vector<uint8_t> inflationLie = Header(10, MF_COMPRESSED, 0, 1);
   // The stream is well formed but inflates to nothing. Parse's default limit admits the declared
   // 0x40000000 bytes, so the refusal has to come from the mismatch.
   Append(inflationLie, { 0x40, 0, 0, 0, 0x78, 0x9C, 3, 0, 0, 0, 0, 1 });
   SetSize(inflationLie);

   struct Case
   {
      const char *name;
      std::vector<uint8_t> wire;
   };
   // Lengths must be checked without overflow: 0xFFFFFFFF plus its own four-byte prefix wraps to 3
   // in 32 bits and would seem to fit. The text length of 9 has only four bytes behind it, and a
   // UCS-2 length must be even because its units take two bytes.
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

// The message is 26 bytes long, with the value in the last two and nothing after it. 0xFFFE has to
// be sign-extended to read as -2.
TEST(OVCPWire, LastFieldWithoutPaddingIsAccepted)
{
   std::vector<uint8_t> wire = Header(10, 0, 0, 1);
   Append(wire, { 0, 0, 0, 1, OVCP_DT_INT16, 1, 0, 0, 0xFF, 0xFE });
   SetSize(wire);
   auto msg = Parse(wire);
   ASSERT_NE(msg, nullptr);
   EXPECT_EQ(msg->getFieldAsInt32(1), -2);
}

namespace
{
// What an arriving message becomes when its bytes come step bytes at a
// time; null when it was not decoded so or is malformed.
std::unique_ptr<OVCPMessage> ParseArriving(const std::vector<uint8_t> &wire, size_t step, bool *begun)
{
   // The pointer covers the whole buffer from the start; only the available count passed below
   // tells the decoder how much has arrived.
   auto frame = reinterpret_cast<const OVCP_MESSAGE *>(wire.data());
   OVCPArrivingMessage arriving;
   *begun = arriving.begin(frame);
   if (!*begun)
      return nullptr;
   // Starts with just the header and stops short of the full length, so finish has to decode
   // whatever is left. A 16-byte message never enters the loop, and a step as long as the wire
   // enters it once at most. The step must not be zero.
   for (size_t available = OVCP_HEADER_SIZE; available < wire.size(); available += step)
      arriving.decodeArrived(frame, available);
   return std::unique_ptr<OVCPMessage>(arriving.finish(frame));
}

std::vector<uint8_t> Reserialized(const OVCPMessage &msg)
{
   OVCP_MESSAGE *raw = msg.serialize();
   std::vector<uint8_t> bytes = Bytes(raw);
   MemFree(raw);
   return bytes;
}

// A list of records long enough for the deferred index, every field type
// among them; repeated, one of its ids comes twice, out of order.
std::vector<uint8_t> LongListWire(bool repeated)
{
   OVCPMessage msg(10, 7);
   msg.setField(VID_NUM_ELEMENTS, static_cast<int16_t>(300));
   for (uint32_t i = 0; i < 300; i++)
   {
      uint32_t base = VID_LIST_BASE + i * 10;
      msg.setField(base, i);
      msg.setField(base + 1, static_cast<int16_t>(i));
      // The shift puts the set bits above the low 32, so a value cut to 32 bits would come out as
      // zero.
      msg.setField(base + 2, static_cast<int64_t>(i) << 40);
      msg.setField(base + 3, static_cast<double>(i) / 4);
      msg.setField(base + 4, (i % 2 == 0) ? L"short" : L"a text longer than sixteen bytes");
      uint8_t bytes[20] = {static_cast<uint8_t>(i)};
      // Lengths run through 0, 10 and 20, so empty values occur as well, and 20 is exactly the
      // size of the buffer.
      msg.setField(base + 5, bytes, (i % 3) * 10);
      msg.setField(base + 6, InetAddress(0x0A000000u + i));
   }
   OVCP_MESSAGE *raw = msg.serialize();
   std::vector<uint8_t> wire = Bytes(raw);
   MemFree(raw);
   if (repeated)
   {
      // The header is only scaffolding for Append; the insert below skips it and takes the 16
      // bytes of the field alone.
      std::vector<uint8_t> extra = Header(0, 0, 0, 0);
      // An INT32 field with id 0x10000000 and value 42, placed after ids that are higher.
      Append(extra, {0x10, 0, 0, 0, OVCP_DT_INT32, 0, 0, 0, 0, 0, 0, 42, 0, 0, 0, 0});
      wire.insert(wire.end(), extra.begin() + OVCP_HEADER_SIZE, extra.end());
      // The count must grow with the added field, or the message would hold bytes that no field
      // accounts for. The pointer is taken after the insert, which may have moved the buffer.
      uint32_t count = htonl(ntohl(reinterpret_cast<OVCP_MESSAGE *>(wire.data())->numFields) + 1);
      memcpy(&wire[12], &count, 4);
      SetSize(wire);
   }
   return wire;
}
} // namespace

// Decoded as its bytes arrive, in steps of any size, a message comes out as
// decoding it whole makes it, malformed ones refused alike.
TEST(OVCPWire, MessageDecodedAsItArrivesIsTheWholeDecode)
{
   std::vector<uint8_t> badAddressLate = LongListWire(false);
   // The last field takes 32 bytes: 8 of head, 20 of address and 4 of padding. Its value, which
   // begins with the family, therefore starts 24 bytes from the end. All fields before it are
   // good, so the decoder meets the error only at the very end.
   badAddressLate[badAddressLate.size() - 24] = 5; // the last field's address family
   std::vector<uint8_t> trimmedLastField = Header(10, 0, 0, 1);
   Append(trimmedLastField, {0, 0, 0, 1, OVCP_DT_INT16, 1, 0, 0, 0xFF, 0xFE});
   SetSize(trimmedLastField);
   std::vector<uint8_t> stringBeyondEnd = Header(10, 0, 0, 1);
   Append(stringBeyondEnd, {0, 0, 0, 1, OVCP_DT_UTF8_STRING, 0, 0, 0, 0, 0, 0, 9, 'a', 'b', 'c', 0});
   SetSize(stringBeyondEnd);
   std::vector<uint8_t> unknownType = Header(10, 0, 0, 2);
   // The first field is complete and may be decoded before the second, of type 9, has arrived; the
   // message must still be refused as a whole.
   Append(unknownType, {0, 0, 0, 1, OVCP_DT_INT32, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
   SetSize(unknownType);

   struct Case
   {
      const char *name;
      std::vector<uint8_t> wire;
      bool valid;
   };
   const Case cases[] = {
       {"long list in order", LongListWire(false), true},        {"long list with a repeated id", LongListWire(true), true},
       {"last field without padding", trimmedLastField, true},   {"no fields", Header(10, 0, 16, 0), true},
       {"bad address in the last field", badAddressLate, false}, {"string length beyond message", stringBeyondEnd, false},
       {"unknown type after a good field", unknownType, false},  {"field count without fields", Header(10, 0, 16, 1), false},
   };
   for (const Case &c : cases)
   {
      std::unique_ptr<OVCPMessage> whole = Parse(c.wire);
      // Checks the table against the whole decode first, so the comparisons below have a sound
      // reference and never dereference null.
      ASSERT_EQ(whole != nullptr, c.valid) << c.name;
      // Steps of 1, 5 and 13 break off inside field heads and values, 8 keeps to the field
      // alignment, and the last two bring large pieces.
      for (size_t step : {size_t(1), size_t(5), size_t(8), size_t(13), size_t(4096), c.wire.size()})
      {
         bool begun;
         std::unique_ptr<OVCPMessage> arrived = ParseArriving(c.wire, step, &begun);
         if (!c.valid)
         {
            // Null is right whether begin declined the message or finish refused it, so begun
            // isn't consulted.
            EXPECT_EQ(arrived, nullptr) << c.name << ", step " << step;
            continue;
         }
         ASSERT_NE(arrived, nullptr) << c.name << ", step " << step;
         EXPECT_EQ(Reserialized(*arrived), Reserialized(*whole)) << c.name << ", step " << step;
         // Serialized bytes needn't reveal how lookups are resolved, so the order flag and one
         // lookup are compared as well. With a repeated id, both decoders must settle on the same
         // value.
         EXPECT_EQ(arrived->listsInOrder(), whole->listsInOrder()) << c.name << ", step " << step;
         EXPECT_EQ(arrived->getFieldAsInt32(VID_LIST_BASE), whole->getFieldAsInt32(VID_LIST_BASE)) << c.name;
      }
   }
}

// Control, binary and compressed messages are decoded whole, as before.
TEST(OVCPWire, OnlyPlainFieldMessagesAreDecodedAsTheyArrive)
{
   OVCPMessage fields(10, 1);
   fields.setField(1, std::wstring(200, L'x').c_str());
   OVCP_MESSAGE *compressed = fields.serialize(true);
   // The text of 200 equal letters is there to make compression pay. Without this check a plain
   // field message could slip into the loop, and begin would rightly accept it.
   ASSERT_NE(ntohs(compressed->flags) & MF_COMPRESSED, 0);
   OVCP_MESSAGE *binary = CreateRawOVCPMessage(365, 2, 0, "abc", 3);
   for (const OVCP_MESSAGE *frame : {static_cast<const OVCP_MESSAGE *>(compressed), static_cast<const OVCP_MESSAGE *>(binary)})
   {
      OVCPArrivingMessage arriving;
      EXPECT_FALSE(arriving.begin(frame));
      EXPECT_FALSE(arriving.isActive());
   }
   MemFree(compressed);
   MemFree(binary);
}
