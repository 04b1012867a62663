// The internal certificate authority: its pair is read from the files the
// configuration names (or generated in the data folder), and it signs the
// certificates the server issues to agents. Agents are told apart by the OU
// (node GUID) and CN (tunnel GUID) of their subject; every issued
// certificate still gets a random serial of its own, so that revocation
// lists and peers can tell one issue from the next.
#include "certificate-files.h"
#include "certificate-pairs.h"
#include "ovcore-kernel-config.h"
#include "ovcore-security-ca.h"

#include <ovlog.h>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

// IssueCertificate turns an agent's PKCS#10 request into a certificate signed with the pair that
// LoadInternalCACertificate stored. It builds the certificate step by step, and a step that
// reports failure goes through IssueFailed, which logs the reason and frees what was built. The
// request has to prove possession of its key before that key is copied, and the signature comes
// last because it covers the fields set before it. GetPublicKeyFingerprint stands apart and works
// on the key it is given.
#define CA_DEBUG_TAG L"crypto.cert"

// The pair takes over both objects. When loading fails, the pair held before is left as it was.
bool LoadInternalCACertificate()
{
   X509 *certificate;
   EVP_PKEY *key;
   if (!LoadCertificateFromFiles(g_internalCACertificate, L"Internal CA", &certificate, &key))
      return false;
   g_internalCAPair.set(certificate, key);
   return true;
}

void CleanupInternalCACertificate()
{
   g_internalCAPair.clear();
}

// Returns null so that a failing step can log, free and leave in one statement. The certificate
// may be null, since X509_free ignores it.
static X509 *IssueFailed(const wchar_t *text, X509 *certificate)
{
   ovlog_debug_tag(CA_DEBUG_TAG, 4, L"IssueCertificate: %ls", text);
   X509_free(certificate);
   return nullptr;
}

static void ReplaceNameEntry(X509_NAME *name, int nid, const char *field, const char *value)
{
   int index;
   // A name can hold several entries of one kind, and one left behind would stand beside the
   // override. The search restarts at -1 because deleting shifts the indexes; a deleted entry
   // belongs to the caller and is freed here.
   while ((index = X509_NAME_get_index_by_NID(name, nid, -1)) >= 0)
      X509_NAME_ENTRY_free(X509_NAME_delete_entry(name, index));
   // The new entry is appended as a component of its own, so the order can change: CN=a, O=b with
   // the override x becomes O=b, CN=x.
   if (X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(value), -1, -1, 0) != 1)
      ovlog_debug_tag(CA_DEBUG_TAG, 4, L"IssueCertificate: X509_NAME_add_entry_by_txt failed for %hs=%hs", field, value);
}

// Agents before 6.1.3 write a PKCS#10 version field the standard check
// refuses; their signature is checked over the request as it stands.
static bool VerifyLegacyCertificateRequest(X509_REQ *request, EVP_PKEY *key)
{
   const ASN1_BIT_STRING *signature = nullptr;
   const X509_ALGOR *algorithm = nullptr;
   // Both pointers are borrowed from the request and must not be freed.
   X509_REQ_get0_signature(request, &signature, &algorithm);
   int digestNid = 0;
   // Splits the signature algorithm to find its digest, for instance SHA-256 out of
   // sha256WithRSAEncryption. The key type is not asked for, as the key itself is at hand.
   if ((signature == nullptr) || (algorithm == nullptr) ||
       (OBJ_find_sigid_algs(OBJ_obj2nid(algorithm->algorithm), &digestNid, nullptr) != 1))
      return false;
   const EVP_MD *digest = EVP_get_digestbynid(digestNid);
   unsigned char *tbs = nullptr;
   // With tbs null the encoder allocates the buffer, which is why both ways out below free it.
   int tbsSize = i2d_re_X509_REQ_tbs(request, &tbs);
   if ((digest == nullptr) || (tbsSize <= 0))
   {
      OPENSSL_free(tbs);
      return false;
   }
   EVP_MD_CTX *context = EVP_MD_CTX_new();
   // EVP_DigestVerify gives 0 for a mismatch and can give a negative value for an error, so just 1
   // counts as verified.
   bool verified = (context != nullptr) && (EVP_DigestVerifyInit(context, nullptr, digest, nullptr, key) == 1) &&
                   (EVP_DigestVerify(context, ASN1_STRING_get0_data(signature), static_cast<size_t>(ASN1_STRING_length(signature)), tbs,
                                     static_cast<size_t>(tbsSize)) == 1);
   EVP_MD_CTX_free(context);
   OPENSSL_free(tbs);
   return verified;
}

// The key comes from the request itself, so a good signature shows that the requester holds the
// matching private key. The second check is reserved for callers that declare a legacy agent.
static bool VerifyRequest(X509_REQ *request, EVP_PKEY *key, bool legacyAgent)
{
   if (X509_REQ_verify(request, key) == 1)
      return true;
   if (!legacyAgent)
      return false;
   ovlog_debug_tag(CA_DEBUG_TAG, 4,
                   L"IssueCertificate: standard verification failed for legacy agent, retrying without PKCS#10 version check");
   return VerifyLegacyCertificateRequest(request, key);
}

// Positive and 63 bits wide, so that it fits the action log's 64-bit column.
static bool SetRandomSerialNumber(X509 *certificate)
{
   uint64_t serial = 0;
   while (serial == 0)
   {
      if (RAND_bytes(reinterpret_cast<unsigned char *>(&serial), sizeof(serial)) != 1)
         return false;
      // Clears the sign bit. A draw of 0x8000000000000000 becomes 0 here, and the loop draws
      // again.
      serial &= INT64_MAX;
   }
   return ASN1_INTEGER_set_int64(X509_get_serialNumber(certificate), static_cast<int64_t>(serial)) == 1;
}

static bool SetSubject(X509 *certificate, X509_REQ *request, const char *ouOverride, const char *cnOverride)
{
   // Works on a copy: the request's own name is borrowed, and the request still has to be verified
   // with its subject unaltered. X509_set_subject_name copies in turn, so the duplicate is freed
   // either way.
   X509_NAME *subject = X509_NAME_dup(X509_REQ_get_subject_name(request));
   if (subject == nullptr)
      return false;
   if (ouOverride != nullptr)
      ReplaceNameEntry(subject, NID_organizationalUnitName, "OU", ouOverride);
   if (cnOverride != nullptr)
      ReplaceNameEntry(subject, NID_commonName, "CN", cnOverride);
   bool set = X509_set_subject_name(certificate, subject) == 1;
   X509_NAME_free(subject);
   return set;
}

// Returns a certificate the caller owns, or null. A null override keeps what the request's subject
// says.
X509 *IssueCertificate(X509_REQ *request, const char *ouOverride, const char *cnOverride, int validityDays, bool legacyAgent)
{
   ovlog_debug_tag(CA_DEBUG_TAG, 4, L"IssueCertificate: new certificate request (CN override: %hs, OU override: %hs)",
                   (cnOverride != nullptr) ? cnOverride : "<not set>", (ouOverride != nullptr) ? ouOverride : "<not set>");
   if (!g_internalCAPair.isComplete())
      return IssueFailed(L"CA certificate not set", nullptr);
   if (X509_REQ_get_subject_name(request) == nullptr)
      return IssueFailed(L"cannot get subject from certificate request", nullptr);
   X509 *certificate = X509_new();
   if (certificate == nullptr)
      return IssueFailed(L"call to X509_new() failed", nullptr);
   // Versions count from zero, so 2 stands for X.509 v3.
   if (X509_set_version(certificate, 2) != 1)
      return IssueFailed(L"call to X509_set_version() failed", certificate);
   if (!SetRandomSerialNumber(certificate))
      return IssueFailed(L"cannot set certificate serial number", certificate);
   if (!SetSubject(certificate, request, ouOverride, cnOverride))
      return IssueFailed(L"call to X509_set_subject_name() failed", certificate);
   // The issuer must equal the CA's subject, or a peer building the chain would not find the CA.
   if (X509_set_issuer_name(certificate, X509_get_subject_name(g_internalCAPair.certificate())) != 1)
      return IssueFailed(L"call to X509_set_issuer_name() failed", certificate);
   // Borrowed from the request, so none of the exits below frees it.
   EVP_PKEY *key = X509_REQ_get0_pubkey(request);
   if (key == nullptr)
      return IssueFailed(L"call to X509_REQ_get_pubkey() failed", certificate);
   if (!VerifyRequest(request, key, legacyAgent))
      return IssueFailed(L"certificate request verification failed", certificate);
   if (X509_set_pubkey(certificate, key) != 1)
      return IssueFailed(L"call to X509_set_pubkey() failed", certificate);
   if (X509_gmtime_adj(X509_getm_notBefore(certificate), 0) == nullptr)
      return IssueFailed(L"cannot set start time", certificate);
   // The offset is in seconds from now: 365 days give 31,536,000. Widening before the
   // multiplication matters where long has 64 bits, since 24,856 days already exceed a 32-bit int.
   if (X509_gmtime_adj(X509_getm_notAfter(certificate), static_cast<long>(validityDays) * 86400) == nullptr)
      return IssueFailed(L"cannot set end time", certificate);
   // X509_sign returns the signature's size, so success is a positive number rather than 1.
   if (X509_sign(certificate, g_internalCAPair.key(), EVP_sha256()) <= 0)
      return IssueFailed(L"call to X509_sign() failed", certificate);
   char subject[512];
   X509_NAME_oneline(X509_get_subject_name(certificate), subject, sizeof(subject));
   ovlog_debug_tag(CA_DEBUG_TAG, 4, L"IssueCertificate: new certificate with subject \"%hs\" issued successfully", subject);
   return certificate;
}

// Hashes the DER form of the public key with SHA-256 into 64 upper-case hex digits, so buffer
// needs room for 65 characters. On false it is untouched.
bool GetPublicKeyFingerprint(EVP_PKEY *key, wchar_t *buffer)
{
   unsigned char *der = nullptr;
   int size = i2d_PUBKEY(key, &der);
   if (size <= 0)
      return false;
   unsigned char hash[SHA256_DIGEST_LENGTH];
   SHA256(der, static_cast<size_t>(size), hash);
   OPENSSL_free(der);
   for (int i = 0; i < SHA256_DIGEST_LENGTH; i++)
      swprintf(&buffer[i * 2], 3, L"%02X", hash[i]);
   return true;
}
