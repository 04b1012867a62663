// The server's script environment. Until the scripting language is built no
// script runs, so there is nothing to stop.
//
// Thread-safety: any thread.
#pragma once

// Tells every running script virtual machine to stop at its next instruction.
void StopAllScriptVMs();
