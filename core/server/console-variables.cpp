// GET and SET: server configuration variables. Writes go through the
// configuration API, which binds names and values as statement parameters
// and pushes the new value into the running server.
#include "console-commands.h"

#include <ovcore-kernel-configvars.h>
#include <ovtext.h>

static constexpr size_t VARIABLE_VALUE_SIZE = 2000;

int ConsoleGet(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t name[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, name);
   if (name[0] == 0)
   {
      console->write(L"Variable name missing\n");
      return CONSOLE_CONTINUE;
   }
   wchar_t value[VARIABLE_VALUE_SIZE];
   ConfigReadStr(name, value, VARIABLE_VALUE_SIZE, L"");
   console->printf(L"%ls = %ls\n", name, value);
   return CONSOLE_CONTINUE;
}

int ConsoleSet(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t name[CONSOLE_WORD_SIZE], value[CONSOLE_WORD_SIZE];
   ExtractWordW(ExtractWordW(arguments, name), value);
   if (name[0] == 0)
   {
      console->write(L"Variable name missing\n");
      return CONSOLE_CONTINUE;
   }
   if (ConfigWriteStr(name, value, true, true, true))
      console->printf(L"Configuration variable %ls updated\n", name);
   else
      console->printf(L"ERROR: cannot update configuration variable %ls\n", name);
   return CONSOLE_CONTINUE;
}
