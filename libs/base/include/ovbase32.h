// Base32 (RFC 4648 alphabet, without padding) for short binary secrets that
// people and URLs carry as text. Thread-safe.
#pragma once

#include "ovtypes.h"
#include <string>
#include <vector>

// Upper-case Base32 of the bytes, without "=" padding.
std::string Base32Encode(const BYTE *data, size_t size);
// False, with the output emptied, for text that holds a character outside
// the upper-case alphabet or "=", or whose length no byte count encodes
// to. Bits left over after the last whole byte must be zero.
bool Base32Decode(const char *text, std::vector<uint8_t> *bytes);
