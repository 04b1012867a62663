// Fields of X.509 certificates as the server's certificate checks read
// them. Texts are wide; a field that is missing gives an empty text.
//
// Thread-safety: any thread; the certificate is only read.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <string>

typedef struct x509_st X509;

// "C=..,O=..,OU=..,CN=.." in the order of the name's entries.
String GetCertificateSubjectString(X509 *certificate);
String GetCertificateIssuerString(X509 *certificate);
// The first subject entry with that NID (NID_commonName, ...).
String GetCertificateSubjectField(X509 *certificate, int nid);
String GetCertificateCN(X509 *certificate);
String GetCertificateOU(X509 *certificate);
// The template OID of the certificate template extension (1.3.6.1.4.1.311.21.7).
String GetCertificateTemplateId(X509 *certificate);
// Seconds since 1970; 0 when the time cannot be read.
int64_t GetCertificateExpirationTime(X509 *certificate);
int64_t GetCertificateIssueTime(X509 *certificate);
// The first URI of the CRL distribution points, UTF-8; empty when none.
std::string GetCertificateCRLDistributionPoint(X509 *certificate);
