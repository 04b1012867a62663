// The server certificate and its private key, read once at start-up from
// the files the configuration names, and the TLS server contexts built on
// them. The key is read from the certificate file when no key file is given.
#include "certificate-files.h"
#include "ovcore-kernel-config.h"
#include "ovcore-security-ca.h"
#include "ovcore-security.h"

#include <ovlog.h>
#include <ovtext.h>
#include <ovtls-certificate.h>
#include <ovunicode.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#define CERTIFICATE_DEBUG_TAG L"crypto.cert"

static X509 *s_serverCertificate = nullptr;
static EVP_PKEY *s_serverCertificateKey = nullptr;

static BIO *OpenFile(const wchar_t *path)
{
   char utf8[MAX_PATH * 4];
   wchar_to_utf8(path, -1, utf8, sizeof(utf8));
   return BIO_new_file(utf8, "r");
}

X509 *ReadCertificate(const wchar_t *path)
{
   BIO *file = OpenFile(path);
   if (file == nullptr)
      return nullptr;
   X509 *certificate = PEM_read_bio_X509(file, nullptr, nullptr, nullptr);
   BIO_free(file);
   return certificate;
}

EVP_PKEY *ReadPrivateKey(const wchar_t *path, const char *password)
{
   BIO *file = OpenFile(path);
   if (file == nullptr)
      return nullptr;
   EVP_PKEY *key = PEM_read_bio_PrivateKey(file, nullptr, nullptr, const_cast<char *>(password));
   BIO_free(file);
   return key;
}

bool LoadServerCertificate(EVP_PKEY **key)
{
   *key = nullptr;
   const CertificateFiles &files = g_serverCertificate;
   if (files.certificate[0] == 0)
      return false;
   X509 *certificate = ReadCertificate(files.certificate);
   EVP_PKEY *privateKey = ReadPrivateKey((files.key[0] != 0) ? files.key : files.certificate, files.password);
   if ((certificate == nullptr) || (privateKey == nullptr) || (X509_check_private_key(certificate, privateKey) != 1))
   {
      ovlog_write_tag(OVLOG_ERROR, CERTIFICATE_DEBUG_TAG, L"Cannot load server certificate from \"%ls\"", files.certificate);
      X509_free(certificate);
      EVP_PKEY_free(privateKey);
      return false;
   }
   s_serverCertificate = certificate;
   s_serverCertificateKey = privateKey;
   *key = privateKey;
   return true;
}

bool IsServerCertificateLoaded()
{
   return (s_serverCertificate != nullptr) && (s_serverCertificateKey != nullptr);
}

static bool AddTrustedCertificate(X509_STORE *store, const wchar_t *path)
{
   X509 *certificate = ReadCertificate(path);
   bool added = (certificate != nullptr) && (X509_STORE_add_cert(store, certificate) == 1);
   X509_free(certificate);
   if (!added)
      ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"Cannot add trusted certificate \"%ls\" to the trust store", path);
   return added;
}

static X509_STORE *BuildTrustStore()
{
   X509_STORE *store = X509_STORE_new();
   if (store == nullptr)
      return nullptr;
   bool complete = true;
   for (int i = 0; i < g_trustedCertificates.size(); i++)
      complete = AddTrustedCertificate(store, g_trustedCertificates.get(i)) && complete;
   if (g_internalCACertificate.certificate[0] != 0)
      complete = AddTrustedCertificate(store, g_internalCACertificate.certificate) && complete;
   if (!complete)
   {
      X509_STORE_free(store);
      return nullptr;
   }
   return store;
}

bool SetupServerTlsContext(SSL_CTX *context)
{
   if (!IsServerCertificateLoaded())
      return false;
   X509_STORE *store = BuildTrustStore();
   if (store == nullptr)
      return false;
   SSL_CTX_set_cert_store(context, store);
   if ((SSL_CTX_use_certificate(context, s_serverCertificate) != 1) || (SSL_CTX_use_PrivateKey(context, s_serverCertificateKey) != 1))
      return false;
   // Clients may come without a certificate; one that brings one must be trusted.
   SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
   return true;
}

bool SetupAgentTunnelTlsContext(SSL_CTX *context)
{
   if (!IsServerCertificateLoaded())
      return true;
   return (SSL_CTX_use_certificate(context, s_serverCertificate) == 1) && (SSL_CTX_use_PrivateKey(context, s_serverCertificateKey) == 1);
}

void InitCertificates()
{
   InitCertificateActionLog();
}

static bool GetServerCertificateField(int nid, wchar_t *buffer, size_t size)
{
   if (s_serverCertificate == nullptr)
      return false;
   String value = GetCertificateSubjectField(s_serverCertificate, nid);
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
   X509_free(s_serverCertificate);
   EVP_PKEY_free(s_serverCertificateKey);
   s_serverCertificate = nullptr;
   s_serverCertificateKey = nullptr;
   CleanupInternalCACertificate();
}
