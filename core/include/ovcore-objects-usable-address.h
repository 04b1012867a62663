// Which IP addresses can name a node: the rule every address index and
// every lookup by address applies before it touches an index.
//
// Thread-safety: a pure function.
#pragma once

#include <ovinetaddr.h>

// True for an IPv4 address other than 0.0.0.0, outside 127.0.0.0/8, below
// 224.0.0.0 and outside 169.254.0.0/16, and for an IPv6 address other than
// :: and ::1, outside ff00::/8 and fe80::/10. False for an address of no
// family.
bool IsUsableUnicastAddress(const InetAddress &address);
