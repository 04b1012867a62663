#include "ovcore-security.h"

bool LoadServerCertificate(EVP_PKEY **key)
{
   *key = nullptr;
   return false;
}

void InitCertificates() {}

void CleanupServerCertificates() {}
