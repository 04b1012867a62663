// The FLEX telemetry fields: for every field number 1 to 255 its size, the
// type its raw text is formed by, and what it stores: a parameter of its
// own, a decoder that splits it into named values, or nothing (read only to
// keep the stream aligned). Some fields also fill the device's status.
//
// The table is built once, before any session reads, and is read-only.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

enum class FlexType : uint8_t
{
   U64 = 0,
   U32 = 1,
   U16 = 2,
   U8 = 3,
   I64 = 4,
   I32 = 5,
   I16 = 6,
   I8 = 7,
   F32 = 8,
   F64 = 9,
   Bytes = 10,
};

constexpr int FLEX_MAX_FIELD = 255;
constexpr size_t FLEX_LARGEST_FIELD = 48;

using TelemetryValues = std::map<std::wstring, std::wstring>;

struct FlexField
{
   uint8_t size = 0;
   FlexType type = FlexType::U8;
   std::wstring parameter; // empty: none
   int decoder = 0;        // 0: none
   std::wstring textArgument;
   int intArgument = 0;
};

// A little-endian value of the wire.
template <typename V> V FlexValue(const uint8_t *bytes)
{
   uint8_t ordered[sizeof(V)];
   for (size_t i = 0; i < sizeof(V); i++)
      ordered[i] = bytes[std::endian::native == std::endian::little ? i : sizeof(V) - 1 - i];
   V v;
   memcpy(&v, ordered, sizeof(V));
   return v;
}

// printf-style text of at most 127 characters, as the value texts are.
std::wstring FlexText(const wchar_t *format, ...);

// The descriptor of field 1 to 255.
const FlexField &GetFlexField(int number);

// The field's raw value as text, as its type gives it.
std::wstring FlexRawText(const FlexField &field, const uint8_t *bytes);

// Runs the field's decoder over its bytes into the values.
void DecodeFlexField(const FlexField &field, const uint8_t *bytes, TelemetryValues *values);
