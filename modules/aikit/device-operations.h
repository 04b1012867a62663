// The global functions that act on devices and channels for the model: a
// forced poll of one object, which may wait for the poll and read its
// output, an SNMP read or walk through the node's own transport, and the
// notification channels (send, list, clear a queue). Each checks the
// user's rights before it does anything.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <string>

// Waits on the caller's thread for at most 300 seconds when asked to; the
// poll itself runs on the poller pool and outlives a wait that gives up.
std::string F_ForcePoll(json_t *arguments, uint32_t userId);
std::string F_SNMPRead(json_t *arguments, uint32_t userId);
std::string F_SNMPWalk(json_t *arguments, uint32_t userId);
std::string F_SendNotification(json_t *arguments, uint32_t userId);
std::string F_GetNotificationChannels(json_t *arguments, uint32_t userId);
std::string F_ClearNotificationQueue(json_t *arguments, uint32_t userId);
