#include "ovcp-crypto.h"

String OVCPGetSupportedCiphersAsText()
{
   static const struct
   {
      int cipher;
      const wchar_t *name;
   } ciphers[] = {{OVCP_CIPHER_AES_256_GCM, L"AES-256-GCM"}, {OVCP_CIPHER_CHACHA20_POLY1305, L"ChaCha20-Poly1305"}};

   // A cipher counts only when the crypto library of this process can run it.
   static const uint8_t probeKey[OVCP_SESSION_KEY_LENGTH] = {};
   StringBuffer text;
   for (const auto &c : ciphers)
   {
      if ((OVCP_SUPPORTED_CIPHERS & (1 << c.cipher)) == 0 ||
          OVCPEncryptionContext::create(c.cipher, probeKey, sizeof(probeKey), true) == nullptr)
         continue;
      if (!text.isEmpty())
         text.append(L", ");
      text.append(c.name);
   }
   return text;
}
