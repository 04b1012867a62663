// The server's script environment: control over the script virtual machines
// that the server runs.
//
// Thread-safety: any thread.
#pragma once

// Tells every running script virtual machine to stop at its next
// instruction; each run then ends with the stop error.
void StopAllScriptVMs();
