// Syslog over TLS: one listener thread accepts connections, and every
// connection reads, frames and queues its messages on a thread of its own.
#pragma once

#include <cstdint>

// Clears the stop flag and starts the listener thread "SyslogTlsLsnr".
void StartSyslogTlsListener();
// The port the listener holds; 0 while it holds none, as when it could not
// bind the port it was given.
uint16_t SyslogTlsListeningPort();
// Stops the listener and every session; waits for their threads.
void StopSyslogTlsListener();
