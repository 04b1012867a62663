// The proofs of a password that an Access-Request carries: PAP hiding
// (RFC 2865, section 5.2), the CHAP response (RFC 1994), and the MS-CHAP
// (RFC 2433) and MS-CHAPv2 (RFC 2759) responses with the server's
// authenticator response of MS-CHAPv2. Passwords and names are UTF-8.
//
// Thread-safe: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

#define RADIUS_MAX_HIDDEN_PASSWORD 128

// Writes the hidden User-Password value to out and returns its length: the
// first 128 bytes of the password padded with zeros to whole 16-byte blocks;
// an empty password gives 0.
size_t HideRadiusPassword(const char *password, const char *secret, const uint8_t requestAuthenticator[16],
                          uint8_t out[RADIUS_MAX_HIDDEN_PASSWORD]);

void ChapResponse(uint8_t identifier, const char *password, const uint8_t challenge[16], uint8_t response[16]);

// MD4 of the password in UTF-16LE. False when MD4 is not to be had.
bool NtPasswordHash(const char *password, uint8_t hash[16]);

// The 24-byte response: challenge encrypted with DES under the three 7-byte
// thirds of the hash padded to 21 bytes. False when DES is not to be had.
bool NtChallengeResponse(const uint8_t challenge[8], const uint8_t passwordHash[16], uint8_t response[24]);

void MsChapV2ChallengeHash(const uint8_t peerChallenge[16], const uint8_t authenticatorChallenge[16], const char *userName,
                           uint8_t hash[8]);

// "S=" and 40 upper-case hexadecimal digits, as MS-CHAP2-Success carries
// them after its identifier byte.
bool MsChapV2AuthenticatorResponse(const uint8_t passwordHash[16], const uint8_t ntResponse[24], const uint8_t peerChallenge[16],
                                   const uint8_t authenticatorChallenge[16], const char *userName, char response[43]);
