// Devices users marked as trusted for two-factor logins. Until they are
// built there are no tokens to expire.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

struct db_handle_t;

// Deletes expired trusted device tokens.
void CleanupTrustedDevices(db_handle_t *hdb);
