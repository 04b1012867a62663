// Devices users marked as trusted for two-factor logins: their tokens
// (ovcore-security-2fa.h) live "Server.Security.2FA.TrustedDeviceTTL"
// seconds from their issue; a TTL of 0 turns the feature off.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

struct db_handle_t;

// Deletes expired trusted device tokens; every token while the TTL is 0.
void CleanupTrustedDevices(db_handle_t *hdb);
