// Password hashes as users keep them: new ones are Argon2id in its standard
// encoded form; SHA-1 and "$A" salted SHA-256 hashes of older databases are
// still verified, and a match asks for an upgrade. The stored text forms are
// 40 hexadecimal digits (SHA-1), "$A" with 16 digits of salt and 64 of hash,
// "$$" (no password matches) and the encoded Argon2id string.
//
// Thread-safety: values; hashing reads the cost settings from the
// configuration cache. At most "Server.Security.PasswordHash.MaxConcurrentRuns"
// Argon2id runs (hashing and verifying; 0 or less: one per processor) go at
// once, and together they take at most
// "Server.Security.PasswordHash.MaxConcurrentMemoryMB" of memory (each its
// memory cost; one run goes alone whatever its cost); the others wait for
// room.
#pragma once

#include <cstdint>
#include <string>

enum class PasswordHashType : uint32_t
{
   SHA1 = 0,
   SHA256 = 1,
   NONE = 2,
   ARGON2ID = 3
};

struct PasswordHash
{
   PasswordHashType type = PasswordHashType::NONE;
   uint8_t hash[32] = {};
   uint8_t salt[8] = {};
   std::string encoded; // Argon2id only

   // The hash of a stored text; false when the text is of no known form
   // (the hash is then NONE).
   bool parse(const wchar_t *text);
   std::wstring toText() const;
   bool verify(const char *password, bool *needsUpgrade) const;
};

// The memory the Argon2id runs at once may take by default: four runs at
// the default cost.
constexpr uint32_t DEFAULT_ARGON2ID_MEMORY_BUDGET_MB = 256;

struct Argon2idRunStatistics
{
   uint32_t running;
   // The most that ran at once since the last reset.
   uint32_t peak;
   // Runs begun since the start.
   uint64_t runs;
   // The most memory, by the runs' costs, taken at once since the last reset.
   uint64_t peakMemoryKB;
};
Argon2idRunStatistics GetArgon2idRunStatistics();
void ResetArgon2idRunPeak();

// A new Argon2id hash with the configured costs; NONE (nothing matches) when
// the library fails, which is logged.
PasswordHash HashPasswordArgon2id(const char *password);
// Checks the password against an Argon2id hash of the costs new hashes get,
// which no password is meant to match, and forgets the outcome: a login of
// a name that has no password to check costs what a user's login costs, so
// the time of an answer does not tell which names exist.
void SpendPasswordCheck(const char *password);
// The older forms, kept for verification (type 1 with the given salt).
PasswordHash HashPasswordSHA1(const char *password);
PasswordHash HashPasswordSHA256(const char *password, const uint8_t *salt);
