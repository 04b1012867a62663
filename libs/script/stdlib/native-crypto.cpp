// Message digests of script text, taken over its UTF-8 bytes so the same
// text gives the same digest as on any other system that speaks UTF-8.
#include "native-codecs.h"
#include <ovlibcrypto.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <ovtext.h>
#include <cstring>

static int DigestOfArgument(OVSL_Value *argument, const EVP_MD *algorithm, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argument->isString())
      return OVSL_ERR_NOT_STRING;
   const char *text = argument->getValueAsMBString();
   unsigned char digest[EVP_MAX_MD_SIZE];
   unsigned int size = 0;
   if (!LibCrypto().EVP_Digest(text, strlen(text), digest, &size, algorithm, nullptr))
      return OVSL_ERR_INTERNAL;
   wchar_t hex[EVP_MAX_MD_SIZE * 2 + 1];
   *result = vm->createValue(BinToStrExW(digest, size, hex, 0));
   return OVSL_ERR_SUCCESS;
}

int M_Crypto_MD5(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return DigestOfArgument(argv[0], LibCrypto().EVP_md5(), result, vm);
}

int M_Crypto_SHA1(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return DigestOfArgument(argv[0], LibCrypto().EVP_sha1(), result, vm);
}

int M_Crypto_SHA256(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return DigestOfArgument(argv[0], LibCrypto().EVP_sha256(), result, vm);
}
