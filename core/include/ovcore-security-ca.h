// The internal certificate authority that issues agent certificates, the
// server certificate's subject fields and the certificate action log.
//
// Thread-safety: the CA pair is loaded once at start-up and only read
// afterwards; issuing and logging may run on any thread.
#pragma once

#include <ovuuid.h>

#include <cstddef>
#include <cstdint>

typedef struct X509_req_st X509_REQ;
typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

#define CERTIFICATE_OPERATION_ISSUED 1
#define CERTIFICATE_OPERATION_REVOKED 2
#define CERTIFICATE_TYPE_AGENT 2

// From the files g_internalCACertificate names; false when none is set, the
// pair cannot be read or the key is not the certificate's.
bool LoadInternalCACertificate();
void CleanupInternalCACertificate();
// A certificate signed by the internal CA for the request, with a random
// positive 63-bit serial number and the OU and CN entries (UTF-8, may be
// null) replacing the request's; null on any failure (logged). legacyAgent also accepts a request whose signature
// verifies only without the PKCS#10 version check. The caller frees it.
X509 *IssueCertificate(X509_REQ *request, const char *ouOverride, const char *cnOverride, int validityDays, bool legacyAgent);

// SHA-256 of the key's DER SubjectPublicKeyInfo as 64 hexadecimal digits
// (buffer of at least 65 characters).
bool GetPublicKeyFingerprint(EVP_PKEY *key, wchar_t *buffer);
// Subject entries of the server certificate; false without one or the entry.
bool GetServerCertificateCountry(wchar_t *buffer, size_t size);
bool GetServerCertificateOrganization(wchar_t *buffer, size_t size);

// Continues the record ids of certificate_action_log after the stored ones.
void InitCertificateActionLog();
void LogCertificateAction(int operation, uint32_t userId, uint32_t nodeId, const uuid &nodeGuid, int certificateType, X509 *certificate);
void LogCertificateAction(int operation, uint32_t userId, uint32_t nodeId, const uuid &nodeGuid, int certificateType,
                          const wchar_t *subject, int64_t serial);
