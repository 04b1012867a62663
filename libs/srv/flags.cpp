#include "ovsrvflags.h"

uint64_t g_flags = UINT64_C(0x0800000080050002);
