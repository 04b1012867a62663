// PEM certificates and private keys read from the files the configuration
// names; null when a file cannot be opened or holds none.
#pragma once

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

X509 *ReadCertificate(const wchar_t *path);
// password may be empty for an unencrypted key.
EVP_PKEY *ReadPrivateKey(const wchar_t *path, const char *password);
