// Rewrites of reply frames for the malformed-reply cases: the 24 byte
// encapsulation header, then the data, numbers little-endian.
#pragma once

#include "eip-responder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Long enough for any loopback exchange; only failures wait for it.
constexpr uint32_t EIP_TEST_TIMEOUT_MS = 2000;

inline void SetFrameUInt16(std::vector<uint8_t> &frame, size_t offset, uint16_t value)
{
   frame[offset] = static_cast<uint8_t>(value);
   frame[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Cuts the data to size bytes and makes the header say so.
inline void CutFrameData(std::vector<uint8_t> &frame, size_t size)
{
   frame.resize(24 + size);
   SetFrameUInt16(frame, 2, static_cast<uint16_t>(size));
}

struct EipMalformedReply
{
   const char *name;
   EipReplyTamper tamper;
   int callStatus; // EIP_CallStatus
};
