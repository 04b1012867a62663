// The expiry of the server's own certificate; until the server has one there is no date.
#include "ovcore-security-certificate-expiry.h"

String GetServerCertificateExpirationDate()
{
   return String();
}

time_t GetServerCertificateExpirationTime()
{
   return 0;
}

int GetServerCertificateDaysUntilExpiration()
{
   return -1;
}
