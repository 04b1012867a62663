// The operator's console at the server's own terminal: output goes straight to the terminal.
#include "ovsrvterminal.h"

#include <ovterminal.h>

void LocalTerminalConsole::write(const wchar_t *text)
{
   WriteToTerminal(text);
}
