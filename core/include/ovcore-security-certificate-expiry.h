// When the server certificate expires. Until certificates are built the
// server has none.
//
// Thread-safety: any thread.
#pragma once

#include <ovstring.h>

#include <ctime>

// "%Y-%m-%d"; empty when there is no certificate.
String GetServerCertificateExpirationDate();
// Seconds since 1970; 0 when there is no certificate.
time_t GetServerCertificateExpirationTime();
// Whole days until it expires; -1 when there is no certificate.
int GetServerCertificateDaysUntilExpiration();
