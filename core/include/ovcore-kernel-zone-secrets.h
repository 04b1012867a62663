// The zones' credential secrets in the stored form
// (ovcore-kernel-stored-secrets.h) under the zone's UIN as login, so that
// any reader that knows only the UIN decrypts them.
//
// Thread-safety: any thread; no state.
#pragma once

#include <ovstring.h>

#include <cstdint>

bool EncryptZoneSecret(int32_t zoneUIN, const wchar_t *secret, String *stored);
String DecryptZoneSecret(int32_t zoneUIN, const wchar_t *stored);
