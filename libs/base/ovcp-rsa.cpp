// RSA key pairs of the side that starts OVCP key exchanges.
#include "ovcp-crypto.h"
#include "ovlibcrypto.h"

// The caller owns the key and releases it with RSAFree; null means generation failed.
EVP_PKEY *RSAGenerateKey(int bits)
{
   return LibCrypto().EVP_RSA_gen(static_cast<unsigned int>(bits));
}

EVP_PKEY *RSALoadKeyFromPEMFile(const char *path)
{
   BIO *bio = LibCrypto().BIO_new_file(path, "r");
   if (bio == nullptr)
      return nullptr;
   EVP_PKEY *key = LibCrypto().PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
   LibCrypto().BIO_free(bio);
   // The PEM reader accepts other key types too: an EC key parses, fails this check, is freed and
   // yields null.
   if (key != nullptr && !LibCrypto().EVP_PKEY_is_a(key, "RSA"))
   {
      LibCrypto().EVP_PKEY_free(key);
      key = nullptr;
   }
   return key;
}

void RSAFree(EVP_PKEY *key)
{
   // EVP_PKEY_free ignores null, so a failed load needs no check.
   LibCrypto().EVP_PKEY_free(key);
}
