// Progress of active network discovery as the server's own metrics read it.
// Until discovery is built no cycle ever runs.
//
// Thread-safety: any thread.
#pragma once

#include <ovstring.h>

bool IsActiveDiscoveryRunning();
// The address range being scanned, as text; empty when idle.
String GetCurrentActiveDiscoveryRange();
