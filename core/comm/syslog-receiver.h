// The UDP receiver of the syslog service, run by the thread "SyslogReceiver".
#pragma once

#include "syslog-service.h"

#include <atomic>
#include <cstdint>

// "Syslog.ListenPort", or 514 when it is outside 1 to 65535.
uint16_t SyslogListenPort();
// The port the receiver holds; 0 while it holds none, as when it could not
// bind the port it was given.
uint16_t SyslogListeningPort();
// Queues every datagram until *stop is set; returns at once when no socket
// can be bound.
void SyslogReceiver(SyslogQueue *queue, const std::atomic<bool> *stop);
