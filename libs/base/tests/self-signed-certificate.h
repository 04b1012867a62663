// A self-signed certificate for "localhost" valid for an hour, for the
// server side of TLS tests. Released with X509_free.
#pragma once

#include "ovcp-crypto.h"

#include <openssl/x509.h>

inline X509 *SelfSignedCertificate(EVP_PKEY *key)
{
   X509 *cert = X509_new();
   X509_set_version(cert, 2);
   ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
   X509_gmtime_adj(X509_getm_notBefore(cert), 0);
   X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
   X509_set_pubkey(cert, key);
   X509_NAME *name = X509_get_subject_name(cert);
   X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("localhost"), -1, -1, 0);
   X509_set_issuer_name(cert, name);
   X509_sign(cert, key, EVP_sha256());
   return cert;
}

// A 2048-bit RSA key with its self-signed certificate, for a test suite's
// server side; both are released with it.
struct SelfSignedIdentity
{
   EVP_PKEY *key;
   X509 *certificate;

   SelfSignedIdentity() : key(RSAGenerateKey(2048)), certificate(SelfSignedCertificate(key)) {}
   ~SelfSignedIdentity()
   {
      X509_free(certificate);
      RSAFree(key);
   }
   SelfSignedIdentity(const SelfSignedIdentity &) = delete;
   SelfSignedIdentity &operator=(const SelfSignedIdentity &) = delete;
};
