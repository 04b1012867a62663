// File digests through OpenSSL's message digests.
#include "ovfilehash.h"
#include "ovlibcrypto.h"

#include "ovstring.h"

#include <algorithm>
#include <cstdio>

static bool DigestFilePrefix(const wchar_t *file, const EVP_MD *algorithm, uint8_t *hash, uint64_t size)
{
   char *path = String(file).getUTF8String();
   FILE *input = fopen(path, "rb");
   MemFree(path);
   if (input == nullptr)
      return false;

   EVP_MD_CTX *context = LibCrypto().EVP_MD_CTX_new();
   bool success = (context != nullptr) && LibCrypto().EVP_DigestInit_ex(context, algorithm, nullptr);
   uint8_t buffer[65536];
   uint64_t remaining = size;
   while (success && (remaining > 0))
   {
      size_t n = fread(buffer, 1, static_cast<size_t>(std::min<uint64_t>(sizeof(buffer), remaining)), input);
      if (n == 0)
         break;
      success = LibCrypto().EVP_DigestUpdate(context, buffer, n);
      remaining -= n;
   }
   success = success && !ferror(input) && LibCrypto().EVP_DigestFinal_ex(context, hash, nullptr);
   LibCrypto().EVP_MD_CTX_free(context);
   fclose(input);
   return success;
}

bool CalculateFileMD5Hash(const wchar_t *file, uint8_t *hash, uint64_t size)
{
   return DigestFilePrefix(file, LibCrypto().EVP_md5(), hash, size);
}

bool CalculateFileSHA256Hash(const wchar_t *file, uint8_t *hash)
{
   return DigestFilePrefix(file, LibCrypto().EVP_sha256(), hash, UINT64_MAX);
}
