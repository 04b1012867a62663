// Global server settings: the configuration variables read once at start-up
// into bits of g_flags and process-wide integer settings. Later changes
// arrive through the configuration change dispatcher.
//
// Thread-safety: LoadGlobalConfig runs on the start-up thread; afterwards
// each setting has one writer (the change dispatcher) and many readers.
#pragma once

void LoadGlobalConfig();
