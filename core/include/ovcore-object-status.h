// Object status values, from the best to the states outside monitoring. The
// values are stored and sent to clients; GetStatusAsText (ovcore-events.h)
// names them. The calculation settings' "default" values make an object
// follow the system-wide algorithms.
#pragma once

#define STATUS_NORMAL 0
#define STATUS_WARNING 1
#define STATUS_MINOR 2
#define STATUS_MAJOR 3
#define STATUS_CRITICAL 4
#define STATUS_UNKNOWN 5
#define STATUS_UNMANAGED 6
#define STATUS_DISABLED 7
#define STATUS_TESTING 8

#define CALC_DEFAULT 0
#define PROPAGATE_DEFAULT 0
