// Authentication of a user login: by password, as the local administration
// channel and mobile devices ask for it, or by a certificate with a
// signature over the challenge the session sent. No single sign-on yet.
//
// Thread-safety: any thread.
#pragma once

#include "ovcore-security-system-rights.h"

#include <cstddef>
#include <cstdint>

typedef struct x509_st X509;

// A mobile device session may log in as the user.
#define SYSTEM_ACCESS_MOBILE_DEVICE_LOGIN UINT64_C(0x40000)

struct UserAuthentication
{
   uint32_t userId = 0;
   uint64_t systemRights = 0;
   bool passwordExpired = false;
   int graceLogins = 0;
   // This failed attempt locked the account.
   bool intruderLockout = false;
};

// RCC_SUCCESS with *result filled, or the client result code of the refusal.
uint32_t AuthenticateUser(const wchar_t *login, const char *passwordUtf8, UserAuthentication *result);
// The same for a certificate login: the signature is over the challenge
// (256 bytes); the certificate stays the caller's.
uint32_t AuthenticateUser(const wchar_t *login, const uint8_t *signature, size_t signatureLength, X509 *certificate,
                          const uint8_t *challenge, UserAuthentication *result);

// The client certificate of a login request (DER bytes of VID_CERTIFICATE),
// new for the caller; null when the field is absent, empty or not a
// certificate.
class OVCPMessage;
X509 *CertificateFromMessage(const OVCPMessage &request);

// Uses one grace login of a user whose password expired: RCC_SUCCESS or the
// result code of the refusal.
uint32_t SpendGraceLogin(uint32_t userId);
