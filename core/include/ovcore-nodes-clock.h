// The clocks of the nodes' timing rules, which tests replace.
//
// Thread-safety: set a clock before the nodes run; reading is safe from any
// thread.
#pragma once

#include <cstdint>
#include <ctime>

// The seconds of the nodes' agent reconnect back-offs: the system clock
// unless a test set its own (null brings the system clock back).
time_t NodesNow();
void SetNodesClock(time_t (*clock)());
// The milliseconds of the data reconciliation rate, likewise.
int64_t NodesNowMs();
void SetNodesClockMs(int64_t (*clock)());
