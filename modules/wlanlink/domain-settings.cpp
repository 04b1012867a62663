// What a wireless domain tells the bridges through its custom attributes,
// and the controller sessions they keep per domain in memory only: never in
// the object, the database or the log.
#include "wlanlink.h"

#include <ovcore-classes-wirelessdomain.h>
#include <ovsecret.h>
#include <ovunicode-string.h>

#include <map>
#include <mutex>
#include <string.h>

namespace
{
std::mutex s_sessionLock;
std::map<uint32_t, std::string> s_sessions;
} // namespace

std::string ReadDomainAttribute(const WirelessDomain *domain, const wchar_t *name)
{
   wchar_t buffer[1024];
   if (domain->getCustomAttribute(name, buffer, 1024) == nullptr)
      return std::string();
   return WideToUTF8(buffer);
}

std::string DecryptDomainPassword(const std::string &login, const std::string &stored)
{
   char plain[128];
   DecryptPasswordA(login.c_str(), stored.c_str(), plain, sizeof(plain));
   std::string password = plain;
   explicit_bzero(plain, sizeof(plain));
   return password;
}

std::string GetDomainSession(uint32_t domainId)
{
   std::lock_guard<std::mutex> guard(s_sessionLock);
   auto session = s_sessions.find(domainId);
   return (session != s_sessions.end()) ? session->second : std::string();
}

void SetDomainSession(uint32_t domainId, const std::string &value)
{
   std::lock_guard<std::mutex> guard(s_sessionLock);
   s_sessions[domainId] = value;
}

void ClearDomainSession(uint32_t domainId)
{
   std::lock_guard<std::mutex> guard(s_sessionLock);
   s_sessions.erase(domainId);
}
