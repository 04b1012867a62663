// A token bucket for rate limits: it holds up to capacity tokens, starts
// full and gains rate tokens per second; each consume takes one. Callers
// that test it give the time (milliseconds of the monotonic clock)
// themselves; the other forms read the clock.
//
// Thread-safety: any thread; every operation takes the bucket's own lock.
#pragma once

#include <cstdint>
#include <mutex>

class TokenBucket
{
   mutable std::mutex m_lock;
   double m_capacity;
   double m_rate;
   double m_tokens;
   int64_t m_lastRefill;

   void refill(int64_t now);

 public:
   TokenBucket(int capacity, double ratePerSecond);
   TokenBucket(int capacity, double ratePerSecond, int64_t now);
   TokenBucket(const TokenBucket &) = delete;
   TokenBucket &operator=(const TokenBucket &) = delete;

   // count per unit as a rate per second; unit is "second", "minute",
   // "hour" or "day" (letter case ignored, a trailing "s" allowed). 0 for
   // another unit or a count below 1.
   static double rateFromUnit(int count, const wchar_t *unit);

   // False, taking nothing, when no whole token is left.
   bool consume();
   bool consume(int64_t now);

   // Milliseconds until a whole token is there, 0 when one is; with a rate
   // of 0 a bucket that is empty never fills (INT64_MAX).
   int64_t timeToNextToken() const;
   int64_t timeToNextToken(int64_t now) const;

   // Keeps the tokens there are, cut to the new capacity.
   void reconfigure(int capacity, double ratePerSecond);
   void reconfigure(int capacity, double ratePerSecond, int64_t now);
};
