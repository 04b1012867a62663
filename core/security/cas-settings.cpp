// The settings of single sign-on ticket validation, kept under one mutex and reread whenever a
// "CAS." variable changes.
#include "cas-settings.h"
#include "ovcore-security-cas.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-macros.h"

#include <ovlog.h>
#include <ovstring.h>

#include <openssl/crypto.h>

#include <cstring>
#include <mutex>
#include <set>

// Loads the "CAS." variables into file-level copies and serves ticket validation from them.
// CASReadSettings replaces the copies while holding s_lock, and the change handler runs it again
// later. CASBuildRequest and CASIsAllowedProxy take the same lock, so they never see a
// half-replaced set. The request is copied out to the caller, which lets the network work run
// without the lock.
#define DEBUG_TAG L"cas"

static const uint16_t DEFAULT_PORT = 8443;
static const char UNRESERVED[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._~-";

static std::mutex s_lock;
static std::string s_host;
static uint16_t s_port = DEFAULT_PORT;
static std::string s_service;
static std::string s_trustedCAFile;
static std::string s_validateURL;
static std::set<std::string> s_allowedProxies;

CASRequest::~CASRequest()
{
   // The ticket is in this text. A plain memset just before the release could be optimised away,
   // while OPENSSL_cleanse is not.
   OPENSSL_cleanse(text.data(), text.size());
}

static std::string ReadText(const wchar_t *name, size_t size, const char *defaultValue)
{
   std::string buffer(size, '\0');
   ConfigReadStrUTF8(name, buffer.data(), size, defaultValue);
   // Cuts the buffer at the first NUL. Without this an unset value would be a string of zero bytes
   // and the empty() tests would fail to notice it.
   buffer.resize(strlen(buffer.c_str()));
   return buffer;
}

// A blank or control character would let the value change the request
// line or add headers to it.
static std::string Checked(const wchar_t *name, std::string value)
{
   // The loop variable is unsigned so that UTF-8 bytes above 127 do not turn negative and count as
   // control characters.
   for (unsigned char c : value)
   {
      if ((c <= 32) || (c == 127))
      {
         ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG,
                         L"Value of configuration parameter %ls contains whitespace or control characters, CAS authentication disabled", name);
         // The empty string makes CASBuildRequest return false for as long as the value stays
         // invalid.
         return std::string();
      }
   }
   return value;
}

static uint16_t ReadPort()
{
   int32_t port = ConfigReadInt(L"CAS.Port", DEFAULT_PORT);
   // The range is tested before the cast, which would otherwise turn 70000 into port 4464.
   if ((port >= 1) && (port <= 65535))
      return static_cast<uint16_t>(port);
   ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Invalid value %d of configuration parameter CAS.Port, using default port 8443", port);
   return DEFAULT_PORT;
}

static std::string EncodedService(const std::string &service)
{
   if (service.find_first_not_of(std::string(UNRESERVED) + "%") == std::string::npos)
      return service;
   char *encoded = PercentEncoded(String(service.c_str()).cstr()).getUTF8String();
   std::string result = encoded;
   MemFree(encoded);
   return result;
}

static std::set<std::string> ReadAllowedProxies()
{
   std::set<std::string> proxies;
   std::string list = ReadText(L"CAS.AllowedProxies", 4000, "");
   size_t start = 0;
   // With "a, b," the passes start at 0, 2 and 5 and give "a", " b" and an empty element; the
   // blank is trimmed and the empty element skipped. The last pass sets start to 6, past the size,
   // which ends the loop.
   while (start <= list.size())
   {
      size_t end = list.find(',', start);
      if (end == std::string::npos)
         end = list.size();
      std::string element = list.substr(start, end - start);
      size_t first = element.find_first_not_of(" \t");
      size_t last = element.find_last_not_of(" \t");
      if (first != std::string::npos)
         proxies.insert(element.substr(first, last - first + 1));
      start = end + 1;
   }
   return proxies;
}

static void OnCASSettingChange(const wchar_t *, const wchar_t *)
{
   CASReadSettings();
}

void CASReadSettings()
{
   static std::once_flag s_hookRegistered;
   // The handler calls this function again, so without call_once each reload would register one
   // more handler.
   std::call_once(s_hookRegistered, [] { RegisterConfigChangeHandler(L"CAS.", OnCASSettingChange); });

   std::lock_guard<std::mutex> guard(s_lock);
   s_host = Checked(L"CAS.Host", ReadText(L"CAS.Host", 256, "localhost"));
   s_port = ReadPort();
   s_service = EncodedService(ReadText(L"CAS.Service", 2000, "http://127.0.0.1:10080/ovmc")).substr(0, 5999);
   s_trustedCAFile = ReadText(L"CAS.TrustedCACert", 260, "");
   s_validateURL = Checked(L"CAS.ValidateURL", ReadText(L"CAS.ValidateURL", 2000, "/cas/serviceValidate"));
   s_allowedProxies = ReadAllowedProxies();
   ovlog_debug_tag(DEBUG_TAG, 4, L"CAS configuration reloaded");
}

bool CASBuildRequest(const char *ticket, CASRequest *request)
{
   std::lock_guard<std::mutex> guard(s_lock);
   if (s_host.empty() || s_validateURL.empty())
      return false;
   request->host = s_host;
   request->port = s_port;
   request->trustedCAFile = s_trustedCAFile;
   // An IPv6 address has colons of its own, so brackets set it apart from the port: "::1" with
   // port 8443 gives "Host: [::1]:8443". request->host keeps the form without brackets for name
   // resolution.
   bool literalIPv6 = s_host.find(':') != std::string::npos;
   request->text = "GET " + s_validateURL + "?ticket=" + ticket + "&service=" + s_service + " HTTP/1.0\r\nHost: " + (literalIPv6 ? "[" : "") +
                   s_host + (literalIPv6 ? "]" : "") + ":" + std::to_string(s_port) + "\r\n\r\n";
   return true;
}

bool CASIsAllowedProxy(const char *proxy)
{
   std::lock_guard<std::mutex> guard(s_lock);
   return s_allowedProxies.count(proxy) > 0;
}
