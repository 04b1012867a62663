#include "ovsrvconsole.h"

#include <cwchar>

static constexpr size_t CONSOLE_OUTPUT_LIMIT = 16384;

void ServerConsole::printf(const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   vprintf(format, args);
   va_end(args);
}

void ServerConsole::vprintf(const wchar_t *format, va_list args)
{
   wchar_t buffer[CONSOLE_OUTPUT_LIMIT];
   buffer[0] = 0;
   // vswprintf reports overlong output as a failure and may leave the cut
   // text unterminated, so terminate it ourselves.
   if (vswprintf(buffer, CONSOLE_OUTPUT_LIMIT, format, args) < 0)
      buffer[CONSOLE_OUTPUT_LIMIT - 1] = 0;
   write(buffer);
}
