// The numeric check of a value text before a driver sends it: the text must
// hold one number of the item's kind and nothing after it. A failing text
// may be replaced by what could be parsed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum class NumberKind
{
   UNSIGNED_INTEGER,
   SIGNED_INTEGER,
   REAL
};

enum class ValueCheckOutcome
{
   PASSED,
   PARSE_ERROR,
   OUT_OF_RANGE
};

struct ValueCheck
{
   ValueCheckOutcome outcome;
   // What could be parsed, in decimal ("%f" for a real number).
   std::wstring corrected;

   bool passed() const { return outcome == ValueCheckOutcome::PASSED; }
   // "parse error" or "value is out of range".
   const wchar_t *reason() const;
};

// The number a text holds, in the member of its kind.
struct ParsedNumber
{
   ValueCheckOutcome outcome;
   uint64_t unsignedValue;
   int64_t signedValue;
   double realValue;
};

NumberKind ValueNumberKind(bool isInteger, bool isUnsigned, bool unsignedEnabled);
ParsedNumber ParseNumericValue(const wchar_t *value, NumberKind kind);
ValueCheck CheckNumericValue(const wchar_t *value, NumberKind kind);
// The words the drop message uses for the kind: "unsigned integer", "signed integer" or "number".
const wchar_t *NumberKindWords(NumberKind kind);

// Checks the value as a driver does before it sends it: false drops it (with
// a level-7 line), and with correct a failing text is replaced by what
// could be parsed. describe() gives the "source:host:name" of the lines, asked
// only when one is written.
bool ApplyValueCheck(const wchar_t *debugTag, NumberKind kind, bool correct, const std::function<std::wstring()> &describe,
                     std::wstring *value);
