// Failed login counts by connecting address and login name, kept in memory
// for a quarter of an hour after the last failure, with the time from which
// each key admits its next attempt. The map is bounded: a flood of
// addresses pushes out the oldest entries, not the server's memory.
#include "ovcore-security-login-backoff.h"

#include <ovinetaddr.h>
#include <ovmutex.h>
#include <ovtime.h>

#include <algorithm>
#include <ctime>
#include <cwctype>
#include <map>
#include <string>

namespace
{
constexpr time_t FORGET_AFTER_SECONDS = 900;
constexpr size_t MAX_ENTRIES = 65536;

struct Failures
{
   uint32_t count;
   time_t last;
   // Monotonic milliseconds.
   int64_t admitsAt;
};

Mutex s_lock;
std::map<std::wstring, Failures> s_failures;

// Login names compare without case here, so that changing the case of a
// name on a server that ignores it does not start a fresh count.
std::wstring Key(const InetAddress &address, const wchar_t *login)
{
   std::wstring key = address.toString().cstr();
   key += L'/';
   for (const wchar_t *c = login; *c != 0; c++)
      key += static_cast<wchar_t>(towlower(*c));
   return key;
}

uint32_t DelayAfter(uint32_t failures)
{
   if (failures < LOGIN_BACKOFF_FREE_FAILURES)
      return 0;
   uint32_t doublings = std::min<uint32_t>(failures - LOGIN_BACKOFF_FREE_FAILURES, 16);
   return std::min(LOGIN_BACKOFF_FIRST_DELAY_MS << doublings, LOGIN_BACKOFF_MAX_DELAY_MS);
}

bool IsForgotten(const Failures &failures, time_t now)
{
   return now - failures.last > FORGET_AFTER_SECONDS;
}

void MakeRoomLocked(time_t now)
{
   for (auto entry = s_failures.begin(); entry != s_failures.end();)
      entry = IsForgotten(entry->second, now) ? s_failures.erase(entry) : std::next(entry);
   if (s_failures.size() < MAX_ENTRIES)
      return;
   auto oldest = std::min_element(s_failures.begin(), s_failures.end(),
                                  [](const auto &a, const auto &b) { return a.second.last < b.second.last; });
   s_failures.erase(oldest);
}

// The live entry of the key, or null.
Failures *FindLocked(const std::wstring &key, time_t now)
{
   auto entry = s_failures.find(key);
   return ((entry == s_failures.end()) || IsForgotten(entry->second, now)) ? nullptr : &entry->second;
}

uint32_t RemainingLocked(const Failures *failures, int64_t now)
{
   return ((failures == nullptr) || (failures->admitsAt <= now)) ? 0 : static_cast<uint32_t>(failures->admitsAt - now);
}
} // namespace

uint32_t AdmitLoginAttempt(const InetAddress &address, const wchar_t *login)
{
   time_t now = time(nullptr);
   int64_t clock = GetMonotonicClockTime();
   std::wstring key = Key(address, login);
   LockGuard guard(s_lock);
   Failures *failures = FindLocked(key, now);
   uint32_t remaining = RemainingLocked(failures, clock);
   if (remaining > 0)
      return remaining;
   if (failures == nullptr)
   {
      if (s_failures.size() >= MAX_ENTRIES)
         MakeRoomLocked(now);
      failures = &s_failures[key];
      *failures = Failures{0, now, clock};
   }
   failures->count++;
   failures->last = now;
   failures->admitsAt = clock + DelayAfter(failures->count);
   return 0;
}

uint32_t GetLoginBackoffDelay(const InetAddress &address, const wchar_t *login)
{
   LockGuard guard(s_lock);
   const Failures *failures = FindLocked(Key(address, login), time(nullptr));
   return (failures != nullptr) ? DelayAfter(failures->count) : 0;
}

uint32_t GetLoginBackoffRemaining(const InetAddress &address, const wchar_t *login)
{
   LockGuard guard(s_lock);
   return RemainingLocked(FindLocked(Key(address, login), time(nullptr)), GetMonotonicClockTime());
}

void RecordLoginSuccess(const InetAddress &address, const wchar_t *login)
{
   LockGuard guard(s_lock);
   s_failures.erase(Key(address, login));
}

void WithdrawLoginAttempt(const InetAddress &address, const wchar_t *login)
{
   LockGuard guard(s_lock);
   auto entry = s_failures.find(Key(address, login));
   if (entry == s_failures.end())
      return;
   if (entry->second.count <= 1)
      s_failures.erase(entry);
   else
      entry->second.count--;
}

std::wstring SecondFactorBackoffName(const wchar_t *login)
{
   return std::wstring(L"2fa:") + login;
}
