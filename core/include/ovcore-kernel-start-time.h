// When the server started, for the uptime every layer reports.
//
// Thread-safety: set once by the start-up before any reader runs.
#pragma once

#include <ctime>

extern time_t g_serverStartTime;
