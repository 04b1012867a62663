// What the login back-off lets one key have: the attempts a single client,
// waiting out each delay, gets checked in a stretch of time, for tests that
// make many attempts at once and count those that were checked.
#pragma once

#include <ovcore-security-login-backoff.h>
#include <ovcore-security-password-hash.h>

#include <algorithm>
#include <cstdint>

// Attempts that one key admits one after another within elapsedMs, the
// first at 0, after priorFailures counted failures.
inline uint32_t SerialAdmissionsWithin(int64_t elapsedMs, uint32_t priorFailures = 0)
{
   uint32_t admitted = 0;
   int64_t at = 0;
   while (at <= elapsedMs)
   {
      admitted++;
      uint32_t failures = priorFailures + admitted;
      if (failures >= LOGIN_BACKOFF_FREE_FAILURES)
         at += std::min(LOGIN_BACKOFF_FIRST_DELAY_MS << std::min<uint32_t>(failures - LOGIN_BACKOFF_FREE_FAILURES, 16),
                        LOGIN_BACKOFF_MAX_DELAY_MS);
   }
   return admitted;
}

// Password checks begun so far: each login by password costs one.
inline uint64_t PasswordChecksSoFar()
{
   return GetArgon2idRunStatistics().runs;
}
