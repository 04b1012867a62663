// The server's two pairs, held from start-up to shutdown: the server
// certificate it presents on its TLS links and the internal CA that signs
// agent certificates. Set on the start-up thread before any listener
// starts, then only read.
#pragma once

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_store_st X509_STORE;

// A certificate and its private key, owned and freed together. No
// destructor frees them: the process-wide pairs would be freed after the
// TLS library's own clean-up at exit, so each pair is cleared explicitly.
class CertificatePair
{
   X509 *m_certificate = nullptr;
   EVP_PKEY *m_key = nullptr;

public:
   CertificatePair() = default;
   CertificatePair(const CertificatePair &) = delete;
   CertificatePair &operator=(const CertificatePair &) = delete;

   X509 *certificate() const { return m_certificate; }
   EVP_PKEY *key() const { return m_key; }
   bool isComplete() const { return (m_certificate != nullptr) && (m_key != nullptr); }
   // Takes both, freeing the pair held before; nulls clear it.
   void set(X509 *certificate, EVP_PKEY *key);
   void clear() { set(nullptr, nullptr); }
   // Hands both to target, leaving this pair empty.
   void moveTo(CertificatePair *target);
};

extern CertificatePair g_serverCertificatePair;
extern CertificatePair g_internalCAPair;

// The key agents wrap session keys with, when the pair's key can serve:
// RSA only. Owned by the pair.
EVP_PKEY *MessageEncryptionKeyOf(EVP_PKEY *key);

// The "TrustedCertificate" locations (PEM files, or folders of hashed
// certificate names) and the internal CA, new for the caller; null when a
// location cannot be read.
X509_STORE *CreateTrustedCertificatesStore();
