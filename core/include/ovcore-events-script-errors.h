// The events that tell operators a script failed, and that script errors
// came too fast to report each, wired into the script objects below.
//
// Thread-safety: install once at start-up, before any script runs.
#pragma once

void InstallScriptErrorEventReporter();
