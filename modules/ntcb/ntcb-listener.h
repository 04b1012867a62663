// The TCP listener of the terminals, on its own thread: every accepted
// connection becomes a registered session with a read thread of its own.
#pragma once

#include <cstdint>

// The port to listen on (0: any free one), read by the next listener.
void SetNtcbListenerConfiguration(uint16_t port);
// The listener thread's body; returns once stopped.
void RunNtcbListener();
// Makes the listener leave its loop within a second, as process shutdown
// does.
void StopNtcbListener();
// The port the listener bound, 0 while it does not listen.
uint16_t GetNtcbListenerPort();
