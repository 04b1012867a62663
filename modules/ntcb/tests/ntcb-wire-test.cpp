// The NTCB header with its XOR checksums and the FLEX acknowledgements with
// their CRC-8, byte for byte.
#include <ntcb-wire.h>

#include "hex-text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
} // namespace

TEST(NtcbWire, HeadersAreCheckedByPreambleAndChecksum)
{
   // XORed together, the three bytes give 0x2A ^ 0x3C ^ 0x53 = 0x45, the data checksum expected
   // below.
   const uint8_t data[] = {'*', '<', 'S'};
   std::string reply = BuildNtcbHeader(7, 9, data, 3);
   ASSERT_EQ(reply.size(), NTCB_HEADER_SIZE);
   // The last byte is taken from the reply itself, so this comparison pins only the first 15
   // bytes: the preamble, receiver 7 and sender 9 with the low byte first, the length and the data
   // checksum. The header checksum is tested by the parse cases.
   EXPECT_EQ(Hex(reply), "404e54430700000009000000030045" + Hex(std::string(1, reply[15]))) << "length 3, data checksum 0x45";

   struct Case
   {
      const char *name;
      int flippedByte;
      NtcbHeaderCheck expected;
   } cases[] = {
       {"as built", -1, NtcbHeaderCheck::Valid},
       {"a preamble byte changed", 1, NtcbHeaderCheck::BadPreamble},
       {"the header checksum changed", 15, NtcbHeaderCheck::BadChecksum},
       {"a length byte changed", 12, NtcbHeaderCheck::BadChecksum},
       {"an identifier byte changed", 5, NtcbHeaderCheck::BadChecksum},
   };
   for (const Case &c : cases)
   {
      // Each case gets its own copy, so a byte changed for one does not carry over to the next.
      uint8_t header[NTCB_HEADER_SIZE];
      memcpy(header, reply.data(), NTCB_HEADER_SIZE);
      if (c.flippedByte >= 0)
         header[c.flippedByte] ^= 0x20;
      NtcbHeader parsed{};
      EXPECT_EQ(ParseNtcbHeader(header, &parsed), c.expected) << c.name;
      if (c.expected == NtcbHeaderCheck::Valid)
      {
         EXPECT_EQ(parsed.receiverId, 7u);
         EXPECT_EQ(parsed.senderId, 9u);
         EXPECT_EQ(parsed.dataLength, 3u);
         EXPECT_EQ(parsed.dataChecksum, 0x45);
      }
   }
   EXPECT_EQ(XorBytes(reinterpret_cast<const uint8_t *>("@NTC"), 4), 0x19);
}

TEST(NtcbWire, AcknowledgementsEndInTheirCrc)
{
   EXPECT_EQ(FlexCrc8(reinterpret_cast<const uint8_t *>("123456789"), 9), 0xF7) << "the check value";
   EXPECT_EQ(Hex(FlexAcknowledgement("~C")), "7e43b9");
   EXPECT_EQ(Hex(FlexAcknowledgement(std::string("~A\x03", 3))), "7e4103bd");
   // The explicit length 6 keeps the zero byte; built from the literal alone, the string would end
   // after three bytes.
   std::string extraordinary = FlexAcknowledgement(std::string("~T\x01\x00\xff\x80", 6));
   EXPECT_EQ(Hex(extraordinary.substr(0, 6)), "7e540100ff80") << "the index as received";
   // The CRC covers the six bytes before it.
   EXPECT_EQ(static_cast<uint8_t>(extraordinary[6]), FlexCrc8(reinterpret_cast<const uint8_t *>(extraordinary.data()), 6));
}
