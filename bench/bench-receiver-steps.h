// The steps of a receiver benchmark: messages offered at rising rates, the
// ones that arrived counted once the count has settled, and the lossless
// rate, the highest offered rate that lost under 0.1 %.
#pragma once

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

struct ReceiverStep
{
   int offered;
   int64_t lost;
};

// Offers count datagrams to the port on 127.0.0.1 at the rate, paced in
// 1 ms slices: message(i, &length) is the i-th. The seconds the sending took.
template <typename Message> double SendPaced(uint16_t port, int count, int rate, Message message)
{
   int s = socket(AF_INET, SOCK_DGRAM, 0);
   sockaddr_in target = {};
   target.sin_family = AF_INET;
   target.sin_port = htons(port);
   target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   const int perSlice = std::max(rate / 1000, 1);
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < count; i++)
   {
      if (i % perSlice == 0)
         std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<int64_t>(i) * 1000000 / rate));
      size_t length = 0;
      const void *data = message(i, &length);
      sendto(s, data, length, 0, reinterpret_cast<sockaddr *>(&target), sizeof(target));
   }
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   close(s);
   return seconds;
}

// Waits until the count stops growing for a second.
template <typename Count> int64_t SettledCount(Count count)
{
   int64_t last = -1;
   for (int64_t now = count(); now != last; now = count())
   {
      last = now;
      std::this_thread::sleep_for(std::chrono::seconds(1));
   }
   return last;
}

// As SettledCount, polled every 100 ms; *lastChange is the seconds from
// start to the last change seen.
template <typename Count> int64_t SettledCountSince(Count count, std::chrono::steady_clock::time_point start, double *lastChange)
{
   int64_t last = count();
   auto changed = std::chrono::steady_clock::now();
   while (std::chrono::steady_clock::now() - changed < std::chrono::seconds(1))
   {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      int64_t now = count();
      if (now != last)
      {
         last = now;
         changed = std::chrono::steady_clock::now();
      }
   }
   *lastChange = std::chrono::duration<double>(changed - start).count();
   return last;
}

// One sender may fall short of the rate asked for.
inline int AchievedRate(int asked, int messages, double seconds)
{
   return std::min(asked, static_cast<int>(messages / seconds));
}

inline int LosslessRate(const std::vector<ReceiverStep> &steps, int messages)
{
   int best = 0;
   for (const ReceiverStep &s : steps)
      if (s.lost <= messages / 1000)
         best = std::max(best, s.offered);
   return best;
}

// Our lossless rate and the peer's, and their ratio, as the benchmark's
// counters (their names led by the prefix) and on standard error.
inline void ReportLosslessRates(benchmark::State &state, const char *what, const char *peer, const std::vector<ReceiverStep> &ours,
                                const std::vector<ReceiverStep> &theirs, int messages, const std::string &counterPrefix = "")
{
   int ourRate = LosslessRate(ours, messages), theirRate = LosslessRate(theirs, messages);
   double ratio = (theirRate > 0) ? static_cast<double>(ourRate) / theirRate : 0;
   state.counters[counterPrefix + "ours_lossless_per_s"] = ourRate;
   state.counters[counterPrefix + peer + "_lossless_per_s"] = theirRate;
   state.counters[counterPrefix + "ratio"] = ratio;
   fprintf(stderr, "receiver-bench: %s lossless rate ours %d/s, %s %d/s, ratio %.2f\n", what, ourRate, peer, theirRate, ratio);
}
