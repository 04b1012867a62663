// The expiry of the server's own certificate, as the internal metrics show it.
#include "certificate-pairs.h"
#include "ovcore-security-certificate-expiry.h"

#include <ovtls-certificate.h>

String GetServerCertificateExpirationDate()
{
   X509 *certificate = g_serverCertificatePair.certificate();
   if (certificate == nullptr)
      return String();
   time_t expiration = static_cast<time_t>(GetCertificateExpirationTime(certificate));
   struct tm local;
   localtime_r(&expiration, &local);
   wchar_t text[32];
   wcsftime(text, 32, L"%Y-%m-%d", &local);
   return String(text);
}

time_t GetServerCertificateExpirationTime()
{
   X509 *certificate = g_serverCertificatePair.certificate();
   return (certificate != nullptr) ? static_cast<time_t>(GetCertificateExpirationTime(certificate)) : 0;
}

int GetServerCertificateDaysUntilExpiration()
{
   X509 *certificate = g_serverCertificatePair.certificate();
   if (certificate == nullptr)
      return -1;
   // Truncated toward zero: 0 on the last day and after, negative once a whole day has passed.
   return static_cast<int>((GetCertificateExpirationTime(certificate) - static_cast<int64_t>(time(nullptr))) / 86400);
}
