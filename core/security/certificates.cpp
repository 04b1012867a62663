// The server certificate and its private key, read once at start-up from
// the files the configuration names, and the TLS contexts built on them.
#include "certificate-files.h"
#include "certificate-pairs.h"
#include "ovcore-kernel-config.h"
#include "ovcore-security-ca.h"
#include "ovcore-security-user-certificates.h"
#include "ovcore-security.h"

#include <ovlog.h>
#include <ovtext.h>
#include <ovtls-certificate.h>
#include <ovunicode.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <sys/stat.h>

// LoadServerCertificate fills the global server pair; the TLS set-up functions and the subject
// getters then read it from there. A server context cannot do without the pair and also gets a
// trust store, built anew from the configured locations and the internal CA, so both pairs must be
// in place before it is set up. An agent tunnel context does without the pair when none is loaded.
// CleanupServerCertificates empties both pairs.
#define CERTIFICATE_DEBUG_TAG L"crypto.cert"

CertificatePair g_serverCertificatePair;
CertificatePair g_internalCAPair;

// Both free calls accept null, which is what makes the first set() and clear() work. The old pair
// is released before the new pointers are stored, so the arguments must be references the caller
// gives up, not the ones this pair already holds.
void CertificatePair::set(X509 *certificate, EVP_PKEY *key)
{
   X509_free(m_certificate);
   EVP_PKEY_free(m_key);
   m_certificate = certificate;
   m_key = key;
}

// The pair that target held before is freed by set(). Nulling the members afterwards leaves one
// owner; target must be a different pair.
void CertificatePair::moveTo(CertificatePair *target)
{
   target->set(m_certificate, m_key);
   m_certificate = nullptr;
   m_key = nullptr;
}

EVP_PKEY *MessageEncryptionKeyOf(EVP_PKEY *key)
{
   return ((key != nullptr) && (EVP_PKEY_base_id(key) == EVP_PKEY_RSA)) ? key : nullptr;
}

// Success does not imply a key in *key: with an EC certificate the pair is loaded and serves TLS,
// yet *key stays null. The key returned is borrowed from the pair. When loading fails, the pair
// held before stays.
bool LoadServerCertificate(EVP_PKEY **key)
{
   *key = nullptr;
   X509 *certificate;
   EVP_PKEY *privateKey;
   if (!LoadCertificateFromFiles(g_tunnelCertificate, L"Server", &certificate, &privateKey))
      return false;
   g_serverCertificatePair.set(certificate, privateKey);
   *key = MessageEncryptionKeyOf(privateKey);
   return true;
}

bool IsServerCertificateLoaded()
{
   return g_serverCertificatePair.isComplete();
}

// A path that cannot be examined counts as a file, so a missing location fails later in
// X509_STORE_load_file and is logged there.
static bool IsFolder(const wchar_t *path)
{
   // UTF-8 needs up to four bytes for a character, hence the factor.
   char utf8[MAX_PATH * 4];
   wchar_to_utf8(path, -1, utf8, sizeof(utf8));
   struct stat st;
   return (stat(utf8, &st) == 0) && S_ISDIR(st.st_mode);
}

static bool AddTrustedLocation(X509_STORE *store, const wchar_t *path)
{
   char utf8[MAX_PATH * 4];
   wchar_to_utf8(path, -1, utf8, sizeof(utf8));
   bool added = IsFolder(path) ? (X509_STORE_load_path(store, utf8) == 1) : (X509_STORE_load_file(store, utf8) == 1);
   if (!added)
      ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"Cannot add trusted certificate \"%ls\" to the trust store", path);
   return added;
}

X509_STORE *CreateTrustedCertificatesStore()
{
   X509_STORE *store = X509_STORE_new();
   if (store == nullptr)
      return nullptr;
   bool complete = true;
   // The call stands before "&& complete" so that the remaining locations are still tried, and
   // their failures logged, after one has failed.
   for (int i = 0; i < g_trustedCertificates.size(); i++)
      complete = AddTrustedLocation(store, g_trustedCertificates.get(i)) && complete;
   X509 *ca = g_internalCAPair.certificate();
   // The store takes its own reference, so the CA certificate still belongs to its pair.
   if ((ca != nullptr) && (X509_STORE_add_cert(store, ca) != 1))
      complete = false;
   // A store lacking one location would refuse peers that chain to it, so a partial store is
   // dropped rather than returned.
   if (!complete)
   {
      X509_STORE_free(store);
      return nullptr;
   }
   return store;
}

// Logs and hands the verdict back unchanged; returning 1 for a failed check would make the library
// accept the chain.
static int CertificateVerifyCallback(int success, X509_STORE_CTX *context)
{
   if (success == 0)
   {
      X509 *certificate = X509_STORE_CTX_get_current_cert(context);
      int error = X509_STORE_CTX_get_error(context);
      char subject[1024] = "";
      // Some verification errors concern no particular certificate, and the subject is then logged
      // as empty.
      if (certificate != nullptr)
         X509_NAME_oneline(X509_get_subject_name(certificate), subject, sizeof(subject));
      ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 4, L"Certificate \"%hs\" verification error %d (%hs) at depth %d", subject, error,
                      X509_verify_cert_error_string(error), X509_STORE_CTX_get_error_depth(context));
   }
   return success;
}

bool SetupServerTlsContext(SSL_CTX *context)
{
   if (!IsServerCertificateLoaded())
   {
      ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"SetupServerTlsContext: server certificate not loaded");
      return false;
   }
   X509_STORE *store = CreateTrustedCertificatesStore();
   if (store == nullptr)
   {
      ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"SetupServerTlsContext: cannot create certificate store");
      return false;
   }
   // Set on the store because SSL_CTX_set_verify below gets no callback, which leaves this one in
   // effect.
   X509_STORE_set_verify_cb(store, CertificateVerifyCallback);
   // The context owns the store from here on, so the failure path below must not free it.
   SSL_CTX_set_cert_store(context, store);
   // The certificate goes first: SSL_CTX_use_PrivateKey then checks the key against it and refuses
   // one that does not match. The context takes references of its own to both.
   if ((SSL_CTX_use_certificate(context, g_serverCertificatePair.certificate()) != 1) ||
       (SSL_CTX_use_PrivateKey(context, g_serverCertificatePair.key()) != 1))
      return false;
   // Unbound agents and syslog senders come without a certificate; one that
   // is presented must still be trusted.
   SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
   return true;
}

bool SetupAgentTunnelTlsContext(SSL_CTX *context)
{
   if (!IsServerCertificateLoaded())
   {
      ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 5, L"SetupAgentTunnelTlsContext: server certificate not loaded, connecting without client certificate");
      return true;
   }
   if ((SSL_CTX_use_certificate(context, g_serverCertificatePair.certificate()) != 1) ||
       (SSL_CTX_use_PrivateKey(context, g_serverCertificatePair.key()) != 1))
   {
      ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"SetupAgentTunnelTlsContext: cannot set server certificate");
      return false;
   }
   return true;
}

void InitCertificates()
{
   InitCertificateActionLog();
   LoadTrustedCertificateStore();
}

// On false the buffer is left untouched. A longer value is cut to size - 1 characters: with size
// 3, "DE" fits together with its terminator.
static bool GetServerCertificateField(int nid, wchar_t *buffer, size_t size)
{
   if (g_serverCertificatePair.certificate() == nullptr)
      return false;
   String value = GetCertificateSubjectField(g_serverCertificatePair.certificate(), nid);
   if (value.isEmpty())
      return false;
   wcslcpy(buffer, value, size);
   return true;
}

bool GetServerCertificateCountry(wchar_t *buffer, size_t size)
{
   return GetServerCertificateField(NID_countryName, buffer, size);
}

bool GetServerCertificateOrganization(wchar_t *buffer, size_t size)
{
   return GetServerCertificateField(NID_organizationName, buffer, size);
}

void CleanupServerCertificates()
{
   g_serverCertificatePair.clear();
   CleanupInternalCACertificate();
}
