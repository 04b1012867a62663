// Certificate logins of users: a client proves it holds the key of a
// certificate by signing the session's challenge, the certificate must
// verify against the trusted store (configured CA locations, the internal
// CA, the registered revocation lists), and it must map to the user by the
// user's mapping method and data. Certificates the internal CA issued are
// agent certificates and never log a user in. The mapping data users and
// nodes store is normalised here too.
//
// Thread-safety: any thread; one mutex guards the trusted store, held for
// a whole check and while the store is rebuilt.
#pragma once

#include <ovstring.h>

#include <cstddef>
#include <cstdint>

typedef struct x509_st X509;

enum CertificateMappingMethod : int
{
   MAP_CERTIFICATE_BY_SUBJECT = 0,
   MAP_CERTIFICATE_BY_PUBKEY = 1,
   MAP_CERTIFICATE_BY_CN = 2,
   MAP_CERTIFICATE_BY_TEMPLATE_ID = 3
};

// Rebuilds the trusted store from the "TrustedCertificate" locations and the
// internal CA, and registers the "CRL" locations with the revocation cache.
void LoadTrustedCertificateStore();

// True when the signature (PKCS #1 v1.5, SHA-1) over the 256-byte challenge
// verifies with the certificate's RSA key, the certificate verifies against
// the trusted store, is not revoked, was not issued by the internal CA and
// matches loginName by the method and mappingData (null counts as empty).
// The certificate stays the caller's.
bool ValidateUserCertificate(X509 *certificate, const wchar_t *loginName, const uint8_t *challenge, const uint8_t *signature,
                             size_t signatureLength, CertificateMappingMethod method, const wchar_t *mappingData);

// Mapping data as it is stored: trimmed, at most 500 characters; for
// publicKey a PEM key or certificate, a hexadecimal DER key or a fingerprint
// becomes the key's 64-digit fingerprint. False when the data is refused;
// *normalized stays empty when there is no data.
bool NormalizeCertificateMappingData(CertificateMappingMethod method, const wchar_t *data, String *normalized);
