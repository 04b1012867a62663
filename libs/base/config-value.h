// Text-to-value rules shared by the configuration readers and the template
// parser, so a value means the same whichever way it is read.
#pragma once

#include "ovtypes.h"

// Decimal, or hexadecimal after "0x"; blanks around are allowed, nothing else.
bool ParseConfigInt64(const wchar_t *text, int64_t *value);
bool ParseConfigUInt64(const wchar_t *text, uint64_t *value);
// A byte count with an optional K, M, G or T suffix (powers of 1024).
bool ParseConfigSize(const wchar_t *text, uint64_t *value);
// yes/no, true/false, on/off (any case) or a number (non-zero is true).
bool ParseConfigBoolean(const wchar_t *text, bool *value);
// "*" and "?" wildcards, compared without regard to case; null matches all.
