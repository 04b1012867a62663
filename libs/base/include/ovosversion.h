// The operating system the process runs on, as a one-line description.
//
// Thread-safe.
#pragma once

#include <ovstring.h>

// System name, release and machine ("Linux 6.1.0-18-amd64 x86_64"); empty
// when the system does not say.
String GetOSVersionString();
