// The value writers of the internal server metrics: numbers, flags and texts written to the
// caller's buffer, none when it does not fit, and the arguments read from a metric's name.
#include "internal-metrics.h"

#include <ovagent.h>
#include <ovtext.h>

#include <algorithm>
#include <cstdarg>
#include <cwchar>

static constexpr size_t MAX_TEXT_VALUE_LENGTH = 255;

// vswprintf reports output that does not fit as a failure and may leave the
// buffer unterminated; a cut number would be a wrong value, so none is given.
static int FormatValue(wchar_t *buffer, size_t size, const wchar_t *format, ...)
{
   if (size == 0)
      return DCE_COLLECTION_ERROR;
   va_list args;
   va_start(args, format);
   int length = vswprintf(buffer, size, format, args);
   va_end(args);
   if (length < 0)
   {
      buffer[0] = 0;
      return DCE_COLLECTION_ERROR;
   }
   return DCE_SUCCESS;
}

int SetMetricValue(wchar_t *buffer, size_t size, uint64_t value)
{
   return FormatValue(buffer, size, L"%llu", static_cast<unsigned long long>(value));
}

int SetMetricValue(wchar_t *buffer, size_t size, int64_t value)
{
   return FormatValue(buffer, size, L"%lld", static_cast<long long>(value));
}

int SetMetricValue(wchar_t *buffer, size_t size, uint32_t value)
{
   return FormatValue(buffer, size, L"%u", value);
}

int SetMetricValue(wchar_t *buffer, size_t size, int32_t value)
{
   return FormatValue(buffer, size, L"%d", value);
}

int SetMetricFlag(wchar_t *buffer, size_t size, bool value)
{
   return FormatValue(buffer, size, L"%ls", value ? L"1" : L"0");
}

int SetMetricText(wchar_t *buffer, size_t size, const wchar_t *text)
{
   if (size == 0)
      return DCE_COLLECTION_ERROR;
   wcslcpy(buffer, text, std::min(size, MAX_TEXT_VALUE_LENGTH + 1));
   return DCE_SUCCESS;
}

bool GetMetricArgument(const wchar_t *metric, int index, wchar_t *buffer, size_t size)
{
   return AgentGetMetricArgW(metric, index, buffer, size);
}
