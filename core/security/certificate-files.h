// PEM certificates and private keys read from the files the configuration
// names or the server keeps in its data folder "cert"; null when a file
// cannot be opened or holds none.
#pragma once

struct CertificateFiles;
typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

X509 *ReadCertificate(const wchar_t *path);
// password may be empty for an unencrypted key.
EVP_PKEY *ReadPrivateKey(const wchar_t *path, const char *password);

// The pair the files name (the key from the certificate file when no key
// file is given; the pass phrase in its encrypted form or plain), both new
// for the caller; false, logged under label ("Server", "Internal CA"), when
// either cannot be read or the key is not the certificate's.
bool LoadCertificateFromFiles(const CertificateFiles &files, const wchar_t *label, X509 **certificate, EVP_PKEY **key);
