// When the server started; the start-up sets it.
#include "ovcore-kernel-start-time.h"

time_t g_serverStartTime = 0;
