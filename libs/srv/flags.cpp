// The server flag word and the switches it starts with: syslog, full dumps, caught exceptions,
// the database cache at start-up and the local administration interface.
#include "ovsrvflags.h"

uint64_t g_flags = UINT64_C(0x0800000080050002);
