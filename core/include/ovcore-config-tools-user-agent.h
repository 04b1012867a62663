// Notifications shown by the user agent on desktops. Until they are built
// there are none to expire.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

#include <cstdint>

struct db_handle_t;

// Drops notifications that ended more than retentionSeconds ago, from memory and the database.
void DeleteExpiredUserAgentNotifications(db_handle_t *hdb, uint32_t retentionSeconds);
