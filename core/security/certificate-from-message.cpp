// The certificate and signature a client's login request carries, the
// certificate decoded from its DER form.
#include "ovcore-security-auth.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <openssl/x509.h>

// Takes the certificate and signature out of a login request and runs the caller's check on them,
// returning its result code or the code for a missing part.
X509 *CertificateFromMessage(const OVCPMessage &request)
{
   size_t size = 0;
   const uint8_t *der = request.getBinaryFieldPtr(VID_CERTIFICATE, &size);
   if ((der == nullptr) || (size == 0))
      return nullptr;
   return d2i_X509(nullptr, &der, static_cast<long>(size));
}

uint32_t WithLoginCertificate(const OVCPMessage &request, const LoginCertificateCheck &check)
{
   X509 *certificate = CertificateFromMessage(request);
   size_t signatureLength = 0;
   const uint8_t *signature = request.getBinaryFieldPtr(VID_SIGNATURE, &signatureLength);
   uint32_t rcc;
   if (certificate == nullptr)
      rcc = RCC_CERTIFICATE_INVALID;
   else if ((signature == nullptr) || (signatureLength == 0))
      rcc = RCC_INVALID_REQUEST;
   else
      rcc = check(certificate, signature, signatureLength);
   // The check must not keep the pointer without taking its own reference, because the certificate
   // is released here. X509_free accepts the null of the invalid case.
   X509_free(certificate);
   return rcc;
}
