// Devices users marked as trusted for two-factor logins. Until they are
// built there are no tokens to expire.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

#include <cstddef>
#include <cstdint>

struct db_handle_t;

// Deletes expired trusted device tokens.
void CleanupTrustedDevices(db_handle_t *hdb);

// True when the token, which the server issued to a device of the user
// after a second factor, is still valid for that user.
bool Validate2FATrustedDeviceToken(const uint8_t *token, size_t size, uint32_t userId);
