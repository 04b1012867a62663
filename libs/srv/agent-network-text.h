// Addresses as the agent writes them in its network lists and tables.
#pragma once

#include <ovinetaddr.h>

// "address/bits" or a bare address, which gets the default length of its
// family; a given length is cut to what the family allows. Invalid when the
// address does not parse.
InetAddress ParsePrefixedAddress(const wchar_t *text, int defaultBitsV4, int defaultBitsV6);
