// Session key exchange: the key request of the RSA key holder and the
// session key answer of its peer. Formats are documented in ovcp-crypto.h.
#include "ovcp-crypto.h"
#include "ovcp-codes.h"
#include "ovcp-fields.h"
#include "ovlibcrypto.h"

#include <vector>

namespace
{
// Preferred first: AES is hardware-accelerated on the machines the server runs on.
const int s_cipherPreference[] = { OVCP_CIPHER_AES_256_GCM, OVCP_CIPHER_CHACHA20_POLY1305 };

// Bit n of the mask stands for cipher number n. The peer's offer is cut down to the locally
// allowed ciphers, then the local preference decides: if both are usable, AES-256-GCM wins.
// Returns -1 when nothing is shared.
int ChooseCipher(uint32_t offered)
{
   uint32_t usable = offered & OVCPGetAllowedCiphers();
   for (int cipher : s_cipherPreference)
      if (usable & (1u << cipher))
         return cipher;
   return -1;
}

// Accepts an X.509 SubjectPublicKeyInfo or, failing that, a bare PKCS#1 RSA key, matching the two
// formats PrepareKeyRequestMsg() can write. The caller frees the result.
EVP_PKEY *DecodePublicKey(const uint8_t *der, size_t size)
{
   const uint8_t *p = der;
   EVP_PKEY *key = LibCrypto().d2i_PUBKEY(nullptr, &p, static_cast<long>(size));
   if (key == nullptr)
   {
      // p is the decoder's cursor, so the second attempt starts it again from the beginning.
      p = der;
      key = LibCrypto().d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(size));
   }
   // SubjectPublicKeyInfo can hold other key types, such as EC, which the OAEP steps cannot use.
   if (key != nullptr && !LibCrypto().EVP_PKEY_is_a(key, "RSA"))
   {
      LibCrypto().EVP_PKEY_free(key);
      key = nullptr;
   }
   return key;
}

// RSA-OAEP with SHA-256 for both the digest and MGF1.
EVP_PKEY_CTX *CreateOaepContext(EVP_PKEY *key, bool encrypt)
{
   EVP_PKEY_CTX *ctx = LibCrypto().EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
   if (ctx == nullptr)
      return nullptr;
   // The order matters: the operation is initialised first, and OAEP padding is set before its
   // digests. These calls can fail with zero or a negative value, hence the comparison with 1.
   bool ok = (encrypt ? LibCrypto().EVP_PKEY_encrypt_init(ctx) : LibCrypto().EVP_PKEY_decrypt_init(ctx)) == 1 &&
             LibCrypto().EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) == 1 &&
             LibCrypto().EVP_PKEY_CTX_set_rsa_oaep_md(ctx, LibCrypto().EVP_sha256()) == 1 &&
             LibCrypto().EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, LibCrypto().EVP_sha256()) == 1;
   if (!ok)
   {
      LibCrypto().EVP_PKEY_CTX_free(ctx);
      return nullptr;
   }
   return ctx;
}

bool WrapKey(EVP_PKEY *publicKey, const uint8_t *key, std::vector<uint8_t> *wrapped)
{
   EVP_PKEY_CTX *ctx = CreateOaepContext(publicKey, true);
   if (ctx == nullptr)
      return false;
   size_t size = 0;
   // With no output buffer, the call just reports the size needed: 256 bytes for a 2048-bit key.
   bool ok = LibCrypto().EVP_PKEY_encrypt(ctx, nullptr, &size, key, OVCP_SESSION_KEY_LENGTH) == 1;
   if (ok)
   {
      wrapped->resize(size);
      ok = LibCrypto().EVP_PKEY_encrypt(ctx, wrapped->data(), &size, key, OVCP_SESSION_KEY_LENGTH) == 1;
      wrapped->resize(size);
   }
   LibCrypto().EVP_PKEY_CTX_free(ctx);
   return ok;
}

// Unwraps into key; false unless exactly a session key came out.
bool UnwrapKey(EVP_PKEY *privateKey, const uint8_t *wrapped, size_t wrappedSize, uint8_t *key)
{
   EVP_PKEY_CTX *ctx = CreateOaepContext(privateKey, false);
   if (ctx == nullptr)
      return false;
   size_t size = 0;
   bool ok = LibCrypto().EVP_PKEY_decrypt(ctx, nullptr, &size, wrapped, wrappedSize) == 1;
   if (ok)
   {
      std::vector<uint8_t> plain(size);
      // The first call gave an upper bound; this one sets size to the real length. A plaintext of
      // another length is refused even though it decrypted properly.
      ok = LibCrypto().EVP_PKEY_decrypt(ctx, plain.data(), &size, wrapped, wrappedSize) == 1 && size == OVCP_SESSION_KEY_LENGTH;
      if (ok)
         memcpy(key, plain.data(), OVCP_SESSION_KEY_LENGTH);
      // Wipes the whole buffer, on failure too, as it may hold key bytes.
      LibCrypto().OPENSSL_cleanse(plain.data(), plain.size());
   }
   LibCrypto().EVP_PKEY_CTX_free(ctx);
   return ok;
}

// Sets *context and *response only on success; the response is allocated with new and passes to
// the caller.
uint32_t AnswerKeyRequest(const OVCPMessage *request, std::shared_ptr<OVCPEncryptionContext> *context, OVCPMessage **response,
                          int protocolVersion)
{
   int cipher = ChooseCipher(request->getFieldAsUInt32(VID_SUPPORTED_ENCRYPTION));
   if (cipher < 0)
      return OVCP_KEY_EXCHANGE_NO_CIPHERS;
   size_t derSize;
   const uint8_t *der = request->getBinaryFieldPtr(VID_PUBLIC_KEY, &derSize);
   EVP_PKEY *publicKey = (der != nullptr) ? DecodePublicKey(der, derSize) : nullptr;
   if (publicKey == nullptr)
      return OVCP_KEY_EXCHANGE_INVALID_PUBLIC_KEY;

   uint8_t key[OVCP_SESSION_KEY_LENGTH];
   std::vector<uint8_t> wrapped;
   // Stands if random generation fails or no encryption context can be created.
   uint32_t rcc = OVCP_KEY_EXCHANGE_INTERNAL_ERROR;
   if (LibCrypto().RAND_bytes(key, sizeof(key)) == 1)
   {
      // A key can decode well and still be too small: a 512-bit modulus has 64 bytes, less than
      // the 66 that OAEP with SHA-256 takes as overhead.
      if (!WrapKey(publicKey, key, &wrapped))
      {
         rcc = OVCP_KEY_EXCHANGE_INVALID_PUBLIC_KEY;
      }
      else if (auto ctx = OVCPEncryptionContext::create(cipher, key, sizeof(key), false))
      {
         auto answer = new OVCPMessage(CMD_SESSION_KEY, request->getId(), protocolVersion);
         answer->setField(VID_SESSION_KEY, wrapped.data(), wrapped.size());
         answer->setField(VID_CIPHER, static_cast<int16_t>(cipher));
         *response = answer;
         *context = ctx;
         rcc = OVCP_KEY_EXCHANGE_SUCCESS;
      }
   }
   // The paths above fall through to here instead of returning, so the plain key is wiped and the
   // public key freed on failure as well.
   LibCrypto().OPENSSL_cleanse(key, sizeof(key));
   LibCrypto().EVP_PKEY_free(publicKey);
   return rcc;
}

uint32_t AcceptSessionKey(const OVCPMessage *answer, std::shared_ptr<OVCPEncryptionContext> *context, EVP_PKEY *privateKey)
{
   int cipher = answer->getFieldAsInt16(VID_CIPHER);
   // A missing field reads as 0, which could pass for a cipher number, so presence is tested
   // separately. The range test comes before the shift, which is undefined for negative counts or
   // counts of 32 and up.
   if (!answer->isFieldExist(VID_CIPHER) || cipher < 0 || cipher >= 32 || (OVCPGetAllowedCiphers() & (1u << cipher)) == 0)
      return OVCP_KEY_EXCHANGE_NO_CIPHERS;
   size_t wrappedSize;
   const uint8_t *wrapped = answer->getBinaryFieldPtr(VID_SESSION_KEY, &wrappedSize);
   uint8_t key[OVCP_SESSION_KEY_LENGTH];
   // UnwrapKey() fills key only when it succeeds, so this early return leaves nothing to wipe.
   if (wrapped == nullptr || !UnwrapKey(privateKey, wrapped, wrappedSize, key))
      return OVCP_KEY_EXCHANGE_INVALID_SESSION_KEY;
   // The last argument is the opposite of the one AnswerKeyRequest() passes, so the two ends
   // create their contexts differently.
   auto ctx = OVCPEncryptionContext::create(cipher, key, sizeof(key), true);
   LibCrypto().OPENSSL_cleanse(key, sizeof(key));
   if (ctx == nullptr)
      return OVCP_KEY_EXCHANGE_INTERNAL_ERROR;
   *context = ctx;
   return OVCP_KEY_EXCHANGE_SUCCESS;
}
}

// If the key cannot be encoded, the message goes without VID_PUBLIC_KEY, which AnswerKeyRequest()
// rejects as an invalid public key.
void PrepareKeyRequestMsg(OVCPMessage *msg, EVP_PKEY *serverKey, bool useX509Format)
{
   msg->setCode(CMD_REQUEST_SESSION_KEY);
   msg->setField(VID_SUPPORTED_ENCRYPTION, OVCPGetAllowedCiphers());
   // Starting from null makes OpenSSL allocate the buffer, which is why OPENSSL_free() releases
   // it.
   uint8_t *der = nullptr;
   int size = useX509Format ? LibCrypto().i2d_PUBKEY(serverKey, &der) : LibCrypto().i2d_PublicKey(serverKey, &der);
   if (size > 0)
      msg->setField(VID_PUBLIC_KEY, der, static_cast<size_t>(size));
   LibCrypto().OPENSSL_free(der);
}

// Serves both ends: a request needs somewhere to put the response, and an answer needs the private
// key matching the public key sent. *context is left untouched unless the result is
// OVCP_KEY_EXCHANGE_SUCCESS.
uint32_t SetupEncryptionContext(const OVCPMessage *msg, std::shared_ptr<OVCPEncryptionContext> *context, OVCPMessage **response,
                                EVP_PKEY *privateKey, int protocolVersion)
{
   switch (msg->getCode())
   {
      case CMD_REQUEST_SESSION_KEY:
         return (response != nullptr) ? AnswerKeyRequest(msg, context, response, protocolVersion) : OVCP_KEY_EXCHANGE_INTERNAL_ERROR;
      case CMD_SESSION_KEY:
         return (privateKey != nullptr) ? AcceptSessionKey(msg, context, privateKey) : OVCP_KEY_EXCHANGE_INTERNAL_ERROR;
      default:
         return OVCP_KEY_EXCHANGE_INTERNAL_ERROR;
   }
}
