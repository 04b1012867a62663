// The value of an OVCP_DT_INETADDR field in its wire form, shared by the
// field codec (which checks received values) and the typed address
// accessors of OVCPMessage (which convert them). Layout: family (1: 0 none,
// 4 IPv4, 6 IPv6), mask bits (1), reserved (2), 16 address bytes with an
// IPv4 address big-endian in the first four.
#pragma once

#include <cstddef>
#include <cstdint>

class InetAddress;

constexpr size_t OVCP_INETADDR_VALUE_SIZE = 20;

// False for an unknown family or a mask longer than the family allows.
bool IsValidInetAddressValue(const uint8_t *value);
// value has room for OVCP_INETADDR_VALUE_SIZE bytes and is written whole.
void EncodeInetAddressValue(const InetAddress &address, uint8_t *value);
// The address of a value that IsValidInetAddressValue accepted.
InetAddress DecodeInetAddressValue(const uint8_t *value);
