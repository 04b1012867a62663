// The numeric check of value texts: the wide-text conversions with automatic
// base, a range error or a remainder after the number failing the text.
#include "ovpdsd-value-check.h"

#include <ovlog.h>

#include <cerrno>
#include <cwchar>

// Decides whether a value's text is a number of the kind its item needs, and supplies a
// replacement when it is not. ParseNumericValue converts and classifies, CheckNumericValue adds
// the corrected text, and ApplyValueCheck either puts that text in place or tells the caller not
// to send the value.
const wchar_t *ValueCheck::reason() const
{
   return (outcome == ValueCheckOutcome::PARSE_ERROR) ? L"parse error" : L"value is out of range";
}

NumberKind ValueNumberKind(bool isInteger, bool isUnsigned, bool unsignedEnabled)
{
   if (!isInteger)
      return NumberKind::REAL;
   return (isUnsigned && unsignedEnabled) ? NumberKind::UNSIGNED_INTEGER : NumberKind::SIGNED_INTEGER;
}

const wchar_t *NumberKindWords(NumberKind kind)
{
   switch (kind)
   {
   case NumberKind::UNSIGNED_INTEGER:
      return L"unsigned integer";
   case NumberKind::SIGNED_INTEGER:
      return L"signed integer";
   default:
      return L"number";
   }
}

ParsedNumber ParseNumericValue(const wchar_t *value, NumberKind kind)
{
   wchar_t *end;
   ParsedNumber number = {ValueCheckOutcome::PASSED, 0, 0, 0};
   // The conversions set errno on error but never clear it, so an old ERANGE would fail a good
   // number.
   errno = 0;
   switch (kind)
   {
   case NumberKind::UNSIGNED_INTEGER:
      // Base 0 takes the base from the prefix: "0x1F" is 31 and "010" is 8.
      number.unsignedValue = wcstoull(value, &end, 0);
      break;
   case NumberKind::SIGNED_INTEGER:
      number.signedValue = wcstoll(value, &end, 0);
      break;
   default:
      number.realValue = wcstod(value, &end);
      break;
   }
   // A remainder outranks a range error: "99999999999999999999x" is a parse error although the
   // number was also clamped to the limit.
   if (*end != 0)
      number.outcome = ValueCheckOutcome::PARSE_ERROR;
   else if (errno == ERANGE)
      number.outcome = ValueCheckOutcome::OUT_OF_RANGE;
   return number;
}

ValueCheck CheckNumericValue(const wchar_t *value, NumberKind kind)
{
   ParsedNumber number = ParseNumericValue(value, kind);
   ValueCheck check;
   check.outcome = number.outcome;
   // Corrected stays empty for a text that passes.
   if (check.passed())
      return check;
   wchar_t corrected[64];
   switch (kind)
   {
   case NumberKind::UNSIGNED_INTEGER:
      swprintf(corrected, 64, L"%llu", static_cast<unsigned long long>(number.unsignedValue));
      break;
   case NumberKind::SIGNED_INTEGER:
      swprintf(corrected, 64, L"%lld", static_cast<long long>(number.signedValue));
      break;
   default:
      swprintf(corrected, 64, L"%f", number.realValue);
      break;
   }
   check.corrected = corrected;
   return check;
}

// True means *value may be sent, possibly after being replaced. The describe callback runs only
// for a failing value, so good ones do not pay for building the description.
bool ApplyValueCheck(const wchar_t *debugTag, NumberKind kind, bool correct, const std::function<std::wstring()> &describe,
                     std::wstring *value)
{
   ValueCheck check = CheckNumericValue(value->c_str(), kind);
   if (check.passed())
      return true;
   if (correct)
   {
      // Logged before the assignment, while *value still holds the rejected text.
      ovlog_debug_tag(debugTag, 7, L"Value %ls=\"%ls\" corrected to \"%ls\"", describe().c_str(), value->c_str(), check.corrected.c_str());
      *value = check.corrected;
      return true;
   }
   ovlog_debug_tag(debugTag, 7, L"Metric not sent: value %ls=\"%ls\" did not pass %ls validation (%ls)", describe().c_str(), value->c_str(),
                   NumberKindWords(kind), check.reason());
   return false;
}
