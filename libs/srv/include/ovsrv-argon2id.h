// Argon2id password hashes in the library's standard encoded form, made the
// same way by the server and by the database tool: a hash either one stores
// has the costs the other reads from the same settings, so the server
// neither refuses it nor asks to make it again.
//
// Thread-safety: functions of their arguments; the salt comes from the
// shared random source.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct Argon2idCosts
{
   uint32_t timeCost;
   uint32_t memoryCostKB;
   uint32_t parallelism;
};

// The costs that "Server.Security.PasswordHash.TimeCost", ".MemoryCostKB"
// and ".Parallelism" ask for, each raised to the least the library takes.
// read(name, default) gives a setting's value from wherever the caller keeps
// the settings.
Argon2idCosts ReadArgon2idCosts(const std::function<uint32_t(const wchar_t *name, uint32_t defaultValue)> &read);

// The encoded hash of the password under a fresh 16-byte salt; empty when the
// library fails, with *error set to the library's reason.
std::string HashArgon2idEncoded(const char *password, const Argon2idCosts &costs, const char **error);
