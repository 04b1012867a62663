// The device values the CDP, NDP and spanning-tree collectors decode, each
// checked for length first: devices send short values, and none is read
// past its end.
#pragma once

#include <ovinetaddr.h>
#include <ovmacaddr.h>

#include <cstddef>
#include <cstdint>

// The IPv4 address in the first four bytes (network order) of a CDP cache
// address or NDP peer address; false when there are fewer.
bool NeighborIPv4FromValue(const uint8_t *value, size_t length, InetAddress *address);
// The NDP remote slot (high byte) and port (low byte) in bytes 7 and 8;
// 0 when the value is shorter than 9 bytes.
uint16_t NDPRemoteSlotPortFromValue(const uint8_t *value, size_t length);
// The designated bridge's MAC address (after its 2-byte priority) and the
// designated port number (low 12 bits); false when the bridge ID is shorter
// than 8 bytes or all zero, or the port shorter than 2 bytes or zero.
bool STPDesignatedFromValues(const uint8_t *bridge, size_t bridgeLength, const uint8_t *port, size_t portLength, MacAddress *bridgeMac,
                             uint32_t *portNumber);
