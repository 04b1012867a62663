// What the status poll's follow-up checks once the node answers: uptime
// and restarts, the agent's health, the location and the clock offset.
// Only the node's .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

// A system uptime as the node reported it.
struct UptimeReading
{
   int64_t seconds;
   const wchar_t *source; // "agent" or "SNMP"
   bool wraps;            // counted in sysUpTime's 32 bits
};

struct NodeStatusFollowUp
{
   static bool readSystemUptime(Node &node, UptimeReading *reading);
   static void checkSystemUptime(Node &node, uint32_t requestId);
   static void checkAgentUptime(Node &node);
   static void updateLocationFromDevice(Node &node);
   static bool readAgentNumber(Node &node, const wchar_t *metric, uint32_t *value);
   static void checkAgentHealth(Node &node);
   static void checkRemoteClock(Node &node);
};
