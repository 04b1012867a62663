// What the status poll's follow-up checks once the node answers: uptime
// and restarts, the agent's health, the location and the clock offset.
// Only the node's .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

struct NodeStatusFollowUp
{
   static bool readSystemUptime(Node &node, int64_t *uptime, const wchar_t **source);
   static void checkSystemUptime(Node &node, uint32_t requestId);
   static void checkAgentUptime(Node &node);
   static void updateLocationFromDevice(Node &node);
   static bool readAgentNumber(Node &node, const wchar_t *metric, uint32_t *value);
   static void checkAgentHealth(Node &node);
   static void checkRemoteClock(Node &node);
};
