// A PKCS#10 request as an agent makes one for the bind exchange: a subject
// of its own CN only (the server sets OU and CN), signed with its key.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

inline X509_REQ *NewAgentCertificateRequest(EVP_PKEY *key, const char *commonName)
{
   X509_REQ *request = X509_REQ_new();
   X509_REQ_set_version(request, 0);
   X509_NAME *name = X509_REQ_get_subject_name(request);
   X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
   X509_REQ_set_pubkey(request, key);
   X509_REQ_sign(request, key, EVP_sha256());
   return request;
}
