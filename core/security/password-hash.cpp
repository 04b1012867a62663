// Password hashes: Argon2id for new passwords, SHA-1 and salted SHA-256 read and verified for
// older databases, their stored text forms, and the stand-in hash that a login of no known
// user is checked against.
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-password-hash.h"

#include <ovsrv-argon2id.h>

#include <ovlog.h>
#include <ovrandom.h>
#include <ovtext.h>

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <thread>

#define DEBUG_TAG L"userdb"
#define ARGON2_ENCODED_SIZE 128
#define SALTED_TEXT_LENGTH 82

namespace
{
Argon2idCosts CurrentArgon2Costs()
{
   return ReadArgon2idCosts([](const wchar_t *name, uint32_t defaultValue) { return ConfigReadULong(name, defaultValue); });
}

bool ParseHex(const wchar_t *text, uint8_t *data, size_t size)
{
   for (size_t i = 0; i < size * 2; i++)
      if (!iswxdigit(text[i]))
         return false;
   return StrToBinW(text, data, size) == size;
}

// Lower case, as the database manager writes the hashes it stores.
std::wstring Hex(const uint8_t *data, size_t size)
{
   static const wchar_t digits[] = L"0123456789abcdef";
   std::wstring text;
   for (size_t i = 0; i < size; i++)
   {
      text += digits[data[i] >> 4];
      text += digits[data[i] & 0x0F];
   }
   return text;
}

// The gate's limits, read before its lock is taken: the settings' reads
// take locks of their own.
struct Argon2idLimits
{
   uint32_t runs;
   uint64_t memoryKB;
};

// Read at each run, so lowered settings hold back new runs at once.
Argon2idLimits CurrentArgon2idLimits()
{
   int32_t runs = ConfigReadInt(L"Server.Security.PasswordHash.MaxConcurrentRuns", 0);
   uint64_t memoryMB = ConfigReadULong(L"Server.Security.PasswordHash.MaxConcurrentMemoryMB", DEFAULT_ARGON2ID_MEMORY_BUDGET_MB);
   return {(runs > 0) ? static_cast<uint32_t>(runs) : std::max(std::thread::hardware_concurrency(), 1u), memoryMB * 1024};
}

// Each run takes its memory cost (64 MiB by default) for its whole length,
// and a peer needs no account to start one, so the runs at once are held
// within a memory budget as well as a count: a burst of logins queues
// rather than claims the machine's memory. A run larger than the whole
// budget still goes, alone.
class Argon2idGate
{
 public:
   void enter(uint32_t memoryKB)
   {
      Argon2idLimits limits = CurrentArgon2idLimits();
      std::unique_lock<std::mutex> lock(m_lock);
      m_free.wait(lock, [this, memoryKB, &limits] { return hasRoomFor(memoryKB, limits); });
      m_running++;
      m_memoryKB += memoryKB;
      m_runs++;
      m_peak = std::max(m_peak, m_running);
      m_peakMemoryKB = std::max(m_peakMemoryKB, m_memoryKB);
   }
   void leave(uint32_t memoryKB)
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_running--;
      m_memoryKB -= memoryKB;
      m_free.notify_all();
   }
   Argon2idRunStatistics statistics()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return {m_running, m_peak, m_runs, m_peakMemoryKB};
   }
   void resetPeak()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_peak = m_running;
      m_peakMemoryKB = m_memoryKB;
   }

 private:
   bool hasRoomFor(uint32_t memoryKB, const Argon2idLimits &limits) const
   {
      if (m_running == 0)
         return true;
      return (m_running < limits.runs) && (m_memoryKB + memoryKB <= limits.memoryKB);
   }

   std::mutex m_lock;
   std::condition_variable m_free;
   uint32_t m_running = 0;
   uint64_t m_memoryKB = 0;
   uint32_t m_peak = 0;
   uint64_t m_peakMemoryKB = 0;
   uint64_t m_runs = 0;
};

Argon2idGate s_argon2idGate;

template <typename F> auto RunArgon2id(uint32_t memoryKB, F run)
{
   s_argon2idGate.enter(memoryKB);
   auto result = run();
   s_argon2idGate.leave(memoryKB);
   return result;
}

// What a stored hash's text says of its costs, read once: the memory cost
// it is verified at (the current one when the text does not say), and
// whether it is of weaker or other settings than a hash made now.
struct StoredArgon2Costs
{
   uint32_t memoryCostKB;
   bool needsUpgrade;
};

StoredArgon2Costs ParseStoredArgon2Costs(const std::string &encoded)
{
   Argon2idCosts current = CurrentArgon2Costs();
   unsigned int m = current.memoryCostKB;
   unsigned int t = 0;
   unsigned int p = 0;
   bool complete = sscanf(encoded.c_str(), "$argon2id$v=%*u$m=%u,t=%u,p=%u$", &m, &t, &p) == 3;
   bool weaker = m < current.memoryCostKB || t < current.timeCost || p != current.parallelism;
   return {m, !complete || weaker};
}

std::mutex s_standInLock;
PasswordHash s_standIn;
Argon2idCosts s_standInCosts = {};

// Made anew whenever the costs have changed, so that it costs what a user's
// hash made now would.
PasswordHash StandInHash()
{
   Argon2idCosts costs = CurrentArgon2Costs();
   std::lock_guard<std::mutex> lock(s_standInLock);
   if ((s_standIn.type != PasswordHashType::ARGON2ID) || (costs.timeCost != s_standInCosts.timeCost) ||
       (costs.memoryCostKB != s_standInCosts.memoryCostKB) || (costs.parallelism != s_standInCosts.parallelism))
   {
      uint8_t secret[16];
      GenerateRandomBytes(secret, sizeof(secret));
      std::wstring text = Hex(secret, sizeof(secret));
      s_standIn = HashPasswordArgon2id(std::string(text.begin(), text.end()).c_str());
      s_standInCosts = costs;
   }
   return s_standIn;
}
} // namespace

bool PasswordHash::parse(const wchar_t *text)
{
   *this = PasswordHash();
   if (text[0] != L'$')
   {
      if (wcslen(text) < 40 || !ParseHex(text, hash, 20))
         return false;
      type = PasswordHashType::SHA1;
      return true;
   }
   if (wcsncmp(text, L"$argon2id$", 10) == 0)
   {
      if (wcslen(text) > ARGON2_ENCODED_SIZE - 1)
         return false;
      encoded.assign(text, text + wcslen(text));
      type = PasswordHashType::ARGON2ID;
      return true;
   }
   if (wcscmp(text, L"$$") == 0)
      return true;
   if (text[1] != L'A' || wcslen(text) < SALTED_TEXT_LENGTH || !ParseHex(text + 2, salt, 8) || !ParseHex(text + 18, hash, 32))
   {
      *this = PasswordHash();
      return false;
   }
   type = PasswordHashType::SHA256;
   return true;
}

std::wstring PasswordHash::toText() const
{
   switch (type)
   {
   case PasswordHashType::SHA1:
      return Hex(hash, 20);
   case PasswordHashType::SHA256:
      return L"$A" + Hex(salt, 8) + Hex(hash, 32);
   case PasswordHashType::ARGON2ID:
      return std::wstring(encoded.begin(), encoded.end());
   default:
      return L"$$";
   }
}

bool PasswordHash::verify(const char *password, bool *needsUpgrade) const
{
   if (password == nullptr || type == PasswordHashType::NONE)
      return false;
   if (type == PasswordHashType::ARGON2ID)
   {
      StoredArgon2Costs stored = ParseStoredArgon2Costs(encoded);
      if (RunArgon2id(stored.memoryCostKB, [&] { return argon2id_verify(encoded.c_str(), password, strlen(password)); }) !=
          ARGON2_OK)
         return false;
      *needsUpgrade = stored.needsUpgrade;
      return true;
   }
   PasswordHash candidate = (type == PasswordHashType::SHA1) ? HashPasswordSHA1(password) : HashPasswordSHA256(password, salt);
   size_t size = (type == PasswordHashType::SHA1) ? 20 : 32;
   if (CRYPTO_memcmp(candidate.hash, hash, size) != 0)
      return false;
   *needsUpgrade = true;
   return true;
}

PasswordHash HashPasswordArgon2id(const char *password)
{
   PasswordHash result;
   Argon2idCosts costs = CurrentArgon2Costs();
   const char *error = nullptr;
   std::string encoded = RunArgon2id(costs.memoryCostKB, [&] { return HashArgon2idEncoded(password, costs, &error); });
   if (encoded.empty())
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"argon2id_hash_encoded failed: %hs", error);
      return result;
   }
   result.type = PasswordHashType::ARGON2ID;
   result.encoded = encoded;
   return result;
}

void SpendPasswordCheck(const char *password)
{
   bool needsUpgrade;
   StandInHash().verify((password != nullptr) ? password : "", &needsUpgrade);
}

Argon2idRunStatistics GetArgon2idRunStatistics()
{
   return s_argon2idGate.statistics();
}

void ResetArgon2idRunPeak()
{
   s_argon2idGate.resetPeak();
}

PasswordHash HashPasswordSHA1(const char *password)
{
   PasswordHash result;
   result.type = PasswordHashType::SHA1;
   SHA1(reinterpret_cast<const uint8_t *>(password), strlen(password), result.hash);
   return result;
}

PasswordHash HashPasswordSHA256(const char *password, const uint8_t *salt)
{
   PasswordHash result;
   result.type = PasswordHashType::SHA256;
   memcpy(result.salt, salt, sizeof(result.salt));
   EVP_MD_CTX *context = EVP_MD_CTX_new();
   EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
   EVP_DigestUpdate(context, salt, sizeof(result.salt));
   EVP_DigestUpdate(context, password, strlen(password));
   EVP_DigestFinal_ex(context, result.hash, nullptr);
   EVP_MD_CTX_free(context);
   return result;
}
