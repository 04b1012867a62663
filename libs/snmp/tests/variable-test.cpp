// Variables and BER: every type round-trips, text that does not fit its type is refused, binary
// shows as hex, floats in an Opaque, and lengths and encodings the reader must refuse.
#include <gtest/gtest.h>
#include <ovsnmp.h>

namespace
{

// Encodes the variable, reads it back as one BER element and decodes that. atEnd() makes sure the
// element's length covers all that was written, with nothing left behind it.
SNMP_Variable RoundTrip(const SNMP_Variable &in)
{
   SNMP_BerWriter writer;
   in.encode(writer);
   SNMP_BerReader reader(writer.data(), writer.size());
   SNMP_BerElement element;
   EXPECT_TRUE(reader.next(&element));
   EXPECT_TRUE(reader.atEnd());
   SNMP_Variable out;
   EXPECT_TRUE(out.decode(element));
   return out;
}

struct TextCase
{
   // A text, the content octets it must encode to (without tag and length), and the value expected
   // as a signed 64-bit number, which is 0 for types that are not numbers.
   uint32_t type;
   const wchar_t *text;
   std::vector<BYTE> content;
   int64_t number;
};

} // namespace

TEST(SnmpVariableTest, EveryTypeRoundTripsThroughBer)
{
   // Integers take the fewest octets that keep the sign, so 128 needs a leading 0x00 where 127
   // does not. The largest Counter64 reads as -1 when taken as signed. The first two arcs of an
   // object ID share one number: .2.999 is 2 * 40 + 999 = 1079, which is 8 * 128 + 55 and so 0x88
   // 0x37.
   const TextCase cases[] = {
      {ASN_INTEGER, L"0", {0x00}, 0},
      {ASN_INTEGER, L"127", {0x7F}, 127},
      {ASN_INTEGER, L"128", {0x00, 0x80}, 128},
      {ASN_INTEGER, L"-1", {0xFF}, -1},
      {ASN_INTEGER, L"-129", {0xFF, 0x7F}, -129},
      {ASN_INTEGER, L"-2147483648", {0x80, 0x00, 0x00, 0x00}, INT32_MIN},
      {ASN_INTEGER, L"2147483647", {0x7F, 0xFF, 0xFF, 0xFF}, INT32_MAX},
      {ASN_COUNTER32, L"4294967295", {0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 4294967295LL},
      {ASN_GAUGE32, L"255", {0x00, 0xFF}, 255},
      {ASN_TIMETICKS, L"100", {0x64}, 100},
      {ASN_UINTEGER32, L"0", {0x00}, 0},
      {ASN_COUNTER64, L"18446744073709551615", {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {ASN_COUNTER64, L"4294967296", {0x01, 0x00, 0x00, 0x00, 0x00}, 4294967296LL},
      {ASN_IP_ADDR, L"10.0.0.255", {10, 0, 0, 255}, 0x0A0000FF},
      {ASN_OCTET_STRING, L"", {}, 0},
      {ASN_OCTET_STRING, L"sys\u00e9", {'s', 'y', 's', 0xC3, 0xA9}, 0},
      {ASN_OBJECT_ID, L".1.3.6.1.4.1.4294967295", {0x2B, 6, 1, 4, 1, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 0},
      {ASN_OBJECT_ID, L".2.999.3", {0x88, 0x37, 3}, 0},
      {ASN_NULL, L"", {}, 0},
      {ASN_END_OF_MIBVIEW, L"", {}, 0},
   };
   for (const TextCase &c : cases)
   {
      SNMP_Variable v(L".1.3.6.1.2.1.1.1.0");
      ASSERT_TRUE(v.setValueFromString(c.type, c.text)) << c.text;
      std::vector<BYTE> content(v.getValue(), v.getValue() + v.getValueLength());
      EXPECT_EQ(c.content, content) << c.text;
      SNMP_Variable back = RoundTrip(v);
      EXPECT_EQ(c.type, back.getType());
      EXPECT_TRUE(back.getName() == v.getName());
      EXPECT_EQ(c.number, back.getValueAsInt64()) << c.text;
      // These two types carry no value, so there is no text to compare.
      if (c.type != ASN_NULL && c.type != ASN_END_OF_MIBVIEW)
      {
         EXPECT_STREQ(c.text, back.getValueAsString().cstr());
      }
   }
}

TEST(SnmpVariableTest, RefusesTextThatDoesNotFitTheType)
{
   struct
   {
      uint32_t type;
      const wchar_t *text;
   } cases[] = {{ASN_INTEGER, L"2147483648"}, {ASN_INTEGER, L"12x"},         {ASN_COUNTER32, L"-1"},
                {ASN_COUNTER32, L"4294967296"}, {ASN_IP_ADDR, L"10.0.0.256"}, {ASN_OBJECT_ID, L"1..2"},
                {ASN_INTEGER, L""},             {0x99, L"1"}};
   for (const auto &c : cases)
   {
      // Starts as ASN_NULL, so that the type shows whether a refused text has changed the
      // variable. The cases lie just past a limit (2147483648, 4294967296, 256 in an address), are
      // malformed, or have an unknown type.
      SNMP_Variable v(L".1.3", ASN_NULL);
      EXPECT_FALSE(v.setValueFromString(c.type, c.text)) << c.text;
      EXPECT_EQ(static_cast<uint32_t>(ASN_NULL), v.getType());
   }
}

TEST(SnmpVariableTest, PrintableStringTurnsBinaryIntoHex)
{
   SNMP_Variable v(L".1.3");
   const BYTE mac[] = {0x00, 0x1A, 0x2B, 0xFF, 0x04, 0x05};
   v.setValueFromByteArray(ASN_OCTET_STRING, mac, sizeof(mac));
   bool hex = false;
   EXPECT_STREQ(L"00 1A 2B FF 04 05", v.getValueAsPrintableString(&hex).cstr());
   EXPECT_TRUE(hex);
   wchar_t buffer[32];
   EXPECT_STREQ(L"00:1A:2B:FF:04:05", v.getValueAsMACAddr(buffer));

   // A single zero octet at the end is dropped as a terminator and does not turn the text into
   // hex.
   const BYTE text[] = {'e', 't', 'h', '0', 0};
   v.setValueFromByteArray(ASN_OCTET_STRING, text, sizeof(text));
   EXPECT_STREQ(L"eth0", v.getValueAsPrintableString(&hex).cstr());
   EXPECT_FALSE(hex);

   // 0xFF can never occur in UTF-8, so the whole value is shown as hex, the readable 'a' included
   // (61).
   const BYTE notUtf8[] = {'a', 0xFF, 0xFE};
   v.setValueFromByteArray(ASN_OCTET_STRING, notUtf8, sizeof(notUtf8));
   EXPECT_STREQ(L"61 FF FE", v.getValueAsPrintableString(&hex).cstr());
   const BYTE utf8[] = {'c', 'a', 'f', 0xC3, 0xA9};
   v.setValueFromByteArray(ASN_OCTET_STRING, utf8, sizeof(utf8));
   EXPECT_STREQ(L"caf\u00e9", v.getValueAsPrintableString(&hex).cstr());
   EXPECT_FALSE(v.getValueAsPrintableString(&hex, false).isEmpty());

   std::vector<BYTE> big(300, 0x01);
   v.setValueFromByteArray(ASN_OCTET_STRING, big.data(), big.size());
   wchar_t small[8];
   // Hex is cut after a whole octet: "01 01" takes five characters, and a third octet would need
   // eight plus the terminator, one more than the buffer has.
   EXPECT_STREQ(L"01 01", v.getValueAsPrintableString(small, countof(small), &hex));
   BYTE raw[4];
   // The raw copy is cut as well, and the result is the number of octets copied, not the 300 that
   // the value has.
   EXPECT_EQ(4u, v.getRawValue(raw, sizeof(raw)));
}

TEST(SnmpVariableTest, MovesHandOverNameAndValue)
{
   // std::vector moves its elements when it grows only if that cannot throw; otherwise it copies
   // every name and value.
   static_assert(std::is_nothrow_move_constructible_v<SNMP_Variable> && std::is_nothrow_move_assignable_v<SNMP_Variable>,
                 "containers of variables must grow by moving");
   // Inline and heap-held values, under short and long names.
   const std::string values[] = {"eth0", std::string(300, 'x')};
   const wchar_t *names[] = {L".1.3.6.1.2.1.2.2.1.2.1", L".1.3.6.1.4.1.8072.1.3.2.4.1.2.4.114.111.119.115.4999"};
   for (const std::string &value : values)
      for (const wchar_t *name : names)
      {
         SNMP_Variable source(name);
         source.setValueFromByteArray(ASN_OCTET_STRING, reinterpret_cast<const BYTE *>(value.data()), value.size());
         // Copied before the move, since the source no longer has its name or value to compare
         // with afterwards.
         const SNMP_Variable expected(source);
         SNMP_Variable moved(std::move(source));
         EXPECT_EQ(0u, source.getValueLength());
         SNMP_Variable assigned(L".1.3", ASN_NULL);
         // The target already holds a value of 300 octets, so the assignment has to replace a long
         // value and not just fill an empty variable.
         assigned.setValueFromByteArray(ASN_OCTET_STRING, reinterpret_cast<const BYTE *>(values[1].data()), values[1].size());
         assigned = std::move(moved);
         EXPECT_TRUE(assigned.getName() == expected.getName()) << name;
         EXPECT_EQ(static_cast<uint32_t>(ASN_OCTET_STRING), assigned.getType());
         EXPECT_EQ(value, std::string(reinterpret_cast<const char *>(assigned.getValue()), assigned.getValueLength()));
         // A moved-from variable takes a new value as any other.
         source.setValueFromUInt32(ASN_GAUGE32, 7);
         EXPECT_EQ(7u, source.getValueAsUInt());
      }
}

TEST(SnmpVariableTest, OpaqueFloatsReadAsNumbers)
{
   // The content is a wrapped element: 0x9F 0x78 and length 4 for a float, 0x9F 0x79 and length 8
   // for a double, each followed by the IEEE 754 value with its highest octet first. For example,
   // C0 20 00 00 is -1.25 * 2 = -2.5.
   struct
   {
      std::vector<BYTE> content;
      const wchar_t *text;
      double number;
   } cases[] = {
       {{0x9F, 0x78, 0x04, 0x41, 0xB3, 0x5E, 0x00}, L"22.420898", 22.420898},
       {{0x9F, 0x78, 0x04, 0x3D, 0xF5, 0xC2, 0x8F}, L"0.12", 0.12},
       {{0x9F, 0x78, 0x04, 0xC0, 0x20, 0x00, 0x00}, L"-2.5", -2.5},
       {{0x9F, 0x79, 0x08, 0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}, L"0.1", 0.1},
       {{0x9F, 0x79, 0x08, 0x41, 0x30, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}, L"1048576.5", 1048576.5},
   };
   for (const auto &c : cases)
   {
      SNMP_Variable v(L".1.3.6.1.4.1.2021.10.1.6.1");
      v.setValueFromByteArray(ASN_OPAQUE, c.content.data(), c.content.size());
      SNMP_Variable back = RoundTrip(v);
      EXPECT_STREQ(c.text, back.getValueAsString().cstr());
      EXPECT_STREQ(c.text, back.getValueAsPrintableString().cstr());
      // A float keeps only about seven digits, so the number is compared with a tolerance.
      EXPECT_NEAR(c.number, back.getValueAsDouble(), 1e-6) << c.text;
   }

   // Anything else in an Opaque stays as it came: other wrapped types, lengths that do not fit.
   const std::vector<BYTE> others[] = {
       {0x9F, 0x78, 0x03, 0x41, 0xB3, 0x5E},
       {0x9F, 0x78, 0x04, 0x41, 0xB3, 0x5E},
       {0x9F, 0x79, 0x04, 0x41, 0xB3, 0x5E, 0x00},
       {0x9F, 0x76, 0x01, 0x2A},
       {'a', 'b', 'c'},
   };
   for (const auto &content : others)
   {
      SNMP_Variable v(L".1.3");
      v.setValueFromByteArray(ASN_OPAQUE, content.data(), content.size());
      // Content that is not a complete float or double counts as 0 and must not be read beyond its
      // end: the second case claims four octets but has three.
      EXPECT_EQ(0.0, v.getValueAsDouble());
   }
   SNMP_Variable text(L".1.3");
   text.setValueFromByteArray(ASN_OPAQUE, reinterpret_cast<const BYTE *>("abc"), 3);
   EXPECT_STREQ(L"abc", text.getValueAsString().cstr());
}

// A buffer of n characters holds n - 1 of the text and its terminator, in
// UTF-8 and in a code page alike.
TEST(SnmpVariableTest, TextFillsTheBufferButItsTerminator)
{
   // Six characters are cut to three by a buffer of 4, while a buffer of 7 is an exact fit. A null
   // code page stands for UTF-8.
   SNMP_Variable v(L".1.3");
   v.setValueFromByteArray(ASN_OCTET_STRING, reinterpret_cast<const BYTE *>("abcdef"), 6);
   for (const char *codepage : {static_cast<const char *>(nullptr), "ISO-8859-1"})
   {
      wchar_t buffer[4];
      EXPECT_STREQ(L"abc", v.getValueAsString(buffer, 4, codepage)) << (codepage != nullptr ? codepage : "UTF-8");
      wchar_t whole[7];
      EXPECT_STREQ(L"abcdef", v.getValueAsString(whole, 7, codepage)) << (codepage != nullptr ? codepage : "UTF-8");
   }
}

TEST(SnmpBerTest, ReaderRefusesLengthsBeyondTheData)
{
   const std::vector<std::vector<BYTE>> packets = {
      {0x04},                               // no length
      {0x04, 0x05, 'a'},                    // content cut off
      {0x04, 0x80},                         // indefinite length
      {0x04, 0x85, 1, 0, 0, 0, 0},          // five length octets
      {0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}, // huge length
      {0x04, 0x82, 0x01},                   // length octets cut off
      {0x1F, 0x01, 0x00},                   // multi-octet tag
   };
   for (const auto &p : packets)
   {
      // Each packet is built so that its header promises more than follows or uses a form the
      // reader does not take. {0x04, 0x05, 'a'}, for instance, announces five octets and brings
      // one.
      SNMP_BerReader reader(p.data(), p.size());
      SNMP_BerElement e;
      EXPECT_FALSE(reader.next(&e)) << p.size();
   }
}

TEST(SnmpBerTest, ContentDecodersRefuseBadEncodings)
{
   // As an integer this is 2^32, one more than 32 bits hold. Five octets as such are no error for
   // an unsigned value: 4294967295 needs them for its leading 0x00. Content of length 0 is no
   // integer at all.
   const BYTE five[] = {0x01, 0x00, 0x00, 0x00, 0x00};
   int32_t i;
   uint32_t u;
   uint64_t u64;
   EXPECT_FALSE(BerDecodeInt32(five, 0, &i));
   EXPECT_FALSE(BerDecodeInt32(five, 5, &i));
   EXPECT_FALSE(BerDecodeUInt32(five, 5, &u));
   // This is 2^64, just past the largest 64-bit value.
   const BYTE nine[] = {0x01, 0, 0, 0, 0, 0, 0, 0, 0};
   EXPECT_FALSE(BerDecodeUInt64(nine, 9, &u64));

   uint32_t oid[4];
   size_t count;
   // The high bit of 0x86 says that another octet follows, but the content ends there.
   const BYTE cut[] = {0x2B, 0x86};
   EXPECT_FALSE(BerDecodeObjectId(cut, sizeof(cut), oid, 4, &count));
   // The second number has the groups 0x10, 0, 0, 0, 0 of seven bits each, which makes 16 * 2^28 =
   // 2^32 and does not fit an arc of 32 bits.
   const BYTE overflow[] = {0x2B, 0x90, 0x80, 0x80, 0x80, 0x00};
   EXPECT_FALSE(BerDecodeObjectId(overflow, sizeof(overflow), oid, 4, &count));
   // 0x2B alone gives two arcs, 1 and 3, so the four octets make five arcs for an array of four.
   const BYTE tooMany[] = {0x2B, 1, 2, 3};
   EXPECT_FALSE(BerDecodeObjectId(tooMany, sizeof(tooMany), oid, 4, &count));
}

TEST(SnmpBerTest, LongContentGetsMultiOctetLengths)
{
   // The sizes lie on both sides of each change in the length field: 127 fits one octet, 128
   // becomes 81 80, 256 becomes 82 01 00 and 70000 becomes 83 01 11 70.
   for (size_t size : {0u, 127u, 128u, 255u, 256u, 70000u})
   {
      std::vector<BYTE> data(size, 0xAB);
      SNMP_BerWriter writer;
      // The sequence's length is known only once its content is written, so the value returned
      // here has to go to the matching endConstructed().
      size_t outer = writer.beginConstructed(ASN_SEQUENCE);
      writer.writeOctets(ASN_OCTET_STRING, data.data(), data.size());
      writer.endConstructed(outer);
      SNMP_BerReader reader(writer.data(), writer.size());
      SNMP_BerElement seq, str;
      ASSERT_TRUE(reader.next(ASN_SEQUENCE, &seq)) << size;
      // Reads within the content of the sequence, while the outer reader has already moved past
      // it; hence atEnd() on the outer one below.
      SNMP_BerReader inner(seq);
      ASSERT_TRUE(inner.next(ASN_OCTET_STRING, &str)) << size;
      EXPECT_EQ(size, str.length);
      EXPECT_TRUE(reader.atEnd());
   }
}
