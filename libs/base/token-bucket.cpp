// Token buckets for rate limits: refills by elapsed time, consumption, the wait for the next
// token, and rates given as counts per second, minute, hour or day.
#include "ovtokenbucket.h"
#include "ovtime.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string>

TokenBucket::TokenBucket(int capacity, double ratePerSecond) : TokenBucket(capacity, ratePerSecond, GetMonotonicClockTime()) {}

TokenBucket::TokenBucket(int capacity, double ratePerSecond, int64_t now)
    : m_capacity(std::max(capacity, 0)), m_rate(std::max(ratePerSecond, 0.0)), m_tokens(m_capacity), m_lastRefill(now)
{
}

double TokenBucket::rateFromUnit(int count, const wchar_t *unit)
{
   if (count < 1 || unit == nullptr)
      return 0;
   std::wstring name;
   for (const wchar_t *c = unit; *c != 0; c++)
      name.push_back(static_cast<wchar_t>(std::towlower(*c)));
   if (name.size() > 1 && name.back() == L's')
      name.pop_back();
   static const struct
   {
      const wchar_t *name;
      double seconds;
   } units[] = {{L"second", 1}, {L"minute", 60}, {L"hour", 3600}, {L"day", 86400}};
   for (const auto &u : units)
   {
      if (name == u.name)
         return count / u.seconds;
   }
   return 0;
}

// The clock only moves forward, but a caller's own time may not: an earlier
// time adds nothing.
void TokenBucket::refill(int64_t now)
{
   if (now > m_lastRefill)
   {
      m_tokens = std::min(m_capacity, m_tokens + (now - m_lastRefill) * m_rate / 1000.0);
      m_lastRefill = now;
   }
}

bool TokenBucket::consume()
{
   return consume(GetMonotonicClockTime());
}

bool TokenBucket::consume(int64_t now)
{
   std::lock_guard<std::mutex> guard(m_lock);
   refill(now);
   if (m_tokens < 1)
      return false;
   m_tokens -= 1;
   return true;
}

int64_t TokenBucket::timeToNextToken() const
{
   return timeToNextToken(GetMonotonicClockTime());
}

int64_t TokenBucket::timeToNextToken(int64_t now) const
{
   std::lock_guard<std::mutex> guard(m_lock);
   double tokens = m_tokens;
   if (now > m_lastRefill)
      tokens = std::min(m_capacity, tokens + (now - m_lastRefill) * m_rate / 1000.0);
   if (tokens >= 1)
      return 0;
   if (m_rate <= 0)
      return INT64_MAX;
   return static_cast<int64_t>(std::ceil((1 - tokens) * 1000.0 / m_rate));
}

void TokenBucket::reconfigure(int capacity, double ratePerSecond)
{
   reconfigure(capacity, ratePerSecond, GetMonotonicClockTime());
}

void TokenBucket::reconfigure(int capacity, double ratePerSecond, int64_t now)
{
   std::lock_guard<std::mutex> guard(m_lock);
   refill(now);
   m_capacity = std::max(capacity, 0);
   m_rate = std::max(ratePerSecond, 0.0);
   m_tokens = std::min(m_tokens, m_capacity);
}
