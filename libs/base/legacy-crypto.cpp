// The one library context that holds OpenSSL's legacy provider beside its default one.
#include "ovlegacycrypto.h"
#include "ovlibcrypto.h"

OSSL_LIB_CTX *LegacyCryptoContext()
{
   static OSSL_LIB_CTX *const s_context = [] {
      const LibCryptoFunctions &crypto = LibCrypto();
      OSSL_LIB_CTX *context = crypto.OSSL_LIB_CTX_new();
      if (context != nullptr)
      {
         crypto.OSSL_PROVIDER_load(context, "legacy");
         crypto.OSSL_PROVIDER_load(context, "default");
      }
      return context;
   }();
   return s_context;
}
