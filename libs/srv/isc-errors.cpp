// Texts of the inter-server error codes.
#include "ovsrv-isc.h"

#include <iterator>

namespace
{
// One table of error codes expands twice, into texts and into codes, so that a lookup is a plain
// array index. The build stops if a code differs from its position.
constexpr const wchar_t *s_iscErrorTexts[] = {
#define ISC_ERROR_TEXT_ROW(name, code, text) text,
   ISC_ERROR_CODES(ISC_ERROR_TEXT_ROW)
#undef ISC_ERROR_TEXT_ROW
};

constexpr uint32_t s_iscErrorCodes[] = {
#define ISC_ERROR_CODE_ROW(name, code, text) code,
   ISC_ERROR_CODES(ISC_ERROR_CODE_ROW)
#undef ISC_ERROR_CODE_ROW
};

constexpr bool CodesAreTheirIndexes()
{
   for (uint32_t i = 0; i < std::size(s_iscErrorCodes); i++)
   {
      if (s_iscErrorCodes[i] != i)
         return false;
   }
   return true;
}
static_assert(CodesAreTheirIndexes(), "a code must be the index of its text");
}

const wchar_t *ISCErrorCodeToText(uint32_t code)
{
   // A code past the last text gets a fixed text, so an unknown number received from a peer cannot
   // index outside the array.
   return (code < std::size(s_iscErrorTexts)) ? s_iscErrorTexts[code] : L"Unknown error code";
}
