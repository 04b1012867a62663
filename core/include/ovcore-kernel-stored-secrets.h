// Secrets kept in the database in the encrypted password form ("ovenc1:")
// under a login that their readers know; the key follows from the login, so
// the same login must serve the writer and every reader.
//
// Thread-safety: any thread; no state.
#pragma once

#include <ovstring.h>

// The stored form of a secret under the login its readers decrypt it with
// (false when it cannot be encrypted), and the secret of a stored value
// (plain text comes back unchanged).
bool EncryptStoredSecret(const wchar_t *login, const wchar_t *secret, String *stored);
String DecryptStoredSecret(const wchar_t *login, const wchar_t *stored);
