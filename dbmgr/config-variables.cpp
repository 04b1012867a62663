// The "get" and "set" commands: server configuration variables matching a pattern, printed
// aligned or as name=value lines, and one variable written, replacing its value unless -N.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovstrmap.h>
#include <ovterminal.h>
#include <cwchar>
#include <memory>

bool PrintConfigurationVariables(const wchar_t *pattern)
{
   std::unique_ptr<StringMap> variables(DBMgrGetConfigurationVariables(pattern));
   if (variables == nullptr)
   {
      WriteToTerminal(L"Error reading configuration variables from database\n");
      return false;
   }

   int width = 0;
   for (auto entry : *variables)
      width = std::max(width, static_cast<int>(wcslen(entry.key)));
   for (auto entry : *variables)
   {
      const wchar_t *value = (entry.value != nullptr) ? entry.value : L"";
      if (g_options.machineReadable)
         WriteToTerminalEx(L"%ls=%ls\n", entry.key, value);
      else
         WriteToTerminalEx(L"%-*ls = %ls\n", width, entry.key, value);
   }
   return true;
}

bool SetConfigurationVariable(const wchar_t *name, const wchar_t *value)
{
   if (CreateConfigParam(name, value, true, false, g_options.replaceValue))
      return true;
   WriteToTerminalEx(L"ERROR: cannot write configuration variable %ls\n", name);
   return false;
}
