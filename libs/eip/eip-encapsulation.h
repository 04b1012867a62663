// The encapsulation layer every request and reply travels in: a 24 byte
// header (command, data length, session handle, status, sender context,
// options) followed by the data. One request, one reply: the client never
// has two requests out on a socket.
#pragma once

#include "eipclient.h"

#include <cstdint>
#include <vector>

constexpr uint16_t EIP_LIST_IDENTITY = 0x0063;
constexpr uint16_t EIP_REGISTER_SESSION = 0x0065;
constexpr uint16_t EIP_UNREGISTER_SESSION = 0x0066;
constexpr uint16_t EIP_SEND_RR_DATA = 0x006F;

constexpr size_t EIP_HEADER_SIZE = 24;

struct EIP_Message
{
   uint16_t command = 0;
   uint32_t session = 0;
   uint32_t status = 0;
   std::vector<uint8_t> data;
};

EIP_Status EIP_SendMessage(SOCKET s, uint16_t command, uint32_t session, const std::vector<uint8_t> &data, uint32_t timeoutMs);

// The first common packet format item of the type in the data: a count,
// then items of type, length and body, from itemsOffset on. False when there
// is none or an item before it runs past the data.
bool EIP_FindItem(const std::vector<uint8_t> &data, size_t itemsOffset, uint16_t type, size_t *offset, size_t *length);

// Sends the request and reads its reply, which must carry the same command
// and an encapsulation status of 0.
EIP_Status EIP_Exchange(SOCKET s, uint16_t command, uint32_t session, const std::vector<uint8_t> &data, uint32_t timeoutMs,
                        EIP_Message *reply);
