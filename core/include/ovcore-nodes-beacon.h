// The beacon host poller: pings a few well-known hosts in turn and raises
// the server flag for lost network connectivity when none of them answers,
// so that a server-side outage is not taken for failures of monitored
// devices.
//
// Thread-safety: a BeaconPoller belongs to one thread; the flag it changes
// is read by any thread.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>
#include <vector>

// The usable addresses of a comma-separated host list, in its order; every
// entry that cannot be used is logged and left out.
std::vector<InetAddress> ResolveBeaconHosts(const wchar_t *hosts);

class BeaconPoller
{
 public:
   BeaconPoller(std::vector<InetAddress> beacons, uint32_t timeoutMs, uint32_t pingSize);

   // Pings the beacons in order up to the first answer and posts the event
   // of a change of connectivity; its code, or 0 when nothing changed.
   uint32_t runCycle();

 private:
   std::vector<InetAddress> m_beacons;
   uint32_t m_timeoutMs;
   uint32_t m_pingSize;

   bool anyBeaconAnswers() const;
};

// The thread body: reads the configuration, then polls until shutdown.
void BeaconPollerThread();
// Runs BeaconPollerThread detached.
void StartBeaconPoller();
