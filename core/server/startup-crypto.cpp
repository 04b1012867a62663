// Cryptography of the server: the ciphers agent links may use, the server
// certificate, and the RSA key with which agents wrap session keys. The key
// is kept in "server_key" of the data directory as an unencrypted PKCS#8 PEM
// file that only the server's account can read; it is generated once and
// reused, so agents see the same public key after a restart.
#include "ovcore-comm.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-security.h"
#include "server-internal.h"

#include <ovcp-crypto.h>
#include <ovlog.h>
#include <ovsrv-server-key.h>
#include <ovsrvagent.h>

#include <openssl/ssl.h>

static const int SERVER_KEY_BITS = 4096;

EVP_PKEY *g_serverKey = nullptr;
static bool s_serverKeyOwned = false;

void FreeServerKey()
{
   if (s_serverKeyOwned)
      RSAFree(g_serverKey);
   g_serverKey = nullptr;
   s_serverKeyOwned = false;
}

static void SetAgentEncryptionPolicy()
{
   int policy = ConfigReadInt(L"Agent.DefaultEncryptionPolicy", 1);
   SetAgentDEP(((policy >= 0) && (policy <= 3)) ? policy : 1);
}

// Only the cipher set can stop the start-up: without a server key agents
// still connect, unencrypted.
bool InitServerCryptography(const wchar_t *dataDirectory)
{
   if (!InitCryptoLib(ConfigReadULong(L"Server.AllowedCiphers", 127)))
   {
      ovlog_write_tag(OVLOG_ERROR, L"startup", L"Failed to initialize cryptography module");
      return false;
   }
   ovlog_debug_tag(L"crypto", 4, L"Supported ciphers: %ls", OVCPGetSupportedCiphersAsText().cstr());
   OPENSSL_init_ssl(0, nullptr);

   EVP_PKEY *certificateKey = nullptr;
   if (LoadServerCertificate(&certificateKey))
      ovlog_write_tag(OVLOG_INFO, L"crypto", L"Server certificate loaded");
   if (InitTunnelCertificates())
      ovlog_write_tag(OVLOG_INFO, L"crypto", L"Using auto-generated self-signed certificates for agent tunnels");

   if (certificateKey != nullptr)
   {
      ovlog_debug_tag(L"crypto", 1, L"Using server certificate key");
      g_serverKey = certificateKey;
      s_serverKeyOwned = false;
   }
   else
   {
      g_serverKey = LoadOrCreateServerKey(ServerKeyFilePath(dataDirectory), SERVER_KEY_BITS, ServerKeySaving::Keep, nullptr);
      s_serverKeyOwned = true;
   }

   SetAgentEncryptionPolicy();
   return true;
}
