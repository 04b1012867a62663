// Message fields: integers, texts by protocol version, buffers, binary, address and array values
// read back, absent fields, replacement in place, element lists, and long received messages
// that read alike before and after their index.
#include <gtest/gtest.h>
#include "ovcp.h"
#include "ovcp-fields.h"
#include "ovinetaddr.h"
#include "ovmacaddr.h"
#include "ovstring.h"
#include "ovuuid.h"

#include <arpa/inet.h>
#include <cmath>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace
{
// Serializes and parses back, as a peer would see the message.
std::unique_ptr<OVCPMessage> RoundTrip(const OVCPMessage &msg, bool compress = false)
{
   OVCP_MESSAGE *raw = msg.serialize(compress);
   EXPECT_NE(raw, nullptr);
   // The version is passed on because it decides how texts are encoded on the wire.
   std::unique_ptr<OVCPMessage> back(OVCPMessage::deserialize(raw, ntohl(raw->size), msg.getProtocolVersion(), UINT32_MAX));
   // Freed before anything is read from the result, so the tests also show that the parsed message
   // does not depend on the wire buffer.
   MemFree(raw);
   EXPECT_NE(back, nullptr);
   return back;
}

std::wstring TextOf(const OVCPMessage &msg, uint32_t id)
{
   wchar_t *s = msg.getFieldAsString(id);
   // The marker keeps an absent field apart from an empty text, which would both look empty
   // otherwise.
   std::wstring result = (s != nullptr) ? s : L"<null>";
   MemFree(s);
   return result;
}
}

TEST(OVCPMessage, IntegerFieldsRoundTripWithConversions)
{
   struct Case
   {
      const char *name;
      // A function pointer rather than a value, so that each case picks its own setField overload;
      // the overload decides the wire type and the signedness.
      void (*set)(OVCPMessage &);
      int type;
      int64_t asInt64;
      int32_t asInt32;
      int16_t asInt16;
      double asDouble;
   };
   // An int16 of -2 and a uint16 of 0xFFFE share type and bits, yet widen to -2 and 65534, so
   // signedness has to survive the trip. Narrowing keeps the low bits: -70000 read as int16 is
   // -70000 + 65536 = -4464. A double beyond the int64 range is clamped to INT64_MAX, whose low 32
   // bits are all ones and read as -1, and NaN becomes 0.
   static const Case cases[] = {
      { "int16 negative", [](OVCPMessage &m) { m.setField(1, static_cast<int16_t>(-2)); }, OVCP_DT_INT16, -2, -2, -2, -2.0 },
      { "uint16 high", [](OVCPMessage &m) { m.setField(1, static_cast<uint16_t>(0xFFFE)); }, OVCP_DT_INT16, 0xFFFE, 0xFFFE, -2, 65534.0 },
      { "int32 negative", [](OVCPMessage &m) { m.setField(1, static_cast<int32_t>(-70000)); }, OVCP_DT_INT32, -70000, -70000, static_cast<int16_t>(-70000), -70000.0 },
      { "uint32 high", [](OVCPMessage &m) { m.setField(1, static_cast<uint32_t>(0xFFFFFFF0)); }, OVCP_DT_INT32, 0xFFFFFFF0LL, -16, -16, 4294967280.0 },
      { "int64", [](OVCPMessage &m) { m.setField(1, static_cast<int64_t>(-5000000000LL)); }, OVCP_DT_INT64, -5000000000LL, static_cast<int32_t>(-5000000000LL), static_cast<int16_t>(-5000000000LL), -5e9 },
      { "uint64 top bit", [](OVCPMessage &m) { m.setField(1, static_cast<uint64_t>(0x8000000000000000ULL)); }, OVCP_DT_INT64, INT64_MIN, 0, 0, 9223372036854775808.0 },
      { "double", [](OVCPMessage &m) { m.setField(1, 3.75); }, OVCP_DT_FLOAT, 3, 3, 3, 3.75 },
      { "double out of range", [](OVCPMessage &m) { m.setField(1, 1e300); }, OVCP_DT_FLOAT, INT64_MAX, -1, -1, 1e300 },
      { "double nan", [](OVCPMessage &m) { m.setField(1, NAN); }, OVCP_DT_FLOAT, 0, 0, 0, NAN },
      { "boolean", [](OVCPMessage &m) { m.setField(1, true); }, OVCP_DT_INT16, 1, 1, 1, 1.0 },
      { "time", [](OVCPMessage &m) { m.setFieldFromTime(1, static_cast<time_t>(1700000000)); }, OVCP_DT_INT64, 1700000000, 1700000000, static_cast<int16_t>(1700000000), 1.7e9 },
   };
   for (const Case &c : cases)
   {
      OVCPMessage msg(10, 1);
      c.set(msg);
      auto back = RoundTrip(msg);
      ASSERT_NE(back, nullptr) << c.name;
      EXPECT_EQ(back->getFieldType(1), c.type) << c.name;
      EXPECT_EQ(back->getFieldAsInt64(1), c.asInt64) << c.name;
      EXPECT_EQ(back->getFieldAsInt32(1), c.asInt32) << c.name;
      EXPECT_EQ(back->getFieldAsInt16(1), c.asInt16) << c.name;
      // NaN is unequal even to itself, so it needs a check of its own.
      if (std::isnan(c.asDouble))
         EXPECT_TRUE(std::isnan(back->getFieldAsDouble(1))) << c.name;
      else
         EXPECT_DOUBLE_EQ(back->getFieldAsDouble(1), c.asDouble) << c.name;
      EXPECT_EQ(back->getFieldAsBoolean(1), c.asInt64 != 0) << c.name;
   }
}

TEST(OVCPMessage, StringFieldsFollowProtocolVersion)
{
   // Covers characters of two, three and four UTF-8 bytes. The last lies beyond U+FFFF and takes
   // two units in UTF-16, so an encoding that handles single units would damage it.
   const wchar_t *text = L"Zürich \u20AC \U0001F600";
   struct Case
   {
      int version;
      int expectedType;
   };
   for (Case c : { Case{ 4, OVCP_DT_STRING }, Case{ 5, OVCP_DT_UTF8_STRING } })
   {
      OVCPMessage msg(10, 1, c.version);
      msg.setField(1, text);
      msg.setFieldFromUtf8String(2, "Zürich \xE2\x82\xAC");
      // Asks for the UTF-8 type by name, yet with version 4 the field is expected as
      // OVCP_DT_STRING: the message's version decides, not the caller.
      msg.set(3, OVCP_DT_UTF8_STRING, L"generic", false, 0, false);
      auto back = RoundTrip(msg);
      ASSERT_NE(back, nullptr);
      for (uint32_t id = 1; id <= 3; id++)
         EXPECT_EQ(back->getFieldType(id), c.expectedType) << "version " << c.version << " field " << id;
      EXPECT_EQ(TextOf(*back, 1), text);
      EXPECT_EQ(TextOf(*back, 2), L"Zürich \u20AC");
      EXPECT_EQ(TextOf(*back, 3), L"generic");
      // The UTF-8 getter gives the same bytes for both versions, whichever encoding the field had
      // on the wire.
      char *utf8 = back->getFieldAsUtf8String(1);
      EXPECT_STREQ(utf8, "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80");
      MemFree(utf8);
   }
}

TEST(OVCPMessage, StringBuffersTruncateSafely)
{
   OVCPMessage msg(10, 1);
   msg.setField(1, L"abcdef");
   msg.setFieldFromUtf8String(2, "a\xE2\x82\xAC"); // "a€": 4 bytes
   wchar_t wbuf[4];
   // Four elements leave room for three characters and the terminator.
   EXPECT_STREQ(msg.getFieldAsString(1, wbuf, countof(wbuf)), L"abc");
   char buf[4];
   // Three bytes of room would split the euro sign; it is dropped whole.
   EXPECT_STREQ(msg.getFieldAsUtf8String(2, buf, sizeof(buf)), "a");
   // For an absent field the overload with a buffer gives an empty string, while the allocating
   // one returns null.
   EXPECT_STREQ(msg.getFieldAsString(99, wbuf, countof(wbuf)), L"");
   EXPECT_EQ(msg.getFieldAsString(99), nullptr);
   // A null text is stored as an empty one, so the field exists afterwards; TextOf would otherwise
   // return its marker.
   msg.setField(3, static_cast<const wchar_t *>(nullptr));
   EXPECT_EQ(TextOf(msg, 3), L"");
}

TEST(OVCPMessage, BinaryAddressAndArrayFieldsRoundTrip)
{
   OVCPMessage msg(10, 1);
   const uint8_t blob[] = { 0, 1, 2, 0xFF, 0x80 };
   msg.setField(1, blob, sizeof(blob));
   // A null pointer with length 0 is accepted and creates a present but empty field, unlike a
   // field that was never set.
   msg.setField(2, static_cast<const uint8_t *>(nullptr), 0);
   InetAddress v4 = InetAddress::parse(L"192.168.1.0");
   v4.setMaskBits(24);
   InetAddress v6 = InetAddress::parse(L"2001:db8::1");
   v6.setMaskBits(64);
   msg.setField(3, v4);
   msg.setField(4, v6);
   MacAddress mac = MacAddress::parse(L"00:1A:2B:3C:4D:5E");
   msg.setField(5, mac);
   const uint8_t guidBytes[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
   uuid guid(guidBytes);
   msg.setField(6, guid);
   const uint32_t values[] = { 1, 0xFFFFFFFF, 0x12345678 };
   msg.setFieldFromInt32Array(7, countof(values), values);
   msg.setField(8, static_cast<uint32_t>(0x0A000001)); // 10.0.0.1 as an int32 field
   msg.setField(9, InetAddress());
   const uint8_t eui64[] = { 0x02, 0x11, 0x22, 0xFF, 0xFE, 0x33, 0x44, 0x55 };
   msg.setField(10, MacAddress(eui64, sizeof(eui64)));

   auto back = RoundTrip(msg);
   ASSERT_NE(back, nullptr);
   uint8_t buffer[16];
   EXPECT_EQ(back->getFieldAsBinary(1, buffer, sizeof(buffer)), sizeof(blob));
   EXPECT_EQ(memcmp(buffer, blob, sizeof(blob)), 0);
   // A buffer smaller than the field gets as many bytes as fit, and the return value is that
   // number, here 2 of 5.
   EXPECT_EQ(back->getFieldAsBinary(1, buffer, 2), 2u);
   // Starts at 99 so that the 0 expected below must have been written by the call.
   size_t size = 99;
   EXPECT_NE(back->getBinaryFieldPtr(2, &size), nullptr) << "an empty binary field is present";
   EXPECT_EQ(size, 0u);

   InetAddress a = back->getFieldAsInetAddress(3);
   EXPECT_EQ(a.getFamily(), AF_INET);
   EXPECT_EQ(a.getMaskBits(), 24);
   // The address is in host byte order: 192, 168, 1 and 0 are 0xC0, 0xA8, 0x01 and 0x00 from the
   // top byte down.
   EXPECT_EQ(a.getAddressV4(), 0xC0A80100u);
   a = back->getFieldAsInetAddress(4);
   EXPECT_EQ(a.getFamily(), AF_INET6);
   EXPECT_EQ(a.getMaskBits(), 64);
   EXPECT_EQ(a, v6);
   // An integer field is read as an IPv4 address. It carries no mask, so the result gets the full
   // 32 bits.
   a = back->getFieldAsInetAddress(8);
   EXPECT_EQ(a.getFamily(), AF_INET);
   EXPECT_EQ(a.getMaskBits(), 32);
   EXPECT_EQ(a.toString(), String(L"10.0.0.1"));
   EXPECT_FALSE(back->getFieldAsInetAddress(9).isValid());
   EXPECT_FALSE(back->getFieldAsInetAddress(99).isValid());
   EXPECT_FALSE(back->getFieldAsInetAddress(1).isValid()) << "a binary field is no address";

   EXPECT_EQ(back->getFieldAsMacAddress(5), mac);
   EXPECT_EQ(back->getFieldAsMacAddress(10), MacAddress(eui64, sizeof(eui64)));
   EXPECT_EQ(back->getFieldAsMacAddress(2), MacAddress::NONE) << "an empty field is no MAC address";
   EXPECT_EQ(back->getFieldAsMacAddress(6), MacAddress::NONE) << "16 bytes exceed any MAC address";
   EXPECT_EQ(back->getFieldAsGUID(6), guid);
   EXPECT_TRUE(back->getFieldAsGUID(5).isNull()) << "a 6-byte field is no GUID";

   uint32_t out[8];
   EXPECT_EQ(back->getFieldAsInt32Array(7, countof(out), out), 3u);
   EXPECT_EQ(out[1], 0xFFFFFFFFu);
   EXPECT_EQ(out[2], 0x12345678u);
   // The count returned is that of the elements written, not of the elements in the field.
   EXPECT_EQ(back->getFieldAsInt32Array(7, 2, out), 2u);
}

TEST(OVCPMessage, AbsentAndMismatchedFieldsReadAsEmpty)
{
   OVCPMessage msg(10, 1);
   msg.setField(1, L"12");
   msg.setField(2, static_cast<int32_t>(7));
   EXPECT_FALSE(msg.isFieldExist(3));
   EXPECT_EQ(msg.find(3), nullptr);
   EXPECT_EQ(msg.getFieldType(3), -1);
   // Absent fields and fields of the wrong type both read as 0, so a caller that must tell them
   // from a stored 0 has to ask isFieldExist or getFieldType.
   EXPECT_EQ(msg.getFieldAsInt32(3), 0);
   EXPECT_EQ(msg.getFieldAsInt32(1), 0) << "a string is not a number";
   EXPECT_EQ(msg.getFieldAsString(2), nullptr) << "a number is not a string";
   uint8_t b[4];
   EXPECT_EQ(msg.getFieldAsBinary(2, b, sizeof(b)), 0u);
   EXPECT_FALSE(msg.getFieldAsInetAddress(1).isValid());
}

TEST(OVCPMessage, SettingAFieldAgainReplacesItInPlace)
{
   OVCPMessage msg(10, 1);
   msg.setField(1, static_cast<int32_t>(1));
   msg.setField(2, L"two");
   // The new value has another type than the old one, so type and storage are replaced along with
   // the value, while the field count stays at 2.
   msg.setField(1, L"one");
   EXPECT_EQ(msg.getFieldCount(), 2u);
   EXPECT_EQ(msg.getFieldType(1), OVCP_DT_UTF8_STRING);
   EXPECT_EQ(TextOf(msg, 1), L"one");
   msg.deleteAllFields();
   EXPECT_EQ(msg.getFieldCount(), 0u);
   EXPECT_FALSE(msg.isFieldExist(2));
}

// Records travel as consecutive ids from a base, a fixed stride per record
// and the count in its own field; large lists also exercise the field index.
TEST(OVCPMessage, ElementListsRoundTrip)
{
   struct Case
   {
      uint32_t base;
      uint32_t stride;
      uint32_t count;
   };
   // The first list brings about 2000 fields, the second has no texts, and the last is empty, so
   // that its count of 0 has to survive as well.
   for (Case c : { Case{ 0x10000000, 10, 1000 }, Case{ 0x10000000, 1, 40 }, Case{ 0x50000000, 4, 3 }, Case{ 0x70000000, 2, 0 } })
   {
      OVCPMessage msg(0x1007, 0);
      msg.setField(361, c.count);
      for (uint32_t i = 0; i < c.count; i++)
      {
         uint32_t id = c.base + i * c.stride;
         msg.setField(id, static_cast<uint32_t>(i));
         if (c.stride > 1)
            msg.setField(id + 1, String::format(L"item %u", i).cstr());
      }
      // With stride 1 this is element 3 itself. With strides 10 and 4 the id lies unused between
      // two records, and in the empty list it is the only field beside the count.
      msg.setField(c.base + 3, static_cast<uint32_t>(0xABCD)); // overwrite an element id after the index exists
      auto back = RoundTrip(msg, true);
      ASSERT_NE(back, nullptr);
      ASSERT_EQ(back->getFieldAsUInt32(361), c.count);
      for (uint32_t i = 0; i < c.count; i++)
      {
         uint32_t id = c.base + i * c.stride;
         if (id == c.base + 3)
            continue;
         ASSERT_EQ(back->getFieldAsUInt32(id), i) << "base " << c.base << " element " << i;
         // With stride 2 the text of element 1 would sit at base + 3, which was overwritten above;
         // the condition leaves it out.
         if (c.stride > 1 && id + 1 != c.base + 3)
         {
            ASSERT_EQ(TextOf(*back, id + 1), std::wstring(String::format(L"item %u", i).cstr()));
         }
      }
      EXPECT_EQ(back->getFieldAsUInt32(c.base + 3), 0xABCDu);
   }
}

// Short values are kept inside the field and long ones on the heap; a value
// that moves between the two on a rewrite, a copy or a round trip must keep
// every byte.
TEST(OVCPMessage, FieldValuesKeepTheirBytesAcrossLengths)
{
   // 15, 16 and 17 lie on both sides of a 16-byte boundary. The last step from 300 down to 24
   // makes a long value shrink to another long one.
   const size_t lengths[] = {0, 1, 15, 16, 17, 300, 24};
   // Neighbouring bytes differ by 7, modulo 256, so a shifted or partly copied value shows up:
   // seed 2 gives 2, 9, 16 and so on.
   auto bytesOf = [](size_t length, uint8_t seed)
   {
      std::vector<uint8_t> bytes(length);
      for (size_t i = 0; i < length; i++)
         bytes[i] = static_cast<uint8_t>(seed + i * 7);
      return bytes;
   };
   for (bool indexed : {false, true})
   {
      OVCPMessage msg(10, 1);
      // Adds 50 fields in the indexed pass only, making the message long enough for an index; the
      // checks below are the same in both passes.
      for (uint32_t id = 100; indexed && id < 150; id++)
         msg.setField(id, id);
      for (size_t i = 0; i < countof(lengths); i++)
      {
         std::vector<uint8_t> bytes = bytesOf(lengths[i], static_cast<uint8_t>(i));
         msg.setField(1, bytes.data(), bytes.size()); // rewritten with every length in turn
         std::wstring text(lengths[i], static_cast<wchar_t>(L'a' + i));
         msg.setField(static_cast<uint32_t>(2 + i), text.c_str());

         OVCPMessage copy(msg);
         std::unique_ptr<OVCPMessage> back = RoundTrip(msg);
         // The copy and the parsed message have to hold the values on their own. The original's
         // field 1 is rewritten in the next round.
         for (const OVCPMessage *m : {&copy, back.get()})
         {
            size_t size;
            const uint8_t *data = m->getBinaryFieldPtr(1, &size);
            ASSERT_EQ(std::vector<uint8_t>(data, data + size), bytes) << "length " << lengths[i] << (indexed ? " indexed" : "");
            // Texts from earlier rounds are read again, because rewriting field 1 and adding
            // fields must not disturb them.
            for (size_t j = 0; j <= i; j++)
               ASSERT_EQ(TextOf(*m, static_cast<uint32_t>(2 + j)), std::wstring(lengths[j], static_cast<wchar_t>(L'a' + j)));
            wchar_t buffer[24];
            EXPECT_EQ(std::wstring(m->getFieldAsString(static_cast<uint32_t>(2 + i), buffer, countof(buffer))),
                      text.substr(0, countof(buffer) - 1));
         }
      }
   }
}

// A peer may send an id twice; as with setting it twice, the field counts
// once and takes the last value, also in a message long enough to be indexed.
namespace
{
// Fields 1000 + i holding i, of which the last repeats the id of the fifth.
OVCP_MESSAGE *WireWithRepeatedId(uint32_t count)
{
   OVCPMessage msg(10, 1);
   for (uint32_t i = 0; i < count; i++)
      msg.setField(1000 + i, i);
   // Left uncompressed, since the patch below relies on fixed offsets in the payload.
   OVCP_MESSAGE *raw = msg.serialize(false);
   // Every INT32 field takes 16 bytes.
   uint32_t repeated = htonl(1004);
   // A field starts with its id in network byte order. For 8 fields the last one is at offset 7 *
   // 16 = 112: its id 1007 becomes 1004 while its value stays 7, so 1004 occurs with 4 and then
   // with 7. The caller frees the result.
   memcpy(raw->payload() + (count - 1) * 16, &repeated, 4);
   return raw;
}
} // namespace

TEST(OVCPMessage, RepeatedIdOnTheWireKeepsTheLastValue)
{
   for (uint32_t count : {8u, 200u})
   {
      OVCP_MESSAGE *raw = WireWithRepeatedId(count);
      std::unique_ptr<OVCPMessage> back(OVCPMessage::deserialize(raw, ntohl(raw->size)));
      MemFree(raw);
      ASSERT_NE(back, nullptr);
      // For 8 fields on the wire 7 remain: 1004 counts once, with the value 7, and id 1007 no
      // longer exists.
      EXPECT_EQ(back->getFieldCount(), count - 1);
      EXPECT_EQ(back->getFieldAsUInt32(1004), count - 1);
      EXPECT_FALSE(back->isFieldExist(1000 + count - 1));
      for (uint32_t i = 0; i < count - 1; i++)
      {
         if (i != 4)
         {
            ASSERT_EQ(back->getFieldAsUInt32(1000 + i), i);
         }
      }
   }
}

// A long received message is indexed only at its second lookup: the lookup
// that scans before, the in-order fields, a copy and a message written again
// after a change all read a repeated id's last value and count it once.
TEST(OVCPMessage, ALongReceivedMessageReadsTheSameBeforeAndAfterItsIndex)
{
   const uint32_t count = 200;
   OVCP_MESSAGE *raw = WireWithRepeatedId(count);
   // Each part below parses a message of its own, since lookups change whether a message is
   // indexed. The wire buffer is therefore kept until the end of the test.
   auto received = [raw] { return std::unique_ptr<OVCPMessage>(OVCPMessage::deserialize(raw, ntohl(raw->size))); };

   std::unique_ptr<OVCPMessage> scanned = received();
   ASSERT_NE(scanned, nullptr);
   uint32_t inOrder = 0;
   // Walks the fields before any lookup was made. The loop keeps the last match, so it would also
   // show an outdated copy standing behind the right one.
   for (const OVCPField &f : scanned->fields())
      if (f.id == 1004)
         inOrder = static_cast<uint32_t>(f.value.i32);
   EXPECT_EQ(inOrder, count - 1);
   // Four lookups cover the scan, the building of the index and the reads through it.
   for (int lookup = 0; lookup < 4; lookup++)
      EXPECT_EQ(scanned->getFieldAsUInt32(1004), count - 1) << "lookup " << lookup;
   EXPECT_EQ(scanned->getFieldAsUInt32(1003), 3u);
   EXPECT_FALSE(scanned->isFieldExist(1000 + count - 1));

   std::unique_ptr<OVCPMessage> copied = received();
   // Copied before any lookup, so the copy has to cope with the repeated id by itself.
   OVCPMessage copy(*copied);
   EXPECT_EQ(copy.getFieldCount(), count - 1);
   EXPECT_EQ(copy.getFieldAsUInt32(1004), count - 1);

   std::unique_ptr<OVCPMessage> moved = received();
   OVCPMessage taken(std::move(*moved));
   EXPECT_EQ(taken.getFieldCount(), count - 1);
   EXPECT_EQ(taken.getFieldAsUInt32(1004), count - 1);
   EXPECT_EQ(moved->getFieldCount(), 0u) << "the moved-from message is left empty";
   EXPECT_FALSE(moved->isFieldExist(1004));
   OVCPMessage assigned;
   assigned = std::move(taken);
   // 1198 is the highest id left, because the field that was 1199 now repeats 1004.
   EXPECT_EQ(assigned.getFieldAsUInt32(1198), 198u);

   std::unique_ptr<OVCPMessage> changed = received();
   // Changing a repeated field must affect the value that counts. If an old copy survived behind
   // it, the peer would read 199 instead of 7 after the round trip.
   changed->setField(static_cast<uint32_t>(1004), static_cast<uint32_t>(7));
   std::unique_ptr<OVCPMessage> back = RoundTrip(*changed);
   ASSERT_NE(back, nullptr);
   EXPECT_EQ(back->getFieldCount(), count - 1);
   EXPECT_EQ(back->getFieldAsUInt32(1004), 7u);
   EXPECT_EQ(back->getFieldAsUInt32(1198), 198u);
   MemFree(raw);
}

// A long received message's own fields (below the list ids) are read
// without a scan before its index: a repeated one as its last copy, an
// absent one as absent, and the same after the index.
TEST(OVCPMessage, ALongReceivedMessageReadsItsOwnFieldsBesideItsListAlike)
{
   const uint32_t listFields = 100;
   OVCPMessage msg(10, 1);
   msg.setField(static_cast<uint32_t>(5), static_cast<uint32_t>(5));
   msg.setField(static_cast<uint32_t>(6), static_cast<uint32_t>(6));
   for (uint32_t i = 0; i < listFields; i++)
      msg.setField(VID_LIST_BASE + i, i);
   // Set after the list, so that one of the message's own fields stands behind the list ids and
   // not only in front of them.
   msg.setField(static_cast<uint32_t>(9), static_cast<uint32_t>(9));
   OVCP_MESSAGE *raw = msg.serialize(false);
   // The last INT32 field (16 bytes each) repeats field 6.
   uint32_t repeated = htonl(6);
   // Fields 5 and 6 and the 100 list fields come first, so the last field is at 102 * 16 = 1632.
   // It held id 9 with value 9 and now gives field 6 the value 9, leaving no field 9.
   memcpy(raw->payload() + (listFields + 2) * 16, &repeated, 4);
   std::unique_ptr<OVCPMessage> received(OVCPMessage::deserialize(raw, ntohl(raw->size)));
   MemFree(raw);
   ASSERT_NE(received, nullptr);

   // The first pass begins before the index exists and the second runs after it was built; both
   // have to agree.
   for (int pass = 0; pass < 2; pass++)
   {
      EXPECT_EQ(received->getFieldAsUInt32(6), 9u) << "pass " << pass;
      EXPECT_EQ(received->getFieldAsUInt32(5), 5u) << "pass " << pass;
      EXPECT_FALSE(received->isFieldExist(9)) << "pass " << pass;
      EXPECT_FALSE(received->isFieldExist(7)) << "pass " << pass;
      EXPECT_EQ(received->getFieldAsUInt32(VID_LIST_BASE + 3), 3u) << "pass " << pass;
      EXPECT_EQ(received->getFieldAsUInt32(VID_LIST_BASE + 50), 50u) << "pass " << pass;
   }
   EXPECT_EQ(received->getFieldCount(), listFields + 2);
   // The repeated field 6 does not count against the order, as only the list ids matter here.
   EXPECT_TRUE(received->listsInOrder());
   // Writes the value the field already has: any change ends the guarantee, even one that leaves
   // the content alike.
   received->setField(VID_LIST_BASE + 1, static_cast<uint32_t>(1));
   EXPECT_FALSE(received->listsInOrder()) << "a changed message";

   // The patches went into the wire buffers and not into msg, so this serialization starts out
   // intact again.
   OVCP_MESSAGE *unordered = msg.serialize(false);
   uint32_t listRepeated = htonl(VID_LIST_BASE + 7);
   // Now the last field repeats a list id, coming after the list's highest one. The list is no
   // longer in order, and element 7 must read as the later value 9.
   memcpy(unordered->payload() + (listFields + 2) * 16, &listRepeated, 4);
   std::unique_ptr<OVCPMessage> repeatedInList(OVCPMessage::deserialize(unordered, ntohl(unordered->size)));
   MemFree(unordered);
   ASSERT_NE(repeatedInList, nullptr);
   EXPECT_FALSE(repeatedInList->listsInOrder());
   EXPECT_EQ(repeatedInList->getFieldAsUInt32(VID_LIST_BASE + 7), 9u);
}
