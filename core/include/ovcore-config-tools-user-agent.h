// Notifications shown by the user agent on desktops. Until they are built
// there are none: none to expire and none to send to an agent.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

#include <cstdint>

class Node;
class OVCPMessage;
struct db_handle_t;

// Drops notifications that ended more than retentionSeconds ago, from memory and the database.
void DeleteExpiredUserAgentNotifications(db_handle_t *hdb, uint32_t retentionSeconds);
// The valid notifications aimed at the node or one of its parents, for
// the node's agent: each item at VID_LIST_BASE + 10 * n, then their count.
void FillUserAgentNotificationsMessage(OVCPMessage *msg, const Node &node);
