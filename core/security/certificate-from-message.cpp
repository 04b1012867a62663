// The certificate a client's login request carries, decoded from its DER form.
#include "ovcore-security-auth.h"

#include <ovcp-fields.h>
#include <ovcp.h>

#include <openssl/x509.h>

X509 *CertificateFromMessage(const OVCPMessage &request)
{
   size_t size = 0;
   const uint8_t *der = request.getBinaryFieldPtr(VID_CERTIFICATE, &size);
   if ((der == nullptr) || (size == 0))
      return nullptr;
   return d2i_X509(nullptr, &der, static_cast<long>(size));
}
