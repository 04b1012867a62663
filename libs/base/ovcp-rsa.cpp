// RSA key pairs of the side that starts OVCP key exchanges.
#include "ovcp-crypto.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

EVP_PKEY *RSAGenerateKey(int bits)
{
   return EVP_RSA_gen(static_cast<unsigned int>(bits));
}

EVP_PKEY *RSALoadKeyFromPEMFile(const char *path)
{
   BIO *bio = BIO_new_file(path, "r");
   if (bio == nullptr)
      return nullptr;
   EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
   BIO_free(bio);
   if (key != nullptr && !EVP_PKEY_is_a(key, "RSA"))
   {
      EVP_PKEY_free(key);
      key = nullptr;
   }
   return key;
}

void RSAFree(EVP_PKEY *key)
{
   EVP_PKEY_free(key);
}
