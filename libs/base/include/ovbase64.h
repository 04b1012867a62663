// Base64 text (standard alphabet, "=" padding, as MIME and PEM write it)
// turned back into bytes. Thread-safe.
#pragma once

#include "ovtypes.h"
#include <vector>

// False, with the output emptied, for text that is not padded Base64 (a
// length that is not a multiple of four, a character outside the alphabet,
// misplaced padding). Line breaks are not accepted.
bool Base64Decode(const char *text, std::vector<uint8_t> *bytes);
// Padded Base64 of the bytes, without line breaks; the caller frees it
// with MemFree.
char *Base64Encode(const BYTE *data, size_t size);
