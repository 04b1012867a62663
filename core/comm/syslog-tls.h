// Syslog over TLS: one listener thread accepts connections, and every
// connection reads, frames and queues its messages on a thread of its own.
#pragma once

// Clears the stop flag and starts the listener thread "SyslogTlsLsnr".
void StartSyslogTlsListener();
// Stops the listener and every session; waits for their threads.
void StopSyslogTlsListener();
