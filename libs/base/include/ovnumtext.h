// Numbers as short human-readable texts: values with a metric (or binary)
// prefix and second counts as uptime.
//
// Thread-safe: the functions touch only their arguments. Results are values
// owned by the caller.
#pragma once

#include "ovstring.h"

// The value scaled to lie in [1, 1000) (binary: [1, 1024)) with the matching
// prefix: "k", "M", "G" ... and, for decimal values below 1, "m", "u", "n" ...
// (binary prefixes "Ki", "Mi" ... have no fractional counterparts).
// unitMultiplier is the power of 1000 (1024) the value already carries, so
// 1.5 with multiplier 1 reads as 1.5 k. The prefix and the unit follow the
// number after one space; with neither there is no space. precision is the
// number of fraction digits; a negative one gives at most -precision of
// them, trailing zeros dropped (10 G rather than 10.000 G).
String FormatNumber(double value, bool binary, int unitMultiplier, int precision, const wchar_t *unit);

// "D days, HH:MM" or, with seconds, "D days, HH:MM:SS"; the hour is padded
// with a blank to two places.
String SecondsToUptime(uint64_t seconds, bool withSeconds);
