// Throw-away definitions of the console command interpreter, whose real code
// is being written on another branch; removed as that branch lands.
#include "ovcore-console.h"

#include <cwchar>

bool IsCommand(const wchar_t *, const wchar_t *, int)
{
   return false;
}

int ProcessConsoleCommand(const wchar_t *command, ServerConsole *)
{
   return (wcscasecmp(command, L"down") == 0) ? CONSOLE_SHUTDOWN : CONSOLE_CONTINUE;
}
