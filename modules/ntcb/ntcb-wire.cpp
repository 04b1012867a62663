// NTCB headers and FLEX acknowledgements (ntcb-wire.h).
#include "ntcb-wire.h"

#include <array>
#include <cstring>

namespace
{
const uint8_t PREAMBLE[4] = {'@', 'N', 'T', 'C'};

// Lowest byte first whatever the host's byte order: 2 becomes 02 00 00 00.
void PutUInt32(std::string *out, uint32_t v)
{
   for (int i = 0; i < 4; i++)
      out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetUInt32(const uint8_t *p)
{
   // The last byte is widened to unsigned before the shift; as a promoted int, a value of 0x80 or
   // more would be shifted into the sign bit.
   return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Entry i is the remainder after byte i has passed through eight shifts, highest bit first. Byte 1
// reaches 0x80 after seven shifts, and the eighth carries it out and leaves 0x31.
std::array<uint8_t, 256> MakeCrcTable()
{
   std::array<uint8_t, 256> table{};
   for (int i = 0; i < 256; i++)
   {
      uint8_t crc = static_cast<uint8_t>(i);
      for (int bit = 0; bit < 8; bit++)
         crc = (crc & 0x80) ? static_cast<uint8_t>((crc << 1) ^ 0x31) : static_cast<uint8_t>(crc << 1);
      table[i] = crc;
   }
   return table;
}

const std::array<uint8_t, 256> CRC_TABLE = MakeCrcTable();
} // namespace

uint8_t XorBytes(const uint8_t *data, size_t size)
{
   uint8_t x = 0;
   for (size_t i = 0; i < size; i++)
      x ^= data[i];
   return x;
}

// Fills parsed only when the result is Valid.
NtcbHeaderCheck ParseNtcbHeader(const uint8_t header[NTCB_HEADER_SIZE], NtcbHeader *parsed)
{
   if (memcmp(header, PREAMBLE, sizeof(PREAMBLE)) != 0)
      return NtcbHeaderCheck::BadPreamble;
   // The last byte is the XOR of the fifteen before it, so all sixteen together give 0.
   if (XorBytes(header, NTCB_HEADER_SIZE) != 0)
      return NtcbHeaderCheck::BadChecksum;
   parsed->receiverId = GetUInt32(header + 4);
   parsed->senderId = GetUInt32(header + 8);
   parsed->dataLength = static_cast<uint16_t>(header[12] | (header[13] << 8));
   parsed->dataChecksum = header[14];
   return NtcbHeaderCheck::Valid;
}

std::string BuildNtcbHeader(uint32_t receiverId, uint32_t senderId, const uint8_t *data, uint16_t length)
{
   std::string header(reinterpret_cast<const char *>(PREAMBLE), sizeof(PREAMBLE));
   PutUInt32(&header, receiverId);
   PutUInt32(&header, senderId);
   header.push_back(static_cast<char>(length & 0xFF));
   header.push_back(static_cast<char>(length >> 8));
   header.push_back(static_cast<char>(XorBytes(data, length)));
   // Must come last, as it covers the fifteen bytes appended so far, the data checksum among them.
   header.push_back(static_cast<char>(XorBytes(reinterpret_cast<const uint8_t *>(header.data()), header.size())));
   return header;
}

uint8_t FlexCrc8(const uint8_t *data, size_t size)
{
   uint8_t crc = 0xFF;
   // The register is one byte wide, so one lookup replaces eight shifts.
   for (size_t i = 0; i < size; i++)
      crc = CRC_TABLE[crc ^ data[i]];
   return crc;
}

std::string FlexAcknowledgement(const std::string &body)
{
   std::string ack = body;
   ack.push_back(static_cast<char>(FlexCrc8(reinterpret_cast<const uint8_t *>(body.data()), body.size())));
   return ack;
}
