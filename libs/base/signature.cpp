// HMAC-SHA256 signatures of messages, checked in constant time.
#include "ovlibcrypto.h"
#include "ovsignature.h"

void SignMessage(const void *message, size_t size, const uint8_t *key, size_t keySize, uint8_t *signature)
{
   // HMAC wants a non-null key pointer even for an empty key.
   static const uint8_t emptyKey = 0;
   unsigned int length = MESSAGE_SIGNATURE_SIZE;
   LibCrypto().HMAC(LibCrypto().EVP_sha256(), (keySize > 0) ? key : &emptyKey, static_cast<int>(keySize),
                    static_cast<const unsigned char *>(message), size, signature, &length);
}

bool ValidateMessageSignature(const void *message, size_t size, const uint8_t *key, size_t keySize, const uint8_t *signature)
{
   uint8_t expected[MESSAGE_SIGNATURE_SIZE];
   SignMessage(message, size, key, keySize, expected);
   return LibCrypto().CRYPTO_memcmp(expected, signature, MESSAGE_SIGNATURE_SIZE) == 0;
}
