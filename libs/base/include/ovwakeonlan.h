// Wake-on-LAN: the magic packet that wakes a sleeping host by its hardware
// address.
//
// Thread-safe: each call uses a socket of its own.
#pragma once

#include "ovinetaddr.h"
#include "ovmacaddr.h"

// Sends the magic packet for mac (six 0xFF bytes, then the address sixteen
// times) count times in UDP datagrams to port 53 of the address, usually a
// directed broadcast address. False, with a logged error, when the socket
// cannot be had or a send fails.
bool SendMagicPacket(const InetAddress &broadcast, const MacAddress &mac, int count);

// Sends every later packet to the receiver at this address and port
// instead, whatever broadcast address a caller names: how a test catches
// them on a socket of its own, as port 53 is rarely free to bind. An
// invalid address ends the redirection.
void RedirectMagicPackets(const InetAddress &receiver, uint16_t port);
