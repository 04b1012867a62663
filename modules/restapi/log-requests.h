// What the handlers of one log share: the log a request names, seen
// through the caller's system rights.
#pragma once

#include "restapi.h"

#include <ovcore-config-tools-logs.h>

// The definition of ":log-name" (a log name or table name, any case) when
// the caller may use it; else null with the answer left: 404 "Unknown log
// name", 403 "Access denied".
const OVCORE_LOG *GetLogFromRequest(Context *context, int *status);
