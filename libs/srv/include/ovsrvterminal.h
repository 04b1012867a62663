// The console of the operator at the server's own terminal: what console
// commands print goes straight to standard output. It is the only console
// that is not remote, so commands that must not run from afar may run here.
//
// Thread-safety: writes are whole lines at a time (WriteToTerminal locks).
#pragma once

#include "ovsrvconsole.h"

class LocalTerminalConsole : public ServerConsole
{
 public:
   LocalTerminalConsole() : ServerConsole(false) {}

   void write(const wchar_t *text) override;
};
