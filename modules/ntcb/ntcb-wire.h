// The bytes of the NTCB transport and of the FLEX acknowledgements: the
// 16-byte header with its two XOR checksums, the replies the server builds,
// and the CRC-8 that closes every acknowledgement. Pure functions over
// buffers, shared by the sessions and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t NTCB_HEADER_SIZE = 16;
constexpr uint32_t NTCB_READ_TIMEOUT_MS = 60000;
// A terminal sends its handshake as soon as it is connected; a connection
// that has not done so by then is no terminal at work.
constexpr uint32_t NTCB_HANDSHAKE_TIMEOUT_MS = 5000;

struct NtcbHeader
{
   uint32_t receiverId;
   uint32_t senderId;
   uint16_t dataLength;
   uint8_t dataChecksum;
};

enum class NtcbHeaderCheck
{
   Valid,
   BadPreamble,
   BadChecksum,
};

uint8_t XorBytes(const uint8_t *data, size_t size);

// The header's fields when its preamble and header checksum hold.
NtcbHeaderCheck ParseNtcbHeader(const uint8_t header[NTCB_HEADER_SIZE], NtcbHeader *parsed);
// The header that frames data of the given length to the terminal.
std::string BuildNtcbHeader(uint32_t receiverId, uint32_t senderId, const uint8_t *data, uint16_t length);

// CRC-8 with polynomial 0x31, initial value 0xFF, neither reflected nor
// finally inverted.
uint8_t FlexCrc8(const uint8_t *data, size_t size);
// The acknowledgement of a FLEX message: the bytes given followed by their
// CRC.
std::string FlexAcknowledgement(const std::string &body);
