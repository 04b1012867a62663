// Argon2id hashes of passwords at the configured costs, with a fresh salt each.
#include "ovsrv-argon2id.h"

#include <ovrandom.h>

#include <argon2.h>

#include <cstring>

#define ARGON2ID_SALT_SIZE 16
#define ARGON2ID_HASH_SIZE 32
#define ARGON2ID_ENCODED_SIZE 128

Argon2idCosts ReadArgon2idCosts(const std::function<uint32_t(const wchar_t *name, uint32_t defaultValue)> &read)
{
   Argon2idCosts costs;
   costs.timeCost = read(L"Server.Security.PasswordHash.TimeCost", 3);
   if (costs.timeCost < 2)
      costs.timeCost = 1;
   costs.memoryCostKB = read(L"Server.Security.PasswordHash.MemoryCostKB", 65536);
   if (costs.memoryCostKB < 9)
      costs.memoryCostKB = 8;
   costs.parallelism = read(L"Server.Security.PasswordHash.Parallelism", 1);
   if (costs.parallelism < 2)
      costs.parallelism = 1;
   return costs;
}

std::string HashArgon2idEncoded(const char *password, const Argon2idCosts &costs, const char **error)
{
   uint8_t salt[ARGON2ID_SALT_SIZE];
   GenerateRandomBytes(salt, sizeof(salt));
   char encoded[ARGON2ID_ENCODED_SIZE];
   int rc = argon2id_hash_encoded(costs.timeCost, costs.memoryCostKB, costs.parallelism, password, strlen(password), salt, sizeof(salt),
                                  ARGON2ID_HASH_SIZE, encoded, sizeof(encoded));
   if (rc != ARGON2_OK)
   {
      *error = argon2_error_message(rc);
      return std::string();
   }
   return encoded;
}
