// The completion of the server's start-up: threads that may work only on an
// active server wait for it; the activation sets it once, at its end.
//
// Thread-safety: any thread may wait; a wait after the signal returns at once.
#pragma once

void SetServerStartupCompleted();
void WaitForServerStartupCompletion();
