// When the server certificate expires.
//
// Thread-safety: any thread.
#pragma once

#include <ovstring.h>

#include <ctime>

// Local date "%Y-%m-%d"; empty when there is no certificate.
String GetServerCertificateExpirationDate();
// Seconds since 1970; 0 when there is no certificate.
time_t GetServerCertificateExpirationTime();
// Whole days until it expires, truncated toward zero; -1 when there is no
// certificate.
int GetServerCertificateDaysUntilExpiration();
