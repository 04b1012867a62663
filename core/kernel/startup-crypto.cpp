// Cryptography of the server: the ciphers agent links may use, the server
// certificate, and the RSA key with which agents wrap session keys. The key
// is kept in "server_key" of the data directory as an unencrypted PKCS#8 PEM
// file that only the server's account can read; it is generated once and
// reused, so agents see the same public key after a restart.
#include "ovcore-comm.h"
#include "ovcore-configvars.h"
#include "ovcore-security.h"
#include "server-internal.h"

#include <ovcp-crypto.h>
#include <ovlog.h>
#include <ovsrvagent.h>
#include <ovunicode.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

static const int SERVER_KEY_BITS = 4096;

EVP_PKEY *g_serverKey = nullptr;
static bool s_serverKeyOwned = false;

// Written to a fresh file beside the target, then renamed over it: the key
// never sits in a file with wider rights, and a broken old file is replaced
// whole.
static bool SaveServerKey(EVP_PKEY *key, const std::string &path)
{
   std::string temporaryPath = path + ".new";
   unlink(temporaryPath.c_str());
   int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
   if (fd == -1)
      return false;
   FILE *file = fdopen(fd, "w");
   if (file == nullptr)
   {
      close(fd);
      unlink(temporaryPath.c_str());
      return false;
   }
   bool written = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
   written = (fflush(file) == 0) && (fsync(fileno(file)) == 0) && written;
   fclose(file);
   if (!written || rename(temporaryPath.c_str(), path.c_str()) != 0)
   {
      unlink(temporaryPath.c_str());
      return false;
   }
   return true;
}

EVP_PKEY *LoadOrCreateServerKey(const wchar_t *dataDirectory, bool *saved)
{
   *saved = true;
   char *folder = UTF8StringFromWideString(dataDirectory);
   std::string path = std::string(folder) + "/server_key";
   MemFree(folder);

   EVP_PKEY *key = RSALoadKeyFromPEMFile(path.c_str());
   if (key != nullptr)
      return key;

   ovlog_debug_tag(L"crypto", 1, L"Generating RSA key pair...");
   key = RSAGenerateKey(SERVER_KEY_BITS);
   if (key == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, L"crypto", L"Failed to generate RSA key");
      return nullptr;
   }
   if (!SaveServerKey(key, path))
   {
      ovlog_write_tag(OVLOG_ERROR, L"crypto", L"Cannot save server key to file \"%s\"", path.c_str());
      *saved = false;
   }
   return key;
}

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
      bool saved;
      g_serverKey = LoadOrCreateServerKey(dataDirectory, &saved);
      s_serverKeyOwned = true;
   }

   SetAgentEncryptionPolicy();
   return true;
}
