// The operating system this process runs on, as export files and reports
// name it.
//
// Thread-safety: any thread; nothing is kept.
#pragma once

#include "ovstring.h"

// The system's name, release and machine type ("Linux 6.1.0-18-amd64
// x86_64"); empty when the system does not say.
String GetOSVersionString();
