// TLS for the web API: a forwarding program, started and kept running beside
// the plain HTTP listener, terminates TLS and forwards every request to it.
//
// Thread-safety: prepare, start and stop are called by the server's life
// cycle one after another; the monitor thread is the only other party.
#pragma once

#include <ovinetaddr.h>
#include <ovmutex.h>

#include <cstdint>

// Reads the TLS keys of section RESTAPI; a bad configuration switches TLS off.
void PrepareRestAPITLS();
// Starts the monitor thread when TLS is on.
void StartRestAPITLS(uint16_t httpPort, const InetAddress &httpAddress);
// Stops the forwarder and the monitor thread; nothing happens when TLS is off.
void StopRestAPITLS();

// The pause before the next start: 5 s after the first failure or after a
// run of more than a minute, else twice the last pause, at most 300 s.
uint32_t NextReproxyRestartDelay(uint32_t delayMs, bool ranLong);

// The time the monitor sees. Tests replace it so that restart pauses pass at
// once; null restores the system's clock.
struct ReproxyClock
{
   int64_t (*now)();                            // milliseconds, never going back
   bool (*wait)(Condition *stop, uint32_t ms);  // true when the stop was signalled
};
void SetReproxyClock(const ReproxyClock *clock);
