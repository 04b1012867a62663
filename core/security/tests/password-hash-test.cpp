// Password hashes in every stored form, and Argon2id hashes exchanged with the argon2 command.
#include <ovcore-kernel-configvars.h>
#include <ovcore-security-password-hash.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct HashCase
{
   const char *label;
   std::wstring stored;
   bool parses;
   bool verifies;
   bool needsUpgrade;
};

// "secret" as the older forms store it (computed outside: sha1sum, and
// SHA-256 of the salt bytes 1 to 8 followed by the password).
const std::wstring SHA1_OF_SECRET = L"e5e9fa1ba31ecd1ae84f75caaa474f3a663f05f4";
const std::wstring SALTED_SHA256_OF_SECRET = L"$A0102030405060708fcf85edc0c0fdca589c280076265df7efa0e7cdccf7d689522b76cac1de13d62";

TEST(PasswordHashTest, StoredFormsVerifyUpgradeOrRefuse)
{
   const std::wstring &salted = SALTED_SHA256_OF_SECRET;
   const HashCase cases[] = {
       {"argon2id made here", HashPasswordArgon2id("secret").toText(), true, true, false},
       {"SHA-1", SHA1_OF_SECRET, true, true, true},
       {"salted SHA-256", salted, true, true, true},
       {"salted SHA-256 cut to 81 characters", salted.substr(0, 81), false, false, false},
       {"no password", L"$$", true, false, false},
       {"unknown form", L"$Xsomething", false, false, false},
   };
   for (const HashCase &c : cases)
   {
      PasswordHash hash;
      EXPECT_EQ(hash.parse(c.stored.c_str()), c.parses) << c.label;
      bool needsUpgrade = false;
      EXPECT_EQ(hash.verify("secret", &needsUpgrade), c.verifies) << c.label;
      EXPECT_EQ(needsUpgrade, c.needsUpgrade) << c.label;
      EXPECT_FALSE(hash.verify("wrong", &needsUpgrade)) << c.label;
      EXPECT_FALSE(hash.verify("", &needsUpgrade)) << c.label;
      if (c.parses)
         EXPECT_EQ(hash.toText(), c.stored) << c.label;
   }
}

std::string RunArgon2(const std::string &password, const std::string &salt, const std::string &options)
{
   std::string command = "printf '%s' '" + password + "' | argon2 '" + salt + "' -id -e " + options;
   FILE *pipe = popen(command.c_str(), "r");
   if (pipe == nullptr)
      return std::string();
   char line[512] = "";
   if (fgets(line, sizeof(line), pipe) == nullptr)
      line[0] = 0;
   pclose(pipe);
   std::string output = line;
   while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
      output.pop_back();
   return output;
}

TEST(PasswordHashTest, HashOfTheArgon2CommandVerifiesAndAsksForUpgrade)
{
   std::string encoded = RunArgon2("secret", "saltsaltsaltsalt", "-t 2 -m 16 -p 1");
   ASSERT_EQ(encoded.rfind("$argon2id$", 0), 0u) << "the argon2 command (Debian package argon2) gave: " << encoded;
   PasswordHash hash;
   ASSERT_TRUE(hash.parse(std::wstring(encoded.begin(), encoded.end()).c_str()));
   bool needsUpgrade = false;
   EXPECT_TRUE(hash.verify("secret", &needsUpgrade));
   EXPECT_TRUE(needsUpgrade);
   EXPECT_FALSE(hash.verify("secreT", &needsUpgrade));
}

// The salt of an encoded hash, decoded from its unpadded base64.
std::string SaltOf(const std::string &encoded)
{
   size_t end = encoded.rfind('$');
   size_t start = encoded.rfind('$', end - 1) + 1;
   std::string text = encoded.substr(start, end - start);
   while (text.size() % 4 != 0)
      text += '=';
   unsigned char salt[64];
   int length = EVP_DecodeBlock(salt, reinterpret_cast<const unsigned char *>(text.c_str()), static_cast<int>(text.size()));
   return std::string(reinterpret_cast<char *>(salt), 16 * (length >= 16));
}

// The command takes the salt as an argument, so a salt it can be given
// (no zero byte, no quote) is searched for among a bounded number of hashes.
TEST(PasswordHashTest, HashMadeHereVerifiesWithTheArgon2Command)
{
   for (int attempt = 0; attempt < 64; attempt++)
   {
      std::string encoded = HashPasswordArgon2id("secret").encoded;
      std::string salt = SaltOf(encoded);
      ASSERT_EQ(salt.size(), 16u) << encoded;
      if (salt.find('\0') != std::string::npos || salt.find('\'') != std::string::npos)
         continue;
      EXPECT_EQ(RunArgon2("secret", salt, "-t 3 -k 65536 -p 1 -l 32"), encoded);
      return;
   }
   FAIL() << "no salt the command can take in 64 hashes";
}
} // namespace

namespace
{
// Each of that many threads hashes a password and verifies "secret" against
// the stored hash at once; 1 for each thread whose both runs went well.
std::vector<int> HashAndVerifyAtOnce(const PasswordHash &stored, size_t count)
{
   std::vector<std::thread> threads;
   std::vector<int> verified(count, 0);
   for (size_t i = 0; i < count; i++)
      threads.emplace_back(
          [&, i]
          {
             bool needsUpgrade;
             verified[i] = (HashPasswordArgon2id("other").type == PasswordHashType::ARGON2ID) && stored.verify("secret", &needsUpgrade);
          });
   for (std::thread &t : threads)
      t.join();
   return verified;
}
} // namespace

// More threads than the cap hash and verify at once: the gate lets exactly
// the cap run together, and every run ends.
TEST(PasswordHashTest, ConcurrentArgon2idRunsStayWithinTheCap)
{
   ASSERT_TRUE(ConfigWriteInt(L"Server.Security.PasswordHash.MaxConcurrentRuns", 2, true));
   PasswordHash stored = HashPasswordArgon2id("secret");
   ResetArgon2idRunPeak();
   EXPECT_EQ(HashAndVerifyAtOnce(stored, 8), std::vector<int>(8, 1));
   Argon2idRunStatistics statistics = GetArgon2idRunStatistics();
   EXPECT_EQ(statistics.running, 0u);
   EXPECT_EQ(statistics.peak, 2u);
   ASSERT_TRUE(ConfigWriteInt(L"Server.Security.PasswordHash.MaxConcurrentRuns", 0, true));
}

// More threads than the budget holds hash, and verify a stored hash made at
// its own cost, at once: the runs together stay within
// "MaxConcurrentMemoryMB" by each run's cost, whatever the count cap lets
// through, and reach it; a run above the whole budget goes alone. Small
// costs keep the runs short.
TEST(PasswordHashTest, ConcurrentArgon2idRunsStayWithinTheMemoryBudget)
{
   struct Case
   {
      const char *what;
      uint32_t budgetMB;
      uint32_t storedCostKB;
      uint32_t currentCostKB;
      uint32_t mostRuns;
      uint64_t peakMemoryKB;
   } cases[] = {
       {"two runs of 1 MiB in 2 MiB", 2, 1024, 1024, 2, 2048},
       {"a stored 2 MiB hash beside new 1 MiB ones in 3 MiB", 3, 2048, 1024, 3, 3072},
       {"runs of 2 MiB above a budget of 1 MiB, one at a time", 1, 2048, 2048, 1, 2048},
   };
   ASSERT_TRUE(ConfigWriteInt(L"Server.Security.PasswordHash.MaxConcurrentRuns", 8, true));
   for (const Case &c : cases)
   {
      ASSERT_TRUE(ConfigWriteInt(L"Server.Security.PasswordHash.MemoryCostKB", static_cast<int32_t>(c.storedCostKB), true));
      PasswordHash stored = HashPasswordArgon2id("secret");
      ASSERT_TRUE(ConfigWriteInt(L"Server.Security.PasswordHash.MemoryCostKB", static_cast<int32_t>(c.currentCostKB), true));
      ASSERT_TRUE(ConfigWriteInt(L"Server.Security.PasswordHash.MaxConcurrentMemoryMB", static_cast<int32_t>(c.budgetMB), true));
      ResetArgon2idRunPeak();
      EXPECT_EQ(HashAndVerifyAtOnce(stored, 8), std::vector<int>(8, 1)) << c.what;
      Argon2idRunStatistics statistics = GetArgon2idRunStatistics();
      EXPECT_EQ(statistics.running, 0u) << c.what;
      EXPECT_LE(statistics.peak, c.mostRuns) << c.what;
      EXPECT_EQ(statistics.peakMemoryKB, c.peakMemoryKB) << c.what;
   }
   ConfigDelete(L"Server.Security.PasswordHash.MemoryCostKB");
   ConfigDelete(L"Server.Security.PasswordHash.MaxConcurrentMemoryMB");
   ASSERT_TRUE(ConfigWriteInt(L"Server.Security.PasswordHash.MaxConcurrentRuns", 0, true));
}
