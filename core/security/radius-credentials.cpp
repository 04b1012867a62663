// PAP, CHAP, MS-CHAP and MS-CHAPv2 computations; MD4 and single DES come from the legacy
// provider's library context.
#include "radius-credentials.h"

#include <ovlegacycrypto.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <vector>

// MD5 over the two buffers joined in the order given, without copying them into one.
static void Md5(const void *first, size_t firstLength, const void *second, size_t secondLength, uint8_t digest[16])
{
   EVP_MD_CTX *ctx = EVP_MD_CTX_new();
   EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
   EVP_DigestUpdate(ctx, first, firstLength);
   EVP_DigestUpdate(ctx, second, secondLength);
   EVP_DigestFinal_ex(ctx, digest, nullptr);
   EVP_MD_CTX_free(ctx);
}

// Each 16-byte block is XORed with the MD5 of the secret and the hidden block before it, the first
// one with that of the secret and the request authenticator. Returns the number of bytes of out
// that are in use; an empty password gives 0.
size_t HideRadiusPassword(const char *password, const char *secret, const uint8_t requestAuthenticator[16],
                          uint8_t out[RADIUS_MAX_HIDDEN_PASSWORD])
{
   size_t passwordLength = strnlen(password, RADIUS_MAX_HIDDEN_PASSWORD);
   // Rounds up to whole blocks: 16 bytes stay 16, 17 become 32.
   size_t hiddenLength = (passwordLength + 15) / 16 * 16;
   // The zeros pad the last block and must be in place before masking, since the mask is XORed
   // over the padding too.
   memset(out, 0, RADIUS_MAX_HIDDEN_PASSWORD);
   memcpy(out, password, passwordLength);
   size_t secretLength = strnlen(secret, 240);
   const uint8_t *previous = requestAuthenticator;
   for (size_t block = 0; block < hiddenLength; block += 16)
   {
      uint8_t mask[16];
      Md5(secret, secretLength, previous, 16, mask);
      for (size_t i = 0; i < 16; i++)
         out[block + i] ^= mask[i];
      // The chain runs over hidden bytes, so this may move on only once the block has been masked.
      previous = out + block;
   }
   return hiddenLength;
}

// The order of the three parts is fixed by CHAP: identifier, password, challenge. Another order
// gives a response that the server cannot match.
void ChapResponse(uint8_t identifier, const char *password, const uint8_t challenge[16], uint8_t response[16])
{
   EVP_MD_CTX *ctx = EVP_MD_CTX_new();
   EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
   EVP_DigestUpdate(ctx, &identifier, 1);
   EVP_DigestUpdate(ctx, password, strlen(password));
   EVP_DigestUpdate(ctx, challenge, 16);
   EVP_DigestFinal_ex(ctx, response, nullptr);
   EVP_MD_CTX_free(ctx);
}

// UTF-16 in little-endian byte order whatever the host's, as the NT hash is
// defined on it.
static std::vector<uint8_t> Utf16LittleEndian(const char *text)
{
   std::vector<wchar_t> wide(utf8_wchar_len(text, -1) + 1);
   utf8_to_wchar(text, -1, wide.data(), wide.size());
   std::vector<uint16_t> units(wchar_utf16_len(wide.data(), -1) + 1);
   size_t count = wchar_to_utf16(wide.data(), -1, units.data(), units.size());
   // Removes a terminator the conversion may have counted, since the hash must not cover it. The
   // text itself ends at its first zero, so no character of the password is lost.
   while ((count > 0) && (units[count - 1] == 0))
      count--;
   std::vector<uint8_t> bytes(count * 2);
   for (size_t i = 0; i < count; i++)
   {
      bytes[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
   }
   // Both buffers hold the password in the clear. OPENSSL_cleanse is used because a plain memset
   // before the memory is freed may be optimised away; the returned bytes are left for the caller
   // to wipe.
   OPENSSL_cleanse(wide.data(), wide.size() * sizeof(wchar_t));
   OPENSSL_cleanse(units.data(), units.size() * sizeof(uint16_t));
   return bytes;
}

bool NtPasswordHash(const char *password, uint8_t hash[16])
{
   // Fetched once, on the first call, and kept for the life of the process. A null result is kept
   // as well, so later calls also return false.
   static EVP_MD *const s_md4 = EVP_MD_fetch(LegacyCryptoContext(), "MD4", nullptr);
   if (s_md4 == nullptr)
      return false;
   std::vector<uint8_t> unicode = Utf16LittleEndian(password);
   bool success = EVP_Digest(unicode.data(), unicode.size(), hash, nullptr, s_md4, nullptr);
   OPENSSL_cleanse(unicode.data(), unicode.size());
   return success;
}

// Spreads 56 key bits over 8 bytes, leaving the parity bits (the lowest of
// each byte) clear; DES ignores them.
static void ExpandDesKey(const uint8_t in[7], uint8_t out[8])
{
   out[0] = in[0] & 0xFE;
   // Each output byte takes the i lowest bits of the previous input byte and the 7 - i highest of
   // the current one. For i = 1, the input bytes 0x01 and 0x80 give 0x80 | 0x40 = 0xC0. The cast
   // drops the bits shifted out above the byte.
   for (int i = 1; i < 7; i++)
      out[i] = static_cast<uint8_t>(((in[i - 1] << (8 - i)) | (in[i] >> i)) & 0xFE);
   out[7] = static_cast<uint8_t>(in[6] << 1);
}

static bool DesEncryptBlock(const uint8_t key7[7], const uint8_t in[8], uint8_t out[8])
{
   static EVP_CIPHER *const s_des = EVP_CIPHER_fetch(LegacyCryptoContext(), "DES-ECB", nullptr);
   if (s_des == nullptr)
      return false;
   uint8_t key[8];
   ExpandDesKey(key7, key);
   EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
   int written = 0;
   // The input is exactly one block and padding is off, so the update call writes all 8 bytes and
   // no final call is needed. The chain stops at the first failing step, and freeing a null
   // context is harmless.
   bool success = (ctx != nullptr) && EVP_EncryptInit_ex(ctx, s_des, nullptr, key, nullptr) && EVP_CIPHER_CTX_set_padding(ctx, 0) &&
                  EVP_EncryptUpdate(ctx, out, &written, in, 8) && (written == 8);
   EVP_CIPHER_CTX_free(ctx);
   OPENSSL_cleanse(key, sizeof(key));
   return success;
}

// The 16 hash bytes are padded with zeros to 21, enough for three DES keys of 7 bytes, and each
// key encrypts the same challenge into its own 8 bytes of the response. The third key holds only
// the last two hash bytes and five zeros. On false, the response may be partly written.
bool NtChallengeResponse(const uint8_t challenge[8], const uint8_t passwordHash[16], uint8_t response[24])
{
   uint8_t padded[21] = {};
   memcpy(padded, passwordHash, 16);
   bool success = DesEncryptBlock(padded, challenge, response) && DesEncryptBlock(padded + 7, challenge, response + 8) &&
                  DesEncryptBlock(padded + 14, challenge, response + 16);
   OPENSSL_cleanse(padded, sizeof(padded));
   return success;
}

// Keeps the first 8 of the 20 SHA-1 bytes, the challenge size that NtChallengeResponse takes. The
// user name goes in byte for byte, so both sides must use the same spelling and case.
void MsChapV2ChallengeHash(const uint8_t peerChallenge[16], const uint8_t authenticatorChallenge[16], const char *userName,
                           uint8_t hash[8])
{
   uint8_t digest[20];
   EVP_MD_CTX *ctx = EVP_MD_CTX_new();
   EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
   EVP_DigestUpdate(ctx, peerChallenge, 16);
   EVP_DigestUpdate(ctx, authenticatorChallenge, 16);
   EVP_DigestUpdate(ctx, userName, strlen(userName));
   EVP_DigestFinal_ex(ctx, digest, nullptr);
   EVP_MD_CTX_free(ctx);
   memcpy(hash, digest, 8);
}

// Lets the client check that the server knows the password hash too. The 43 characters are "S=",
// 40 hex digits for the 20-byte digest, and the terminator.
bool MsChapV2AuthenticatorResponse(const uint8_t passwordHash[16], const uint8_t ntResponse[24], const uint8_t peerChallenge[16],
                                   const uint8_t authenticatorChallenge[16], const char *userName, char response[43])
{
   static const char MAGIC1[] = "Magic server to client signing constant";
   static const char MAGIC2[] = "Pad to make it do more than one iteration";
   static EVP_MD *const s_md4 = EVP_MD_fetch(LegacyCryptoContext(), "MD4", nullptr);
   if (s_md4 == nullptr)
      return false;
   uint8_t hashHash[16];
   // The NT hash is hashed once more with MD4, and only this second hash enters the digest.
   EVP_Digest(passwordHash, 16, hashHash, nullptr, s_md4, nullptr);
   uint8_t challengeHash[8];
   MsChapV2ChallengeHash(peerChallenge, authenticatorChallenge, userName, challengeHash);
   uint8_t digest[20];
   EVP_MD_CTX *ctx = EVP_MD_CTX_new();
   EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
   EVP_DigestUpdate(ctx, hashHash, sizeof(hashHash));
   EVP_DigestUpdate(ctx, ntResponse, 24);
   // The - 1 leaves out the string's terminating zero, which is not part of the signed constant.
   EVP_DigestUpdate(ctx, MAGIC1, sizeof(MAGIC1) - 1);
   EVP_DigestFinal_ex(ctx, digest, nullptr);
   // The context is started again for the second round, which takes the first digest as input
   // before the final call overwrites it.
   EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
   EVP_DigestUpdate(ctx, digest, sizeof(digest));
   EVP_DigestUpdate(ctx, challengeHash, sizeof(challengeHash));
   EVP_DigestUpdate(ctx, MAGIC2, sizeof(MAGIC2) - 1);
   EVP_DigestFinal_ex(ctx, digest, nullptr);
   EVP_MD_CTX_free(ctx);
   OPENSSL_cleanse(hashHash, sizeof(hashHash));
   response[0] = 'S';
   response[1] = '=';
   BinToStrA(digest, sizeof(digest), response + 2);
   return true;
}
