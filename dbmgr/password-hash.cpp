// Password hashes in the form the users table stores ("$A", a random salt, then SHA-256 of
// salt and password, in hex) and the random passwords that "init" generates for the admin
// and for the "system" account.
#include "dbmgr.h"
#include <ovrandom.h>
#include <ovunicode.h>
#include <openssl/sha.h>
#include <algorithm>
#include <cstring>

#define PASSWORD_SALT_SIZE 8
#define MAX_HASHED_PASSWORD_BYTES 1023

namespace
{
const char s_passwordCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

wchar_t *AppendHex(wchar_t *out, const uint8_t *bytes, size_t size)
{
   static const wchar_t digits[] = L"0123456789abcdef";
   for (size_t i = 0; i < size; i++)
   {
      *out++ = digits[bytes[i] >> 4];
      *out++ = digits[bytes[i] & 0x0F];
   }
   return out;
}
} // namespace

void HashPassword(const wchar_t *password, wchar_t *hash)
{
   uint8_t input[PASSWORD_SALT_SIZE + MAX_HASHED_PASSWORD_BYTES];
   GenerateRandomBytes(input, PASSWORD_SALT_SIZE);
   char *utf8 = UTF8StringFromWideString(password);
   size_t length = std::min(strlen(utf8), static_cast<size_t>(MAX_HASHED_PASSWORD_BYTES));
   memcpy(input + PASSWORD_SALT_SIZE, utf8, length);
   explicit_bzero(utf8, strlen(utf8));
   MemFree(utf8);

   uint8_t digest[SHA256_DIGEST_LENGTH];
   SHA256(input, PASSWORD_SALT_SIZE + length, digest);

   hash[0] = L'$';
   hash[1] = L'A';
   wchar_t *end = AppendHex(AppendHex(hash + 2, input, PASSWORD_SALT_SIZE), digest, SHA256_DIGEST_LENGTH);
   *end = 0;
   explicit_bzero(input, sizeof(input));
}

void GenerateRandomPassword(wchar_t *buffer, size_t length)
{
   uint8_t random[256];
   length = std::min(length, sizeof(random));
   GenerateRandomBytes(random, length);
   for (size_t i = 0; i < length; i++)
      buffer[i] = s_passwordCharacters[random[i] % (sizeof(s_passwordCharacters) - 1)];
   buffer[length] = 0;
   explicit_bzero(random, sizeof(random));
}

void GenerateSystemPassword(wchar_t (&password)[SYSTEM_PASSWORD_LENGTH + 1], wchar_t (&hash)[PASSWORD_HASH_LENGTH + 1])
{
   GenerateRandomPassword(password, SYSTEM_PASSWORD_LENGTH);
   HashPassword(password, hash);
}
