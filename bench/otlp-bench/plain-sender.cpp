// The shared OTLP sender of plain points (plain-sender.h).
#include "plain-sender.h"

#include <curl/curl.h>

#include <chrono>
#include <thread>

namespace
{
constexpr int RETRY_PAUSE_MS = 100;
constexpr uint64_t NS_PER_SECOND = 1000000000ULL;

// Without a write callback libcurl prints the answer's body to stdout. It must return the full
// size, since libcurl treats a smaller count as a write error.
size_t Discard(char *, size_t size, size_t count, void *)
{
   return size * count;
}

uint64_t RoundTimeNs(const PlainSender &sender, int round)
{
   // Round 3 lies 3,000,000,000 ns after firstTimeNs; the sum is done in 64 bits, which that
   // number of nanoseconds needs.
   return sender.firstTimeNs + static_cast<uint64_t>(round) * NS_PER_SECOND;
}
} // namespace

int64_t PlainRoundTimeMs(const PlainSender &sender, int round)
{
   return static_cast<int64_t>(RoundTimeNs(sender, round) / 1000000);
}

void PostPlainRounds(const PlainSender &sender, const std::function<bool()> &goOn, const PlainAnswerHandler &answered)
{
   CURL *curl = curl_easy_init();
   // An empty "Expect:" removes the header libcurl may add to larger POSTs, and with it the wait
   // for a 100 Continue.
   curl_slist *headers = curl_slist_append(nullptr, "Expect:");
   headers = curl_slist_append(headers, "Content-Type: application/x-protobuf");
   headers = curl_slist_append(headers, ("Authorization: Bearer " + sender.token).c_str());
   curl_easy_setopt(curl, CURLOPT_URL, sender.url.c_str());
   curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
   curl_easy_setopt(curl, CURLOPT_TIMEOUT, sender.timeoutSeconds);
   for (int round = 0; goOn(); round++)
   {
      std::string body = PlainPointsBody(sender.node, RoundTimeNs(sender, round), round, sender.points);
      // libcurl keeps the pointer and makes no copy, so body must live until the request is done.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      long status = 0;
      if (curl_easy_perform(curl) == CURLE_OK)
         curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      answered(round, status);
      if (status == 503)
      {
         // Cancels the loop's round++, so the same round is built again with the same time and
         // values. Status 0 is not repeated: the next round follows.
         round--;
         std::this_thread::sleep_for(std::chrono::milliseconds(RETRY_PAUSE_MS));
      }
   }
   curl_slist_free_all(headers);
   curl_easy_cleanup(curl);
}
