// The ciphers OVCP sessions may use: those allowed by the settings that this process's crypto
// library can run, and their names as text.
#include "ovcp-crypto.h"

#include <atomic>

static std::atomic<uint32_t> s_allowedCiphers{OVCP_SUPPORTED_CIPHERS};

static const struct
{
   int cipher;
   const wchar_t *name;
} s_ciphers[] = {{OVCP_CIPHER_AES_256_GCM, L"AES-256-GCM"}, {OVCP_CIPHER_CHACHA20_POLY1305, L"ChaCha20-Poly1305"}};

// A cipher counts only when the crypto library of this process can run it.
static bool IsCipherRunnable(int cipher)
{
   static const uint8_t probeKey[OVCP_SESSION_KEY_LENGTH] = {};
   return OVCPEncryptionContext::create(cipher, probeKey, sizeof(probeKey), true) != nullptr;
}

uint32_t OVCPGetAllowedCiphers()
{
   return s_allowedCiphers;
}

bool InitCryptoLib(uint32_t allowedCiphers)
{
   s_allowedCiphers = allowedCiphers & OVCP_SUPPORTED_CIPHERS;
   for (const auto &c : s_ciphers)
   {
      if ((s_allowedCiphers & (1u << c.cipher)) != 0 && IsCipherRunnable(c.cipher))
         return true;
   }
   return false;
}

String OVCPGetSupportedCiphersAsText()
{
   StringBuffer text;
   for (const auto &c : s_ciphers)
   {
      if ((s_allowedCiphers & (1u << c.cipher)) == 0 || !IsCipherRunnable(c.cipher))
         continue;
      if (!text.isEmpty())
         text.append(L", ");
      text.append(c.name);
   }
   return text;
}
