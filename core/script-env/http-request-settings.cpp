// The settings that bound scripts' HTTP requests, read again from the
// configuration whenever one of them changes.
#include "ovcore-script-env-http-settings.h"
#include "ovcore-kernel-configvars.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovstrlist.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

// Keeps the limits for scripts' HTTP requests in two forms: globals for the switch and the
// time-outs, stored atomically, and a mutex-guarded list of permitted link-local addresses.
// ReadScriptHttpRequestSettings fills both, and its first call also registers the handler that
// runs it again on a change. IsScriptHttpAddressAllowed answers from the list. Until that first
// read the globals hold the same values as the configuration defaults, and the list is empty.
bool g_scriptHttpRequestsEnabled = true;
int32_t g_scriptHttpMaxTimeout = 300;
int32_t g_scriptHttpDefaultTimeout = 30;

static Mutex s_allowListLock;
static std::vector<InetAddress> s_allowedLinkLocal;

// "169.254.169.254, fe80::/64": addresses or networks; a piece that is
// neither is logged and skipped, so one typo leaves the others in force.
static std::vector<InetAddress> ParseAllowList(const wchar_t *text)
{
   std::vector<InetAddress> list;
   for (const wchar_t *item : String(text).split(L",", true))
   {
      String piece(item);
      if (piece.isEmpty())
         continue;
      ssize_t slash = piece.find(L'/');
      InetAddress address = InetAddress::parse(((slash == String::npos) ? piece : piece.left(slash)).cstr());
      if (!address.isValid())
      {
         ovlog_debug_tag(L"ovsl.http", 3, L"Invalid address \"%ls\" in OVSL.HttpRequests.AllowedLinkLocalAddresses ignored", piece.cstr());
         continue;
      }
      if (slash != String::npos)
         address.setMaskBits(static_cast<int>(wcstol(piece.cstr() + slash + 1, nullptr, 10)));
      list.push_back(address);
   }
   return list;
}

static void OnScriptHttpSettingChange(const wchar_t *, const wchar_t *)
{
   ReadScriptHttpRequestSettings();
}

void ReadScriptHttpRequestSettings()
{
   static std::once_flag s_handlerRegistered;
   // Registered before the values are read, so a change that comes in during the read leads to
   // another run instead of being missed. The handler calls this function too, and call_once keeps
   // it from registering again.
   std::call_once(s_handlerRegistered, [] { RegisterConfigChangeHandler(L"OVSL.HttpRequests.", OnScriptHttpSettingChange); });

   bool enabled = ConfigReadBoolean(L"OVSL.HttpRequests.Enabled", true);
   int32_t maxTimeout = std::max(ConfigReadInt(L"OVSL.HttpRequests.MaxTimeout", 300), 1);
   // The maximum is raised to at least 1 first, because std::clamp needs a lower bound not above
   // the upper one. A maximum of 20 turns the default of 30 into 20.
   int32_t defaultTimeout = std::clamp(ConfigReadInt(L"OVSL.HttpRequests.DefaultTimeout", 30), 1, maxTimeout);
   wchar_t allowList[1024];
   ConfigReadStr(L"OVSL.HttpRequests.AllowedLinkLocalAddresses", allowList, std::size(allowList), L"");
   std::vector<InetAddress> allowed = ParseAllowList(allowList);
   __atomic_store_n(&g_scriptHttpRequestsEnabled, enabled, __ATOMIC_SEQ_CST);
   __atomic_store_n(&g_scriptHttpMaxTimeout, maxTimeout, __ATOMIC_SEQ_CST);
   __atomic_store_n(&g_scriptHttpDefaultTimeout, defaultTimeout, __ATOMIC_SEQ_CST);
   {
      // The list is parsed before the lock is taken, so connect checks wait only for the move.
      LockGuard guard(s_allowListLock);
      s_allowedLinkLocal = std::move(allowed);
   }
   ovlog_debug_tag(L"ovsl.http", 3, L"HTTP requests from OVSL scripts %ls (default timeout %d seconds, maximum timeout %d seconds)",
                   enabled ? L"enabled" : L"disabled", defaultTimeout, maxTimeout);
}

// IPv4 mapped into IPv6 (::ffff:a.b.c.d) is judged as the IPv4 address it
// carries, so the mapped form is no way around the check.
static InetAddress Unmapped(const InetAddress &address)
{
   static const uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
   if (address.getFamily() != AF_INET6 || memcmp(address.getAddressV6(), prefix, sizeof(prefix)) != 0)
      return address;
   const uint8_t *v6 = address.getAddressV6();
   return InetAddress((static_cast<uint32_t>(v6[12]) << 24) | (static_cast<uint32_t>(v6[13]) << 16) | (static_cast<uint32_t>(v6[14]) << 8) | v6[15]);
}

// An address outside both link-local ranges passes without taking the lock. Inside them one
// matching entry is enough, and an empty list refuses the address.
bool IsScriptHttpAddressAllowed(const InetAddress &address)
{
   InetAddress target = Unmapped(address);
   if (!InetAddress::IPV4_LINK_LOCAL.contains(target) && !InetAddress::IPV6_LINK_LOCAL.contains(target))
      return true;
   LockGuard guard(s_allowListLock);
   return std::any_of(s_allowedLinkLocal.begin(), s_allowedLinkLocal.end(), [&](const InetAddress &allowed) { return allowed.contains(target); });
}
