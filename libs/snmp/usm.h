// User-based security model internals: key localisation, message digests
// and privacy transforms. Shared by the security context and the PDU codec;
// not part of the public interface. All functions are thread-safe (no
// shared state) and wipe their intermediate key material.
#pragma once
#include <ovsnmp-codes.h>

// Full digest length of the method's hash (0 for none).
size_t UsmHashSize(SNMP_AuthMethod method);
// Truncated HMAC length carried in msgAuthenticationParameters.
size_t UsmDigestSize(SNMP_AuthMethod method);
// Key length the privacy method needs (with the pre-IV for DES).
size_t UsmPrivKeySize(SNMP_EncryptionMethod method);

// Password to localised key (password-to-key over 1 MiB of repeated
// password, then H(Ku | engineID | Ku)). The key buffer must hold
// SNMP_MAX_AUTH_KEY_LEN octets. False for an empty password or unknown method.
bool UsmLocalizeKey(SNMP_AuthMethod method, const char *password, const BYTE *engineId, size_t engineIdLength, BYTE *key,
                    size_t *keyLength);
// Privacy key: localised with the authentication hash, then cut or extended
// to the length the privacy method needs.
bool UsmLocalizePrivKey(SNMP_AuthMethod authMethod, SNMP_EncryptionMethod privMethod, const char *password, const BYTE *engineId,
                        size_t engineIdLength, BYTE *key, size_t *keyLength);

// Truncated HMAC of the whole message into digest (UsmDigestSize octets).
bool UsmSign(SNMP_AuthMethod method, const BYTE *key, size_t keyLength, const BYTE *message, size_t messageLength, BYTE *digest);

// Encrypts or decrypts a scoped PDU. salt is the 8-octet
// msgPrivacyParameters; the output has the input's length rounded up to the
// cipher block for DES (callers provide that room).
bool UsmEncrypt(SNMP_EncryptionMethod method, const BYTE *key, int32_t engineBoots, int32_t engineTime, const BYTE *salt,
                const BYTE *in, size_t inLength, BYTE *out, size_t *outLength);
bool UsmDecrypt(SNMP_EncryptionMethod method, const BYTE *key, int32_t engineBoots, int32_t engineTime, const BYTE *salt,
                const BYTE *in, size_t inLength, BYTE *out, size_t *outLength);
