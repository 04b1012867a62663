// UA-1: 100,000 service tokens of 1,000 users validated from 32 threads at once, each call
// timed, beside the bare cost of a validation: one SHA-256 of a 16-byte block (OpenSSL) and a
// lookup in an unordered_map of 100,000 hashes, which nothing writes, so it needs no lock.
// Five runs of each side alternate; the figures are their medians.
#include "userdb-bench.h"

#include "tunnel-bench/median.h"

#include <ovcore-security-tokens.h>
#include <ovcore-security-users.h>
#include <ovrandom.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
// Times token validation and a bare hash-and-lookup with the same multi-threaded harness and
// compares their throughput. RunTokenValidationBench issues the tokens, builds BareValidation with
// as many random values, and hands each side to RunThreads as a function from an index to success.
// The bench fills both collections before the first run and only reads them afterwards, so its
// threads share them without a lock.
constexpr int TOKENS = 100000;
constexpr int USERS = 1000;
constexpr int THREADS = 32;
constexpr int VALIDATIONS_PER_THREAD = 100000;
constexpr int RUNS = 5;
constexpr double GOAL = 0.5;

struct RunFigures
{
   double perSecond;
   double p99Microseconds;
};

// Every thread starts together and walks the keys from its own offset with
// a stride prime to their count, so the threads touch different entries.
RunFigures RunThreads(const std::function<bool(int)> &validate)
{
   std::vector<std::vector<uint32_t>> latencies(THREADS);
   std::atomic<int> ready{0};
   std::atomic<bool> go{false};
   std::atomic<int> failures{0};
   std::vector<std::thread> threads;
   for (int t = 0; t < THREADS; t++)
      threads.emplace_back([&, t] {
         std::vector<uint32_t> &own = latencies[t];
         // Room for all samples is taken before the start signal, so that no push_back reallocates
         // while the clock runs.
         own.reserve(VALIDATIONS_PER_THREAD);
         ready++;
         while (!go)
            std::this_thread::yield();
         // Thread 13 starts at 102947 % 100000 = 2947. The 32 starts differ and the stride is the
         // same, so no two threads are on one key at the same step, and in 100000 steps a thread
         // visits each key once.
         int key = (t * 7919) % TOKENS;
         for (int i = 0; i < VALIDATIONS_PER_THREAD; i++)
         {
            auto start = std::chrono::steady_clock::now();
            if (!validate(key))
               failures++;
            auto end = std::chrono::steady_clock::now();
            // 32 bits of nanoseconds hold about 4.29 s. Storing the sample comes after the end
            // time, so its cost is in the throughput but not in the latency.
            own.push_back(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()));
            key = (key + 104729) % TOKENS;
         }
      });
   while (ready < THREADS)
      std::this_thread::yield();
   // The clock starts just before the threads are released, so creating them is not counted, and
   // it stops when the slowest has joined.
   auto start = std::chrono::steady_clock::now();
   go = true;
   for (std::thread &thread : threads)
      thread.join();
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   if (failures > 0)
      fprintf(stderr, "UA-1: %d validations failed\n", failures.load());

   std::vector<uint32_t> all;
   for (const auto &own : latencies)
      all.insert(all.end(), own.begin(), own.end());
   // 3200000 samples give index 3168000. nth_element puts the value of that rank in its sorted
   // place without sorting the rest.
   auto p99 = all.begin() + static_cast<long>(all.size() * 99 / 100);
   std::nth_element(all.begin(), p99, all.end());
   return RunFigures{THREADS * static_cast<double>(VALIDATIONS_PER_THREAD) / seconds, *p99 / 1000.0};
}

struct HashKey
{
   std::array<uint8_t, SHA256_DIGEST_LENGTH> bytes;
   bool operator==(const HashKey &other) const { return bytes == other.bytes; }
};

struct HashKeyHasher
{
   size_t operator()(const HashKey &key) const
   {
      size_t h;
      // The key is already a SHA-256 digest, so its leading bytes are spread evenly enough to
      // serve as the hash; equality still compares all 32 bytes.
      memcpy(&h, key.bytes.data(), sizeof(h));
      return h;
   }
};

class BareValidation
{
 public:
   BareValidation() : m_values(TOKENS)
   {
      for (int i = 0; i < TOKENS; i++)
      {
         GenerateRandomBytes(m_values[i].data(), m_values[i].size());
         HashKey key;
         SHA256(m_values[i].data(), m_values[i].size(), key.bytes.data());
         // Users are numbered from 1 and get 100 entries each, as with the tokens; validate() only
         // checks that the key is there.
         m_map[key] = static_cast<uint32_t>(i % USERS) + 1;
      }
   }

   // The digest as the tokens take it: the algorithm fetched once, a context
   // per thread, since the one-shot SHA256() serialises threads on its lookup.
   bool validate(int index) const
   {
      static EVP_MD *const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
      // RunThreads makes new threads for each run, so a thread creates its context on its first
      // validation and frees it when it ends.
      static thread_local std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
      HashKey key;
      EVP_DigestInit_ex2(context.get(), algorithm, nullptr);
      EVP_DigestUpdate(context.get(), m_values[index].data(), m_values[index].size());
      EVP_DigestFinal_ex(context.get(), key.bytes.data(), nullptr);
      return m_map.find(key) != m_map.end();
   }

 private:
   std::vector<std::array<uint8_t, 16>> m_values;
   std::unordered_map<HashKey, uint32_t, HashKeyHasher> m_map;
};

// False when a user or a token cannot be made.
bool IssueTokens(std::vector<UserAuthenticationToken> *tokens)
{
   std::vector<uint32_t> users(USERS);
   for (int u = 0; u < USERS; u++)
      if (CreateNewUser((L"ua1-user-" + std::to_wstring(u)).c_str(), false, &users[u]) != 0)
         return false;
   for (int i = 0; i < TOKENS; i++)
   {
      // Token 1234 goes to users[234]; its position in the vector is the index that RunThreads
      // later passes to the validation.
      auto descriptor = IssueAuthenticationToken(users[i % USERS], 30 * 86400, TOKEN_TYPE_SERVICE, L"UA-1", 30 * 86400);
      if (descriptor == nullptr)
         return false;
      tokens->push_back(descriptor->token);
   }
   return true;
}

} // namespace

void RunTokenValidationBench()
{
   std::vector<UserAuthenticationToken> tokens;
   if (!IssueTokens(&tokens))
   {
      printf("UA-1: the tokens cannot be issued\n");
      return;
   }
   BareValidation bare;
   auto validateToken = [&tokens](int index) {
      uint32_t userId;
      return ValidateAuthenticationToken(tokens[index], &userId, 0, nullptr, nullptr);
   };
   auto validateBare = [&bare](int index) { return bare.validate(index); };

   std::vector<double> ourRates, ourP99, bareRates, bareP99;
   for (int run = 0; run < RUNS; run++)
   {
      // The two sides take turns, so a slow change in the machine's load falls on both.
      RunFigures ours = RunThreads(validateToken);
      RunFigures base = RunThreads(validateBare);
      double load[1] = {0};
      getloadavg(load, 1);
      printf("UA-1 run %d: tokens %.0f validations/s, p99 %.2f us; bare map + SHA-256 %.0f/s, p99 %.2f us; load %.1f\n", run + 1,
             ours.perSecond, ours.p99Microseconds, base.perSecond, base.p99Microseconds, load[0]);
      ourRates.push_back(ours.perSecond);
      ourP99.push_back(ours.p99Microseconds);
      bareRates.push_back(base.perSecond);
      bareP99.push_back(base.p99Microseconds);
   }
   // The verdict uses the unrounded ratio: 0.496 prints as 0.50 and still counts as missed.
   double ratio = Median(ourRates) / Median(bareRates);
   printf("UA-1: %d tokens, %d threads: %.0f validations/s (p99 %.2f us), bare map + SHA-256 %.0f/s (p99 %.2f us), ratio %.2f "
          "(goal at least %.1f: %s)\n",
          TOKENS, THREADS, Median(ourRates), Median(ourP99), Median(bareRates), Median(bareP99), ratio, GOAL,
          (ratio >= GOAL) ? "met" : "missed");
}
