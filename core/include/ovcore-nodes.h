// Nodes and polling: the server's own node, well-known ports and the poll
// manager. Until these are built there is no node (system events carry
// source 0) and the poll manager is ready at once.
//
// Thread-safety: called on the start-up thread.
#pragma once

#include <ovmutex.h>
#include <ovthread.h>

#include <vector>

// Finds or creates the server's own node object and sets g_dwMgmtNode (left
// 0 when it cannot). False when the server has no node of its own; until
// nodes exist the server runs without one and this reports success.
bool EnsureLocalManagementNode();
// Fills the well-known port cache from the stored lists; a failed read
// keeps the cache as it was.
void LoadWellKnownPorts();
// The cached ports of a protocol tag ("agent", "snmp", "ssh", "vnc", case
// sensitive) in the zone (-1: every zone), in their order; the tag's
// default port when none is configured, nothing for another tag.
std::vector<uint16_t> GetWellKnownPorts(const wchar_t *tag, int32_t zoneUIN);
// The poll manager ("PollManager"); it sets ready once its poller registry
// can take polls. The handle is joined at shutdown.
THREAD StartPollManager(Condition *ready);
