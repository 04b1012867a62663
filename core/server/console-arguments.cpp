// Argument helpers shared by the console commands.
#include "console-commands.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>

bool ParseConsoleInteger(const wchar_t *text, int base, int64_t minValue, int64_t maxValue, int64_t *value)
{
   if (*text == 0 || iswspace(*text))
      return false;
   wchar_t *end;
   errno = 0;
   long long number = wcstoll(text, &end, base);
   if (*end != 0 || errno == ERANGE || number < minValue || number > maxValue)
      return false;
   *value = number;
   return true;
}

uint32_t ParseConsoleObjectId(const wchar_t *word)
{
   int64_t id;
   return ParseConsoleInteger(word, 0, 0, UINT32_MAX, &id) ? static_cast<uint32_t>(id) : 0;
}

void PrintNotAvailable(ServerConsole *console, const wchar_t *what)
{
   console->printf(L"ERROR: %ls is not available in this build\n\n", what);
}
