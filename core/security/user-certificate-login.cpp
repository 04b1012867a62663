// Certificate logins of users against the trusted store. The store is built
// once at start-up; revocation is looked up in the CRL cache at each login,
// so that a reload of the lists takes effect without a rebuild.
#include "certificate-pairs.h"
#include "ovcore-kernel-config.h"
#include "ovcore-security-ca.h"
#include "ovcore-security-user-certificates.h"

#include <ovagent-crl.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovtls-certificate.h>
#include <ovunicode.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#define CERTIFICATE_DEBUG_TAG L"crypto.cert"

// The whole length is hashed with no size passed alongside the pointer, so a caller's challenge
// buffer must hold at least 256 readable bytes.
static const size_t CHALLENGE_SIZE = 256;

// Guards s_trustedStore. ValidateUserCertificate holds it from the null test to its return, so a
// reload cannot free the store while a chain is being verified against it.
static Mutex s_storeLock;
// Owned here. Null before the first load and after a load that failed; ValidateUserCertificate
// then refuses the login.
static X509_STORE *s_trustedStore = nullptr;

static void RegisterCRLs()
{
   for (int i = 0; i < g_crlList.size(); i++)
   {
      const wchar_t *location = g_crlList.get(i);
      char utf8[MAX_PATH * 4];
      wchar_to_utf8(location, -1, utf8, sizeof(utf8));
      // Only the prefix decides, and case counts: an entry that starts with neither lower-case
      // scheme, such as a plain path, goes to AddLocalCRL.
      if (!wcsncmp(location, L"http://", 7) || !wcsncmp(location, L"https://", 8))
         AddRemoteCRL(utf8, true);
      else
         AddLocalCRL(utf8);
   }
}

void LoadTrustedCertificateStore()
{
   // Runs before the lock is taken, so registering the lists does not hold up logins that wait for
   // the store.
   RegisterCRLs();
   LockGuard guard(s_storeLock);
   // X509_STORE_free accepts null, so the first load needs no test. The old store goes before its
   // successor exists: if creation fails, null is left and certificate logins are refused until a
   // later load succeeds.
   X509_STORE_free(s_trustedStore);
   s_trustedStore = CreateTrustedCertificatesStore();
   if (s_trustedStore == nullptr)
   {
      char error[256];
      ERR_error_string_n(ERR_get_error(), error, sizeof(error));
      ovlog_write_tag(OVLOG_ERROR, CERTIFICATE_DEBUG_TAG, L"Cannot initialize certificate store (%hs)", error);
   }
}

// Takes the earliest error off this thread's OpenSSL queue. The text lives in the caller's buffer,
// which is returned so that the call can stand as a log argument.
static const char *OpenSSLErrorText(char *buffer, size_t size)
{
   ERR_error_string_n(ERR_get_error(), buffer, size);
   return buffer;
}

// PKCS #1 v1.5 with SHA-1 over the SHA-1 hash of the challenge; false
// without a message for a wrong signature.
static bool VerifyChallengeSignature(EVP_PKEY *key, const uint8_t *challenge, const uint8_t *signature, size_t signatureLength,
                                     const wchar_t *subject, const wchar_t *loginName)
{
   unsigned char hash[SHA_DIGEST_LENGTH];
   // EVP_PKEY_verify takes a finished digest, not the message, so the challenge is hashed here;
   // the digest set on the context below only says which algorithm the signature must name.
   SHA1(challenge, CHALLENGE_SIZE, hash);
   EVP_PKEY_CTX *context = EVP_PKEY_CTX_new(key, nullptr);
   // The order matters: the padding and the digest can be set only on a context already
   // initialised for verification.
   if ((context == nullptr) || (EVP_PKEY_verify_init(context) != 1) || (EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) != 1) ||
       (EVP_PKEY_CTX_set_signature_md(context, EVP_sha1()) != 1))
   {
      char error[256];
      ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"Cannot initialize signature verification for certificate \"%ls\" for user %ls (%hs)",
                      subject, loginName, OpenSSLErrorText(error, sizeof(error)));
      // Freeing null is allowed, which covers a context that was never created.
      EVP_PKEY_CTX_free(context);
      return false;
   }
   // The result is 1 for a match, 0 for a mismatch and negative for other errors; comparing with 1
   // keeps a negative value from counting as true.
   bool verified = EVP_PKEY_verify(context, signature, signatureLength, hash, sizeof(hash)) == 1;
   EVP_PKEY_CTX_free(context);
   return verified;
}

// The certificate's issuer in the verified chain (itself when it is trusted
// directly) is asked for revocation.
static bool VerifyAgainstStore(X509 *certificate, bool *revoked)
{
   X509_STORE_CTX *context = X509_STORE_CTX_new();
   if (context == nullptr)
   {
      char error[256];
      ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"X509_STORE_CTX_new() failed: %hs", OpenSSLErrorText(error, sizeof(error)));
      return false;
   }
   // The null argument supplies no extra intermediates, so an intermediate CA has to be in the
   // trusted store for the chain to be built.
   bool valid = (X509_STORE_CTX_init(context, s_trustedStore, certificate, nullptr) == 1) && (X509_verify_cert(context) == 1);
   if (valid)
   {
      // The chain is borrowed from the context, so the issuer must be used before the context is
      // freed. Entry 0 is the certificate itself: with leaf, intermediate and root, entry 1 is the
      // intermediate. The revoked flag is written only for a valid chain, so the caller sets it
      // beforehand.
      STACK_OF(X509) *chain = X509_STORE_CTX_get0_chain(context);
      X509 *issuer = (sk_X509_num(chain) > 1) ? sk_X509_value(chain, 1) : certificate;
      *revoked = IsCertificateRevoked(certificate, issuer);
   }
   X509_STORE_CTX_free(context);
   return valid;
}

static bool IsIssuedByInternalCA(X509 *certificate)
{
   X509 *ca = g_internalCAPair.certificate();
   return (ca != nullptr) && (X509_check_issued(ca, certificate) == X509_V_OK);
}

static bool MatchesCommonName(X509 *certificate, const wchar_t *loginName, const wchar_t *mappingData)
{
   String cn = GetCertificateCN(certificate);
   // Empty mapping data stands for the login name: user "jsmith" without data matches the CN
   // "JSmith", but with data "John Smith" only that CN passes, in upper or lower case.
   const wchar_t *expected = (mappingData[0] != 0) ? mappingData : loginName;
   ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"Certificate CN=\"%ls\", user CN=\"%ls\"", cn.cstr(), expected);
   return !cn.isEmpty() && cn.equalsIgnoreCase(expected);
}

static bool MatchesTemplateId(X509 *certificate, const wchar_t *mappingData)
{
   String templateId = GetCertificateTemplateId(certificate);
   ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"Certificate templateId=\"%ls\", user templateId=\"%ls\"", templateId.cstr(), mappingData);
   // Without the test for empty, a certificate that has no template ID would match a user whose
   // mapping data is empty.
   return !templateId.isEmpty() && templateId.equals(mappingData);
}

static bool MatchesPublicKey(X509 *certificate, const wchar_t *mappingData)
{
   wchar_t fingerprint[65];
   EVP_PKEY *key = X509_get0_pubkey(certificate);
   return (key != nullptr) && GetPublicKeyFingerprint(key, fingerprint) && !wcscasecmp(fingerprint, mappingData);
}

static bool MatchesMapping(X509 *certificate, const wchar_t *loginName, CertificateMappingMethod method, const wchar_t *mappingData)
{
   switch (method)
   {
      case MAP_CERTIFICATE_BY_SUBJECT:
         return GetCertificateSubjectString(certificate).equalsIgnoreCase(mappingData);
      case MAP_CERTIFICATE_BY_PUBKEY:
         return MatchesPublicKey(certificate, mappingData);
      case MAP_CERTIFICATE_BY_CN:
         return MatchesCommonName(certificate, loginName, mappingData);
      case MAP_CERTIFICATE_BY_TEMPLATE_ID:
         return MatchesTemplateId(certificate, mappingData);
   }
   // Reached for a number outside the enumeration, which can arrive because RunCheck casts the
   // user's stored value without testing it.
   ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"Invalid certificate mapping method %d for user %ls", static_cast<int>(method), loginName);
   return false;
}

// The certificate must not be null; RunCheck tests that. Each step can only refuse, and a login
// passes when all agree. The signature comes first because a certificate is public: only the
// signed challenge shows that the client holds the private key. Trust, revocation and issuer
// follow, and the mapping last ties the certificate to this user.
bool ValidateUserCertificate(X509 *certificate, const wchar_t *loginName, const uint8_t *challenge, const uint8_t *signature,
                             size_t signatureLength, CertificateMappingMethod method, const wchar_t *mappingData)
{
   String subject = GetCertificateSubjectString(certificate);
   ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"Validating certificate \"%ls\" for user %ls", subject.cstr(), loginName);
   LockGuard guard(s_storeLock);
   if (s_trustedStore == nullptr)
   {
      ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"Cannot validate user certificate because certificate store is not initialized");
      return false;
   }
   EVP_PKEY *key = X509_get0_pubkey(certificate);
   // A key that cannot be decoded becomes EVP_PKEY_NONE and is refused like any other type.
   // VerifyChallengeSignature sets RSA padding, so only RSA keys may reach it.
   int keyType = (key != nullptr) ? EVP_PKEY_base_id(key) : EVP_PKEY_NONE;
   if (keyType != EVP_PKEY_RSA)
   {
      ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"Unsupported key type %d in certificate \"%ls\" for user %ls", keyType, subject.cstr(),
                      loginName);
      return false;
   }
   if (!VerifyChallengeSignature(key, challenge, signature, signatureLength, subject, loginName))
      return false;
   bool revoked = false;
   bool valid = VerifyAgainstStore(certificate, &revoked);
   ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"Certificate \"%ls\" for user %ls - validation %ls", subject.cstr(), loginName,
                   valid ? L"successful" : L"failed");
   if (!valid)
      return false;
   if (revoked)
   {
      ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"Certificate \"%ls\" for user %ls is revoked", subject.cstr(), loginName);
      return false;
   }
   // An agent's certificate proves a tunnel, never a person.
   if (IsIssuedByInternalCA(certificate))
   {
      ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"Certificate \"%ls\" for user %ls was issued by the internal CA to an agent",
                      subject.cstr(), loginName);
      return false;
   }
   // Null becomes an empty string because the matching functions read the mapping data without
   // testing the pointer.
   return MatchesMapping(certificate, loginName, method, (mappingData != nullptr) ? mappingData : L"");
}
