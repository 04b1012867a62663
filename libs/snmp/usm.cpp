// The user-based security model's cryptography: localised keys, truncated HMAC digests and the
// DES and AES privacy transforms, with OpenSSL's digests and ciphers set up once.
#include "usm.h"
#include "ovsnmp-security.h"
#include <ovlegacycrypto.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <array>
#include <stdio.h>

// Derives keys from passwords, signs messages and encrypts or decrypts scoped PDUs. DigestOf names
// the hash both for key localisation and for the HMAC templates. UsmSign takes a key as
// UsmLocalizeKey makes it, while UsmEncrypt and UsmDecrypt take one from UsmLocalizePrivKey and
// share Transform. The templates and ciphers are function-local statics, built on first use and
// kept until the process ends; each call works in a context of its own. Unknown methods give a
// size of 0, a null pointer or false.
static const EVP_MD *DigestOf(SNMP_AuthMethod method)
{
   switch (method)
   {
      case SNMP_AUTH_MD5:
         return EVP_md5();
      case SNMP_AUTH_SHA1:
         return EVP_sha1();
      case SNMP_AUTH_SHA224:
         return EVP_sha224();
      case SNMP_AUTH_SHA256:
         return EVP_sha256();
      case SNMP_AUTH_SHA384:
         return EVP_sha384();
      case SNMP_AUTH_SHA512:
         return EVP_sha512();
      default:
         return nullptr;
   }
}

size_t UsmHashSize(SNMP_AuthMethod method)
{
   const EVP_MD *md = DigestOf(method);
   return (md != nullptr) ? static_cast<size_t>(EVP_MD_get_size(md)) : 0;
}

// Each length is below the hash's own size, for example 12 of MD5's 16 octets or 24 of SHA-256's
// 32, so UsmSign can copy that many from the full HMAC.
size_t UsmDigestSize(SNMP_AuthMethod method)
{
   switch (method)
   {
      case SNMP_AUTH_MD5:
      case SNMP_AUTH_SHA1:
         return 12;
      case SNMP_AUTH_SHA224:
         return 16;
      case SNMP_AUTH_SHA256:
         return 24;
      case SNMP_AUTH_SHA384:
         return 32;
      case SNMP_AUTH_SHA512:
         return 48;
      default:
         return 0;
   }
}

size_t UsmPrivKeySize(SNMP_EncryptionMethod method)
{
   switch (method)
   {
      case SNMP_ENCRYPT_DES:
      case SNMP_ENCRYPT_AES_128:
         return 16;
      case SNMP_ENCRYPT_AES_192:
         return 24;
      case SNMP_ENCRYPT_AES_256:
         return 32;
      default:
         return 0;
   }
}

bool UsmLocalizeKey(SNMP_AuthMethod method, const char *password, const BYTE *engineId, size_t engineIdLength, BYTE *key,
                    size_t *keyLength)
{
   const EVP_MD *md = DigestOf(method);
   // A null password counts as empty. Both must be refused here, since the loop below takes the
   // index modulo this length.
   size_t passwordLength = (password != nullptr) ? strlen(password) : 0;
   if (md == nullptr || passwordLength == 0)
      return false;

   EVP_MD_CTX *ctx = EVP_MD_CTX_new();
   BYTE block[64];
   BYTE ku[EVP_MAX_MD_SIZE];
   unsigned int kuLength = 0;
   bool success = EVP_DigestInit_ex(ctx, md, nullptr);
   size_t passwordIndex = 0;
   // 16384 blocks of 64 octets make up the 1048576. passwordIndex runs on from block to block:
   // with a 3-character password the first block ends on character 0 and the next starts on
   // character 1.
   for (size_t done = 0; success && done < 1048576; done += sizeof(block))
   {
      for (size_t i = 0; i < sizeof(block); i++)
         block[i] = static_cast<BYTE>(password[passwordIndex++ % passwordLength]);
      success = EVP_DigestUpdate(ctx, block, sizeof(block));
   }
   success = success && EVP_DigestFinal_ex(ctx, ku, &kuLength);

   unsigned int localizedLength = 0;
   // Initialising again resets the context for the second hash. Hashing the engine id between two
   // copies of ku makes the key differ from engine to engine.
   success = success && EVP_DigestInit_ex(ctx, md, nullptr) && EVP_DigestUpdate(ctx, ku, kuLength) &&
             EVP_DigestUpdate(ctx, engineId, engineIdLength) && EVP_DigestUpdate(ctx, ku, kuLength) &&
             EVP_DigestFinal_ex(ctx, key, &localizedLength);
   EVP_MD_CTX_free(ctx);
   // OPENSSL_cleanse is used because a compiler may drop a memset of a buffer that is not read
   // again.
   OPENSSL_cleanse(block, sizeof(block));
   OPENSSL_cleanse(ku, sizeof(ku));
   *keyLength = success ? localizedLength : 0;
   return success;
}

bool UsmLocalizePrivKey(SNMP_AuthMethod authMethod, SNMP_EncryptionMethod privMethod, const char *password, const BYTE *engineId,
                        size_t engineIdLength, BYTE *key, size_t *keyLength)
{
   size_t needed = UsmPrivKeySize(privMethod);
   if (needed == 0)
      return false;
   // A hash is appended only while length is below needed, so the last one can run past needed by
   // less than EVP_MAX_MD_SIZE.
   BYTE extended[SNMP_MAX_PRIV_KEY_LEN + EVP_MAX_MD_SIZE];
   size_t length;
   if (!UsmLocalizeKey(authMethod, password, engineId, engineIdLength, extended, &length))
      return false;
   // Too short for AES-192/256: append the hash of the key so far and repeat.
   const EVP_MD *md = DigestOf(authMethod);
   bool success = true;
   // SHA-1 with AES-256 starts at 20 octets, grows to 40 in one round and is cut to 32 below. A
   // hash that is already long enough, such as SHA-256 with AES-128, skips the loop.
   while (success && length < needed)
   {
      unsigned int added = 0;
      success = EVP_Digest(extended, length, extended + length, &added, md, nullptr);
      length += added;
   }
   if (success)
      memcpy(key, extended, needed);
   OPENSSL_cleanse(extended, sizeof(extended));
   *keyLength = success ? needed : 0;
   return success;
}

// OpenSSL 3 looks an algorithm up each time it is named, which costs more
// than signing or encrypting one message. So the HMAC of every digest is set
// up once, and each signature works on a copy of it.
static EVP_MAC_CTX *HmacTemplate(SNMP_AuthMethod method)
{
   static const std::array<EVP_MAC_CTX *, SNMP_AUTH_SHA512 + 1> s_templates = []
   {
      std::array<EVP_MAC_CTX *, SNMP_AUTH_SHA512 + 1> templates = {};
      EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
      // The enumerators from MD5 to SHA512 must be consecutive and known to DigestOf, because they
      // serve as array indexes here.
      for (int m = SNMP_AUTH_MD5; mac != nullptr && m <= SNMP_AUTH_SHA512; m++)
      {
         char name[64];
         // The parameter constructor wants a writable string, hence the copy; its length of 0
         // means that OpenSSL measures the string.
         snprintf(name, sizeof(name), "%s", EVP_MD_get0_name(DigestOf(static_cast<SNMP_AuthMethod>(m))));
         OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, name, 0), OSSL_PARAM_construct_end()};
         EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
         // A digest that OpenSSL refuses leaves a null slot, so signing fails for that method
         // alone.
         if (ctx != nullptr && !EVP_MAC_CTX_set_params(ctx, params))
         {
            EVP_MAC_CTX_free(ctx);
            ctx = nullptr;
         }
         templates[m] = ctx;
      }
      EVP_MAC_free(mac);
      return templates;
   }();
   return (method >= SNMP_AUTH_MD5 && method <= SNMP_AUTH_SHA512) ? s_templates[method] : nullptr;
}

bool UsmSign(SNMP_AuthMethod method, const BYTE *key, size_t keyLength, const BYTE *message, size_t messageLength, BYTE *digest)
{
   EVP_MAC_CTX *hmacTemplate = HmacTemplate(method);
   if (hmacTemplate == nullptr)
      return false;
   // The template holds a digest but no key. The key goes into the copy only, so concurrent calls
   // do not meet in one context.
   EVP_MAC_CTX *ctx = EVP_MAC_CTX_dup(hmacTemplate);
   BYTE full[EVP_MAX_MD_SIZE];
   size_t fullLength = 0;
   bool success = ctx != nullptr && EVP_MAC_init(ctx, key, keyLength, nullptr) && EVP_MAC_update(ctx, message, messageLength) &&
                  EVP_MAC_final(ctx, full, &fullLength, sizeof(full));
   EVP_MAC_CTX_free(ctx);
   if (success)
      memcpy(digest, full, UsmDigestSize(method));
   return success;
}

// Single DES lives in OpenSSL's legacy provider (ovlegacycrypto.h); fetched
// once, for the reason told at HmacTemplate.
static EVP_CIPHER *FetchDesCbc()
{
   static EVP_CIPHER *const s_cipher = EVP_CIPHER_fetch(LegacyCryptoContext(), "DES-CBC", nullptr);
   return s_cipher;
}

// Fetched once, for the reason told at HmacTemplate.
static const EVP_CIPHER *AesCfb(SNMP_EncryptionMethod method)
{
   // A failed fetch is not retried: the null stays, and Transform returns false for that cipher
   // from then on.
   static EVP_CIPHER *s_aes128 = EVP_CIPHER_fetch(nullptr, "AES-128-CFB", nullptr);
   static EVP_CIPHER *s_aes192 = EVP_CIPHER_fetch(nullptr, "AES-192-CFB", nullptr);
   static EVP_CIPHER *s_aes256 = EVP_CIPHER_fetch(nullptr, "AES-256-CFB", nullptr);
   switch (method)
   {
      case SNMP_ENCRYPT_AES_128:
         return s_aes128;
      case SNMP_ENCRYPT_AES_192:
         return s_aes192;
      case SNMP_ENCRYPT_AES_256:
         return s_aes256;
      default:
         return nullptr;
   }
}

static void PutUInt32(BYTE *out, uint32_t value)
{
   out[0] = static_cast<BYTE>(value >> 24);
   out[1] = static_cast<BYTE>(value >> 16);
   out[2] = static_cast<BYTE>(value >> 8);
   out[3] = static_cast<BYTE>(value);
}

static bool Transform(SNMP_EncryptionMethod method, const BYTE *key, int32_t engineBoots, int32_t engineTime, const BYTE *salt,
                      const BYTE *in, size_t inLength, BYTE *out, size_t *outLength, bool encrypt)
{
   const EVP_CIPHER *cipher;
   BYTE iv[16];
   if (method == SNMP_ENCRYPT_DES)
   {
      // The second half of the key is the pre-IV, mixed with the salt.
      cipher = FetchDesCbc();
      for (int i = 0; i < 8; i++)
         iv[i] = key[8 + i] ^ salt[i];
      // Padding is switched off below, so a partial block could not be decrypted.
      if (!encrypt && inLength % 8 != 0)
         return false;
   }
   else
   {
      cipher = AesCfb(method);
      // The IV is boots, time and salt, with numbers in network order: boots 1 and time 300 give
      // 00 00 00 01 00 00 01 2C. Both sides must use the same values.
      PutUInt32(iv, static_cast<uint32_t>(engineBoots));
      PutUInt32(iv + 4, static_cast<uint32_t>(engineTime));
      memcpy(iv + 8, salt, 8);
   }
   if (cipher == nullptr)
      return false;

   BYTE padded[8];
   size_t wholeBlocks = inLength;
   size_t tail = 0;
   if (method == SNMP_ENCRYPT_DES && encrypt)
   {
      // DES-CBC needs whole blocks; the padding is ignored by the receiver
      // because the scoped PDU carries its own length.
      tail = inLength % 8;
      // For 21 octets, 16 are encrypted in place and the last 5 go through padded with 3 zeros,
      // giving 24 octets of output. AES in CFB mode keeps tail at 0, as it takes any length.
      wholeBlocks = inLength - tail;
      memset(padded, 0, sizeof(padded));
      memcpy(padded, in + wholeBlocks, tail);
   }

   EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
   int n1 = 0, n2 = 0, n3 = 0;
   // With OpenSSL's own padding left on, encryption would add a further block and decryption would
   // reject the zero fill.
   bool success = ctx != nullptr && EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, encrypt ? 1 : 0) &&
                  EVP_CIPHER_CTX_set_padding(ctx, 0) && EVP_CipherUpdate(ctx, out, &n1, in, static_cast<int>(wholeBlocks));
   if (success && tail > 0)
      success = EVP_CipherUpdate(ctx, out + n1, &n2, padded, 8);
   success = success && EVP_CipherFinal_ex(ctx, out + n1 + n2, &n3);
   EVP_CIPHER_CTX_free(ctx);
   *outLength = success ? static_cast<size_t>(n1 + n2 + n3) : 0;
   return success;
}

bool UsmEncrypt(SNMP_EncryptionMethod method, const BYTE *key, int32_t engineBoots, int32_t engineTime, const BYTE *salt,
                const BYTE *in, size_t inLength, BYTE *out, size_t *outLength)
{
   return Transform(method, key, engineBoots, engineTime, salt, in, inLength, out, outLength, true);
}

// True does not prove that the key was right: neither mode checks integrity, so a wrong key yields
// garbage of the same length.
bool UsmDecrypt(SNMP_EncryptionMethod method, const BYTE *key, int32_t engineBoots, int32_t engineTime, const BYTE *salt,
                const BYTE *in, size_t inLength, BYTE *out, size_t *outLength)
{
   return Transform(method, key, engineBoots, engineTime, salt, in, inLength, out, outLength, false);
}
