// Authentication of a user login: the one decision point for every
// interactive login, by password (local hash, RADIUS or LDAP bind, as the
// user's method says), by a certificate with a signature over the challenge
// the session sent, or already proved by the caller (single sign-on ticket,
// authentication token). The check runs on a copy of the user with no lock
// held; its outcome is recorded on the user afterwards.
//
// Thread-safety: any thread.
#pragma once

#include "ovcore-security-system-rights.h"

#include <cstddef>
#include <cstdint>
#include <functional>

typedef struct x509_st X509;
struct RADIUSChallengeData;

// A mobile device session may log in as the user.
#define SYSTEM_ACCESS_MOBILE_DEVICE_LOGIN UINT64_C(0x40000)

// password: the UTF-8 password, or the signature bytes of a certificate
// login (signatureLength above 0), or null when ssoAuth says the caller
// proved the user already. userId and closeOtherSessions are written once
// the user is found and is no service account; systemRights and graceLogins
// on success; changePassword on success and with RCC_NO_GRACE_LOGINS;
// intruderLockout wherever an outcome is recorded. RCC_RADIUS_CHALLENGE
// fills radiusChallenge; without one a challenge counts as a rejection. A
// password longer than MAX_PASSWORD_BYTES is refused (RCC_ACCESS_DENIED)
// before anything is looked up.
uint32_t AuthenticateUser(const wchar_t *login, const char *password, size_t signatureLength, X509 *certificate, const uint8_t *challenge,
                          uint32_t *userId, uint64_t *systemRights, bool *changePassword, bool *intruderLockout, bool *closeOtherSessions,
                          bool ssoAuth, uint32_t *graceLogins, RADIUSChallengeData *radiusChallenge);

// Uses one grace login of a user who must change the password; the count
// left goes to graceLogins. The system user keeps its count. RCC_ACCESS_DENIED
// for no such user, RCC_NO_GRACE_LOGINS when none is left.
uint32_t SpendGraceLogin(uint32_t userId, uint32_t *graceLogins);

// The same for the callers that need no more than this.
struct UserAuthentication
{
   uint32_t userId = 0;
   uint64_t systemRights = 0;
   bool passwordExpired = false;
   int graceLogins = 0;
   // This failed attempt locked the account.
   bool intruderLockout = false;
};
uint32_t AuthenticateUser(const wchar_t *login, const char *passwordUtf8, UserAuthentication *result);
// A certificate login: the signature is over the challenge (256 bytes); the
// certificate stays the caller's.
uint32_t AuthenticateUser(const wchar_t *login, const uint8_t *signature, size_t signatureLength, X509 *certificate,
                          const uint8_t *challenge, UserAuthentication *result);
uint32_t SpendGraceLogin(uint32_t userId);

// The client certificate of a login request (DER bytes of VID_CERTIFICATE),
// new for the caller; null when the field is absent, empty or not a
// certificate.
class OVCPMessage;
X509 *CertificateFromMessage(const OVCPMessage &request);
// Hands the request's certificate and signature bytes to check and frees
// the certificate after: RCC_CERTIFICATE_INVALID without a certificate,
// RCC_INVALID_REQUEST without a signature, else what check returns.
typedef std::function<uint32_t(X509 *certificate, const uint8_t *signature, size_t signatureLength)> LoginCertificateCheck;
uint32_t WithLoginCertificate(const OVCPMessage &request, const LoginCertificateCheck &check);
