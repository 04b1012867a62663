// What the client listener offers its tests beyond starting it: the line
// that counts refused connections, on a clock they choose.
//
// Thread-safety: any thread.
#pragma once

#include <ctime>

// Logs the count of connections refused since the last line about them,
// once the listener's log interval since that line has passed; the
// listener calls it at least once a second.
void ReportHeldBackClientRefusals(time_t now);
