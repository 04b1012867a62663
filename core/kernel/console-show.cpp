// SHOW: the read-only views of the running server. None of the structures
// it prints is part of this build yet, so it lists no help entries.
#include "console-commands.h"

const ConsoleHelpEntry g_showHelpEntries[] = {
    {nullptr, nullptr},
};

int ConsoleShow(const wchar_t *, ServerConsole *console)
{
   PrintNotAvailable(console, L"Command SHOW");
   return CONSOLE_CONTINUE;
}
