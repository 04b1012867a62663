// Failed login counts by connecting address and login name, kept in memory
// for a quarter of an hour after the last failure. The map is bounded: a
// flood of addresses pushes out the oldest entries, not the server's memory.
#include "ovcore-security-login-backoff.h"

#include <ovinetaddr.h>
#include <ovmutex.h>
#include <ovthread.h>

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

void MakeRoomLocked(time_t now)
{
   for (auto entry = s_failures.begin(); entry != s_failures.end();)
      entry = (now - entry->second.last > FORGET_AFTER_SECONDS) ? s_failures.erase(entry) : std::next(entry);
   if (s_failures.size() < MAX_ENTRIES)
      return;
   auto oldest = std::min_element(s_failures.begin(), s_failures.end(),
                                  [](const auto &a, const auto &b) { return a.second.last < b.second.last; });
   s_failures.erase(oldest);
}
} // namespace

uint32_t GetLoginBackoffDelay(const InetAddress &address, const wchar_t *login)
{
   LockGuard guard(s_lock);
   auto entry = s_failures.find(Key(address, login));
   if ((entry == s_failures.end()) || (time(nullptr) - entry->second.last > FORGET_AFTER_SECONDS) ||
       (entry->second.count < LOGIN_BACKOFF_FREE_FAILURES))
      return 0;
   uint32_t doublings = std::min<uint32_t>(entry->second.count - LOGIN_BACKOFF_FREE_FAILURES, 16);
   return std::min(LOGIN_BACKOFF_FIRST_DELAY_MS << doublings, LOGIN_BACKOFF_MAX_DELAY_MS);
}

uint32_t WaitOutLoginBackoff(const InetAddress &address, const wchar_t *login)
{
   uint32_t delay = GetLoginBackoffDelay(address, login);
   if (delay > 0)
      ThreadSleepMs(delay);
   return delay;
}

void RecordLoginFailure(const InetAddress &address, const wchar_t *login)
{
   time_t now = time(nullptr);
   LockGuard guard(s_lock);
   std::wstring key = Key(address, login);
   auto entry = s_failures.find(key);
   if (entry == s_failures.end())
   {
      if (s_failures.size() >= MAX_ENTRIES)
         MakeRoomLocked(now);
      s_failures[key] = Failures{1, now};
      return;
   }
   if (now - entry->second.last > FORGET_AFTER_SECONDS)
      entry->second.count = 0;
   entry->second.count++;
   entry->second.last = now;
}

void RecordLoginSuccess(const InetAddress &address, const wchar_t *login)
{
   LockGuard guard(s_lock);
   s_failures.erase(Key(address, login));
}

std::wstring SecondFactorBackoffName(const wchar_t *login)
{
   return std::wstring(L"2fa:") + login;
}
