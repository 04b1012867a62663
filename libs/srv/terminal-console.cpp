#include "ovsrvterminal.h"

#include <ovterminal.h>

void LocalTerminalConsole::write(const wchar_t *text)
{
   WriteToTerminal(text);
}
