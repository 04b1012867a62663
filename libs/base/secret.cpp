// Stored passwords: encrypted into text and back with AES-256-GCM under a key derived from the
// login, buffers wiped after use, and the login the agents' shared secrets use.
#include "ovlibcrypto.h"
#include "ovlog.h"
#include "ovsecret.h"
#include "ovunicode.h"

#include <algorithm>
#include <openssl/core_names.h>
#include <string>
#include <vector>

static const size_t SALT_SIZE = 16;
static const size_t KEY_SIZE = 32;
static const size_t NONCE_SIZE = 12;
static const size_t TAG_SIZE = 16;
static const char KDF_INFO[] = "orvane stored password v1";
static const char AGENT_SECRET_LOGIN_VARIABLE[] = "ORVANE_AGENT_SECRET_LOGIN";
static const char DEFAULT_AGENT_SECRET_LOGIN[] = "secret";

namespace
{
// Byte buffer wiped on release, for keys and plain text.
class SecretBytes : public std::vector<unsigned char>
{
public:
   explicit SecretBytes(size_t size = 0) : std::vector<unsigned char>(size) {}
   ~SecretBytes()
   {
      if (!empty())
         LibCrypto().OPENSSL_cleanse(data(), size());
   }
};

class SecretString : public std::string
{
public:
   using std::string::string;
   ~SecretString()
   {
      if (!empty())
         LibCrypto().OPENSSL_cleanse(data(), size());
   }
};
} // namespace

// Key and nonce for one salt: HKDF-SHA256 with the login as input key material.
static bool DeriveKeyAndNonce(const char *login, const unsigned char *salt, SecretBytes *keyAndNonce)
{
   std::string ikm = std::string("login:") + login;
   EVP_KDF *kdf = LibCrypto().EVP_KDF_fetch(nullptr, "HKDF", nullptr);
   if (kdf == nullptr)
      return false;
   EVP_KDF_CTX *ctx = LibCrypto().EVP_KDF_CTX_new(kdf);
   LibCrypto().EVP_KDF_free(kdf);
   if (ctx == nullptr)
      return false;
   OSSL_PARAM params[] = {
       LibCrypto().OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char *>("SHA256"), 0),
       LibCrypto().OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikm.data(), ikm.size()),
       LibCrypto().OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<unsigned char *>(salt), SALT_SIZE),
       LibCrypto().OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(KDF_INFO), sizeof(KDF_INFO) - 1),
       LibCrypto().OSSL_PARAM_construct_end(),
   };
   keyAndNonce->resize(KEY_SIZE + NONCE_SIZE);
   bool ok = LibCrypto().EVP_KDF_derive(ctx, keyAndNonce->data(), keyAndNonce->size(), params) == 1;
   LibCrypto().EVP_KDF_CTX_free(ctx);
   LibCrypto().OPENSSL_cleanse(ikm.data(), ikm.size());
   return ok;
}

// The prefix is authenticated too, so a text moved to another form fails.
static bool RunGcm(bool encrypt, const SecretBytes &keyAndNonce, const unsigned char *in, size_t inLen, unsigned char *out,
                   unsigned char *tag)
{
   EVP_CIPHER_CTX *ctx = LibCrypto().EVP_CIPHER_CTX_new();
   if (ctx == nullptr)
      return false;
   const unsigned char *key = keyAndNonce.data();
   const unsigned char *nonce = key + KEY_SIZE;
   int len = 0;
   bool ok = LibCrypto().EVP_CipherInit_ex(ctx, LibCrypto().EVP_aes_256_gcm(), nullptr, key, nonce, encrypt ? 1 : 0) == 1 &&
             LibCrypto().EVP_CipherUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char *>(ENCRYPTED_PASSWORD_PREFIX),
                                          static_cast<int>(strlen(ENCRYPTED_PASSWORD_PREFIX))) == 1 &&
             LibCrypto().EVP_CipherUpdate(ctx, out, &len, in, static_cast<int>(inLen)) == 1;
   if (ok && !encrypt)
      ok = LibCrypto().EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, TAG_SIZE, tag) == 1;
   ok = ok && LibCrypto().EVP_CipherFinal_ex(ctx, out + len, &len) == 1;
   if (ok && encrypt)
      ok = LibCrypto().EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, TAG_SIZE, tag) == 1;
   LibCrypto().EVP_CIPHER_CTX_free(ctx);
   return ok;
}

static bool EncryptToText(const char *login, const char *password, std::string *text)
{
   size_t plainLen = strlen(password);
   SecretBytes keyAndNonce;
   std::vector<unsigned char> blob(SALT_SIZE + plainLen + TAG_SIZE);
   if (LibCrypto().RAND_bytes(blob.data(), SALT_SIZE) != 1 || !DeriveKeyAndNonce(login, blob.data(), &keyAndNonce))
      return false;
   if (!RunGcm(true, keyAndNonce, reinterpret_cast<const unsigned char *>(password), plainLen, blob.data() + SALT_SIZE,
               blob.data() + SALT_SIZE + plainLen))
      return false;
   std::string encoded(4 * ((blob.size() + 2) / 3) + 1, '\0');
   int encodedLen =
       LibCrypto().EVP_EncodeBlock(reinterpret_cast<unsigned char *>(encoded.data()), blob.data(), static_cast<int>(blob.size()));
   encoded.resize(encodedLen);
   *text = ENCRYPTED_PASSWORD_PREFIX + encoded;
   return true;
}

static bool DecodeBase64(const char *text, std::vector<unsigned char> *bytes)
{
   size_t len = strlen(text);
   if (len == 0 || len % 4 != 0)
      return false;
   bytes->resize(len / 4 * 3);
   int decoded = LibCrypto().EVP_DecodeBlock(bytes->data(), reinterpret_cast<const unsigned char *>(text), static_cast<int>(len));
   if (decoded < 0)
      return false;
   size_t padding = (text[len - 1] == '=') + (text[len - 2] == '=');
   bytes->resize(static_cast<size_t>(decoded) - padding);
   return true;
}

enum class DecryptResult
{
   NotEncrypted,
   Decrypted,
   Failed
};

static DecryptResult DecryptFromText(const char *login, const char *text, SecretString *plain)
{
   size_t prefixLen = strlen(ENCRYPTED_PASSWORD_PREFIX);
   if (strncmp(text, ENCRYPTED_PASSWORD_PREFIX, prefixLen) != 0)
      return DecryptResult::NotEncrypted;
   std::vector<unsigned char> blob;
   if (!DecodeBase64(text + prefixLen, &blob) || blob.size() < SALT_SIZE + TAG_SIZE)
      return DecryptResult::Failed;
   size_t cipherLen = blob.size() - SALT_SIZE - TAG_SIZE;
   SecretBytes keyAndNonce;
   if (!DeriveKeyAndNonce(login, blob.data(), &keyAndNonce))
      return DecryptResult::Failed;
   SecretBytes out(cipherLen + 1);
   if (!RunGcm(false, keyAndNonce, blob.data() + SALT_SIZE, cipherLen, out.data(), blob.data() + SALT_SIZE + cipherLen))
      return DecryptResult::Failed;
   plain->assign(reinterpret_cast<const char *>(out.data()), cipherLen);
   return DecryptResult::Decrypted;
}

static void CopyTruncatedA(const char *text, char *out, size_t size)
{
   if (out == text || size == 0)
      return;
   size_t len = std::min(strlen(text), size - 1);
   memmove(out, text, len);
   out[len] = 0;
}

static void CopyTruncatedW(const wchar_t *text, wchar_t *out, size_t size)
{
   if (out == text || size == 0)
      return;
   size_t len = std::min(wcslen(text), size - 1);
   wmemmove(out, text, len);
   out[len] = 0;
}

static void ReportUndecryptable(const char *login)
{
   ovlog_write_tag(OVLOG_WARNING, L"crypto",
                   L"Stored password for login \"%s\" is in encrypted form but cannot be decrypted (wrong login, damaged text or "
                   L"too small buffer); it is used as written",
                   login);
}

bool EncryptPasswordA(const char *login, const char *password, char *encrypted, size_t size)
{
   std::string text;
   if (!EncryptToText(login, password, &text) || text.size() >= size)
      return false;
   memcpy(encrypted, text.c_str(), text.size() + 1);
   return true;
}

bool EncryptPasswordW(const wchar_t *login, const wchar_t *password, wchar_t *encrypted, size_t size)
{
   char *utf8Login = UTF8StringFromWideString(login);
   char *utf8Password = UTF8StringFromWideString(password);
   std::string text;
   bool ok = EncryptToText(utf8Login, utf8Password, &text);
   LibCrypto().OPENSSL_cleanse(utf8Password, strlen(utf8Password));
   MemFree(utf8Password);
   MemFree(utf8Login);
   if (!ok || text.size() >= size)
      return false;
   utf8_to_wchar(text.c_str(), -1, encrypted, size);
   return true;
}

bool DecryptPasswordA(const char *login, const char *encrypted, char *decrypted, size_t size)
{
   SecretString plain;
   DecryptResult result = DecryptFromText(login, encrypted, &plain);
   if (result == DecryptResult::Decrypted && plain.size() < size)
   {
      memcpy(decrypted, plain.c_str(), plain.size() + 1);
      return true;
   }
   if (result != DecryptResult::NotEncrypted)
      ReportUndecryptable(login);
   CopyTruncatedA(encrypted, decrypted, size);
   return false;
}

bool DecryptPasswordW(const wchar_t *login, const wchar_t *encrypted, wchar_t *decrypted, size_t size)
{
   char *utf8Login = UTF8StringFromWideString(login);
   char *utf8Text = UTF8StringFromWideString(encrypted);
   SecretString plain;
   DecryptResult result = DecryptFromText(utf8Login, utf8Text, &plain);
   MemFree(utf8Text);
   bool decryptedOk = false;
   if (result == DecryptResult::Decrypted && utf8_wchar_len(plain.c_str(), -1) < size)
   {
      utf8_to_wchar(plain.c_str(), -1, decrypted, size);
      decryptedOk = true;
   }
   else
   {
      if (result != DecryptResult::NotEncrypted)
         ReportUndecryptable(utf8Login);
      CopyTruncatedW(encrypted, decrypted, size);
   }
   MemFree(utf8Login);
   return decryptedOk;
}

const char *AgentSecretLogin()
{
   const char *login = getenv(AGENT_SECRET_LOGIN_VARIABLE);
   return ((login != nullptr) && (*login != 0)) ? login : DEFAULT_AGENT_SECRET_LOGIN;
}
