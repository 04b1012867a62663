// Conversions of reals to integers with the results scripts rely on where the
// C++ casts leave the outcome undefined: a real outside the target range
// (NaN included) gives the smallest value of the signed type.
#pragma once

#include <ovtypes.h>

// 2^53: the largest magnitude up to which every integer is an exact double.
constexpr int64_t OVSL_MAX_EXACT_REAL_INTEGER = INT64_C(9007199254740992);

inline int32_t RealToInt32(double value)
{
   return (value > -2147483649.0 && value < 2147483648.0) ? static_cast<int32_t>(value) : INT32_MIN;
}

inline int64_t RealToInt64(double value)
{
   return (value >= -9223372036854775808.0 && value < 9223372036854775808.0) ? static_cast<int64_t>(value) : INT64_MIN;
}

// Values from 2^63 upward lose 2^63 first and get the top bit back after.
inline uint64_t RealToUInt64(double value)
{
   if (value >= 9223372036854775808.0)
      return static_cast<uint64_t>(RealToInt64(value - 9223372036854775808.0)) ^ UINT64_C(0x8000000000000000);
   return static_cast<uint64_t>(RealToInt64(value));
}

// The string form of a real: six decimals, then trailing zeros dropped down
// to one decimal. buffer holds at least OVSL_REAL_TEXT_SIZE characters.
#define OVSL_REAL_TEXT_SIZE 400
size_t FormatReal(double value, wchar_t *buffer);

// The decimal form of an integer, as printf's %llu / %lld give it, without
// going through the wide stream machinery. buffer holds at least
// OVSL_INTEGER_TEXT_SIZE characters; returns the length.
#define OVSL_INTEGER_TEXT_SIZE 24
size_t FormatUnsigned(uint64_t value, wchar_t *buffer);
size_t FormatSigned(int64_t value, wchar_t *buffer);
