// The revocation list cache: each list kept by its file or URL, a list that cannot be read
// again keeps the last good copy, and a certificate is revoked when a list its issuer signed
// names it.
#include "ovagent-crl.h"

#include <ovmutex.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <map>
#include <string>

static Mutex s_crlLock;
// Location (file name or URL) to its last read list; null when unreadable.
static std::map<std::string, X509_CRL *> s_crls;

static const char FILE_URL_PREFIX[] = "file://";

static std::string FileOfLocation(const std::string &location)
{
   return (location.compare(0, sizeof(FILE_URL_PREFIX) - 1, FILE_URL_PREFIX) == 0) ? location.substr(sizeof(FILE_URL_PREFIX) - 1)
                                                                                   : location;
}

static bool IsReadableLocation(const std::string &location)
{
   return location.find("://") == std::string::npos || location.compare(0, sizeof(FILE_URL_PREFIX) - 1, FILE_URL_PREFIX) == 0;
}

// PEM or DER.
static X509_CRL *ReadCrlFile(const std::string &fileName)
{
   BIO *file = BIO_new_file(fileName.c_str(), "rb");
   if (file == nullptr)
      return nullptr;
   X509_CRL *crl = PEM_read_bio_X509_CRL(file, nullptr, nullptr, nullptr);
   if (crl == nullptr)
   {
      BIO_reset(file);
      crl = d2i_X509_CRL_bio(file, nullptr);
   }
   BIO_free(file);
   return crl;
}

static void LoadLocation(const std::string &location)
{
   X509_CRL *crl = IsReadableLocation(location) ? ReadCrlFile(FileOfLocation(location)) : nullptr;
   auto entry = s_crls.find(location);
   if (entry != s_crls.end())
   {
      if (crl == nullptr)
         return; // keep the last good list
      X509_CRL_free(entry->second);
      entry->second = crl;
   }
   else
   {
      s_crls.emplace(location, crl);
   }
}

void AddLocalCRL(const char *fileName)
{
   LockGuard guard(s_crlLock);
   LoadLocation(fileName);
}

void AddRemoteCRL(const char *url, bool allowDownload)
{
   LockGuard guard(s_crlLock);
   if (s_crls.count(url) == 0)
   {
      if (allowDownload)
         LoadLocation(url);
      else
         s_crls.emplace(url, nullptr);
   }
}

void ReloadAllCRLs()
{
   LockGuard guard(s_crlLock);
   for (auto &entry : s_crls)
      LoadLocation(entry.first);
}

bool IsCertificateRevoked(X509 *certificate, X509 *issuer)
{
   EVP_PKEY *issuerKey = X509_get0_pubkey(issuer);
   LockGuard guard(s_crlLock);
   for (auto &entry : s_crls)
   {
      X509_CRL *crl = entry.second;
      if ((crl == nullptr) || (X509_NAME_cmp(X509_CRL_get_issuer(crl), X509_get_subject_name(issuer)) != 0) || (issuerKey == nullptr) ||
          (X509_CRL_verify(crl, issuerKey) != 1))
         continue;
      X509_REVOKED *revoked = nullptr;
      if (X509_CRL_get0_by_cert(crl, &revoked, certificate) == 1)
         return true;
   }
   return false;
}
