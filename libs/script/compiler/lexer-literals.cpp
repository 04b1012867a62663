// Identifier and number literals turned into token values, numbers saturating at their limits,
// and the scanner's allocator, which tests can make fail after a given count.
#include "lexer-literals.h"
#include "lexer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{

thread_local int s_allocationsBeforeFailure = 0;

// Digits are copied out because the matched text is not terminated where the
// suffix starts. Leading zeros are dropped first, so only a number that is
// really beyond every limit is too long for the copy.
struct DigitText
{
   char text[64];
   int base;
   bool tooLong;

   DigitText(const char *source, size_t length)
   {
      base = 10;
      if ((length > 2) && (source[0] == '0') && (source[1] == 'x'))
      {
         base = 16;
         source += 2;
         length -= 2;
      }
      while ((length > 1) && (*source == '0'))
      {
         source++;
         length--;
      }
      tooLong = length >= sizeof(text);
      size_t n = tooLong ? 0 : length;
      memcpy(text, source, n);
      text[n] = 0;
   }
};

// Saturating conversions: strtoll/strtoull clamp to their limits on overflow,
// and a digit string too long for the copy is certainly beyond them.
int64_t SignedValue(const DigitText &digits)
{
   return digits.tooLong ? INT64_MAX : strtoll(digits.text, nullptr, digits.base);
}

uint64_t UnsignedValue(const DigitText &digits)
{
   return digits.tooLong ? UINT64_MAX : strtoull(digits.text, nullptr, digits.base);
}

bool ShouldFailAllocation()
{
   if (s_allocationsBeforeFailure <= 0)
      return false;
   if (s_allocationsBeforeFailure == 1)
      return true;
   s_allocationsBeforeFailure--;
   return false;
}

} // namespace

void ScanIdentifier(const char *text, size_t length, OVSL_YYSTYPE *value)
{
   size_t n = (length > OVSL_Lexer::MAX_IDENTIFIER_LENGTH) ? OVSL_Lexer::MAX_IDENTIFIER_LENGTH : length;
   memcpy(value->identifier, text, n);
   value->identifier[n] = 0;
}

int ScanInteger(const char *text, size_t length, OVSL_YYSTYPE *value)
{
   int64_t n = SignedValue(DigitText(text, length));
   if (n <= INT32_MAX)
   {
      value->int32 = static_cast<int32_t>(n);
      return T_INT32;
   }
   value->int64 = n;
   return T_INT64;
}

int ScanUInt32(const char *text, size_t length, OVSL_YYSTYPE *value)
{
   uint64_t n = UnsignedValue(DigitText(text, length));
   value->uint32 = (n > UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(n);
   return T_UINT32;
}

int ScanInt64(const char *text, size_t length, OVSL_YYSTYPE *value)
{
   value->int64 = SignedValue(DigitText(text, length));
   return T_INT64;
}

int ScanUInt64(const char *text, size_t length, OVSL_YYSTYPE *value)
{
   value->uint64 = UnsignedValue(DigitText(text, length));
   return T_UINT64;
}

void *ScannerAllocate(size_t size)
{
   return ShouldFailAllocation() ? nullptr : malloc(size);
}

void *ScannerReallocate(void *block, size_t size)
{
   return ShouldFailAllocation() ? nullptr : realloc(block, size);
}

void OVSLFailScannerAllocationsAfter(int count)
{
   s_allocationsBeforeFailure = count;
}
