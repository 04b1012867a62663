// The server's RSA key, with which agents wrap the session keys of encrypted
// links. The server keeps it in "server_key" of its data folder as an
// unencrypted PKCS#8 PEM file that only the server's account can read; the
// agent command-line tools read the same file, so agents see one key.
#pragma once

#include <ovstring.h>

typedef struct evp_pkey_st EVP_PKEY;

// Whether a key generated because the file could not be read is written back.
// Only the server writes: a tool run by another account must never replace
// the server's key with one the server cannot read.
enum class ServerKeySaving
{
   Keep,
   Discard
};

// "<data folder>/server_key".
String ServerKeyFilePath(const wchar_t *dataDirectory);

// The key from the PEM file, or a new key of generatedKeyBits when the file
// is missing or unusable. Null when no key could be read or made (the caller
// frees the key with RSAFree). With ServerKeySaving::Keep a new key replaces
// the file whole, mode 0600; *saved (may be null) is false when that failed.
EVP_PKEY *LoadOrCreateServerKey(const wchar_t *path, int generatedKeyBits, ServerKeySaving saving, bool *saved);
