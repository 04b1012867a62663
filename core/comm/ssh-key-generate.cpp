// Generated SSH keys: the RSA private key in PEM form and its public key
// line in the OpenSSH format of RFC 4253.
#include "ovcore-comm-ssh-keys.h"

#include <ovbase64.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

// RFC 7468: every PEM reader takes bodies wrapped at 64 columns.
static const size_t PEM_LINE_LENGTH = 64;

static void AppendSshUInt32(std::vector<uint8_t> *blob, uint32_t value)
{
   for (int shift = 24; shift >= 0; shift -= 8)
      blob->push_back(static_cast<uint8_t>(value >> shift));
}

static void AppendSshString(std::vector<uint8_t> *blob, const uint8_t *data, size_t size)
{
   AppendSshUInt32(blob, static_cast<uint32_t>(size));
   blob->insert(blob->end(), data, data + size);
}

static void AppendSshMpint(std::vector<uint8_t> *blob, const BIGNUM *number)
{
   std::vector<uint8_t> bytes(static_cast<size_t>(BN_num_bytes(number)));
   BN_bn2bin(number, bytes.data());
   if (!bytes.empty() && (bytes[0] & 0x80))
      bytes.insert(bytes.begin(), 0);
   AppendSshString(blob, bytes.data(), bytes.size());
}

static bool EncodeRsaPrivateKeyPem(EVP_PKEY *key, std::string *pem)
{
   unsigned char *der = nullptr;
   int size = i2d_PrivateKey(key, &der); // PKCS #1 for an RSA key
   if (size <= 0)
      return false;
   char *body = Base64Encode(der, static_cast<size_t>(size));
   OPENSSL_free(der);
   std::string text(body);
   MemFree(body);
   *pem = "-----BEGIN RSA PRIVATE KEY-----\n";
   for (size_t i = 0; i < text.size(); i += PEM_LINE_LENGTH)
      *pem += text.substr(i, PEM_LINE_LENGTH) + "\n";
   *pem += "-----END RSA PRIVATE KEY-----";
   return true;
}

bool EncodeRsaSshKeyPair(EVP_PKEY *key, const wchar_t *name, std::string *privateKey, std::string *publicKey)
{
   BIGNUM *n = nullptr;
   BIGNUM *e = nullptr;
   bool complete =
       (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) == 1) && (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e) == 1);
   if (complete)
   {
      static const uint8_t TYPE[] = {'s', 's', 'h', '-', 'r', 's', 'a'};
      std::vector<uint8_t> blob;
      AppendSshString(&blob, TYPE, sizeof(TYPE));
      AppendSshMpint(&blob, e);
      AppendSshMpint(&blob, n);
      *publicKey = SshPublicKeyLine("ssh-rsa", blob.data(), blob.size(), name);
   }
   BN_free(n);
   BN_free(e);
   return complete && EncodeRsaPrivateKeyPem(key, privateKey);
}
