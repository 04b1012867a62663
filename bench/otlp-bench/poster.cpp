// Keep-alive POSTs over libcurl, one thread for each connection.
#include "poster.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace
{
// What a sender waits before it sends a refused body again.
constexpr int RETRY_PAUSE_MS = 100;

size_t Discard(char *, size_t size, size_t count, void *)
{
   return size * count;
}

// Runs on a thread of its own with its own curl handle, and gathers its figures in locals, so the
// threads share nothing while they post.
void PostInTurn(const PostLoad &load, const std::vector<const std::string *> &bodies, PostResult *result, std::mutex *lock)
{
   CURL *curl = curl_easy_init();
   curl_slist *headers = curl_slist_append(nullptr, "Expect:");
   for (const std::string &header : load.headers)
      headers = curl_slist_append(headers, header.c_str());
   curl_easy_setopt(curl, CURLOPT_URL, load.url.c_str());
   curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
   curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
   std::vector<double> latencies;
   int failures = 0, refused = 0;
   for (const std::string *body : bodies)
   {
      // The body is neither copied here nor by libcurl; the strings that the load points to must
      // outlive RunPosts.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
      for (;;)
      {
         auto start = std::chrono::steady_clock::now();
         long status = 0;
         if (curl_easy_perform(curl) == CURLE_OK)
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
         // Every try is timed, including refused and failed ones. The pause is left out, as start
         // is taken anew for each try.
         latencies.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
         // The test for 0 is needed because a request without an answer also has status 0; without
         // it such a request would match a retryStatus of 0 and be sent again.
         if (load.retryStatus == 0 || status != load.retryStatus)
         {
            failures += (status != load.expectedStatus) ? 1 : 0;
            break;
         }
         refused++;
         std::this_thread::sleep_for(std::chrono::milliseconds(RETRY_PAUSE_MS));
      }
   }
   curl_slist_free_all(headers);
   curl_easy_cleanup(curl);
   // The lock is taken once for each connection, after its last answer, so waiting for it does not
   // show in the latencies.
   std::lock_guard<std::mutex> guard(*lock);
   result->failures += failures;
   result->refused += refused;
   result->latencies.insert(result->latencies.end(), latencies.begin(), latencies.end());
}
} // namespace

PostResult RunPosts(const PostLoad &load)
{
   PostResult result;
   std::mutex lock;
   std::vector<std::thread> threads;
   // std::thread copies its arguments, hence std::cref. The references and the pointers to result
   // and lock stay valid because every thread is joined before the return.
   for (const auto &bodies : load.connections)
      threads.emplace_back(PostInTurn, std::cref(load), std::cref(bodies), &result, &lock);
   for (std::thread &thread : threads)
      thread.join();
   return result;
}

// Takes the nearest rank without interpolating: 10 values and p = 0.5 give rank 5, the fifth
// smallest. The rank is held between 1 and the count, so p = 0 gives the smallest value. The
// vector is a copy, so sorting leaves the caller's order alone; an empty one gives 0.
double Percentile(std::vector<double> values, double p)
{
   if (values.empty())
      return 0;
   std::sort(values.begin(), values.end());
   size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
   return values[std::min(values.size(), std::max<size_t>(rank, 1)) - 1];
}
