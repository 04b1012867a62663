// The checks of a CAS validation reply, in the order the protocol nests its elements.
#include "cas-reply.h"
#include "cas-settings.h"

#include <ovlog.h>
#include <ovunicode.h>

// Turns a raw HTTP reply into a login name or an error code. ParseCASValidationReply cuts off the
// headers, then requires in turn the closing service response tag, the success element, a usable
// user name and an acceptable proxy; the first check that fails decides the code. loginName is
// written only after these checks have passed. The proxy check asks the settings, which take their
// own lock.
#define DEBUG_TAG L"cas"

bool FindCASElement(const std::string &text, const char *name, std::string *content)
{
   std::string open = std::string("<") + name + ">";
   size_t start = text.find(open);
   if (start == std::string::npos)
      return false;
   // For name "cas:user" and text "<cas:user>ann</cas:user>", start moves from 0 to 10 and end is
   // found at 13, so content becomes "ann".
   start += open.size();
   size_t end = text.find(std::string("</") + name + ">", start);
   if (end == std::string::npos)
      return false;
   *content = text.substr(start, end - start);
   return true;
}

static int Fail(int error, const wchar_t *reason)
{
   ovlog_debug_tag(DEBUG_TAG, 4, L"%ls", reason);
   return error;
}

static int CheckProxy(const std::string &body)
{
   std::string proxies;
   std::string proxy;
   if (!FindCASElement(body, "cas:proxies", &proxies) || !FindCASElement(proxies, "cas:proxy", &proxy))
      return 0;
   if (proxy.size() >= 256)
      return Fail(CAS_ERROR_PROXY, L"CAS: proxy name in validation response is too long");
   if (!CASIsAllowedProxy(proxy.c_str()))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"CAS: proxy %hs is not in allowed proxies list", proxy.c_str());
      return CAS_ERROR_PROXY;
   }
   return 0;
}

int ParseCASValidationReply(const std::string &reply, wchar_t loginName[64])
{
   size_t headerEnd = reply.find("\r\n\r\n");
   if (headerEnd == std::string::npos)
      return Fail(CAS_ERROR_BAD_RESPONSE, L"CAS: invalid HTTP response from server");
   std::string body = reply.substr(headerEnd + 4);
   // ReceiveReply also returns 0 after a read error, so this closing tag is what shows that the
   // body was not cut short.
   if (body.find("</cas:serviceResponse>") == std::string::npos)
      return Fail(CAS_ERROR_INVALID_CONTENT, L"CAS: validation response is incomplete or invalid");
   std::string success;
   if (!FindCASElement(body, "cas:authenticationSuccess", &success))
      return Fail(CAS_ERROR_AUTHENTICATION_FAILURE, L"CAS: authentication failure");
   std::string user;
   if (!FindCASElement(body, "cas:user", &user))
      return Fail(CAS_ERROR_INVALID_CONTENT, L"CAS: unable to determine user name");
   // A NUL would end the name before what the server asserted.
   if (user.empty() || (user.find('\0') != std::string::npos) || (utf8_wchar_len(user.data(), static_cast<ssize_t>(user.size())) > 63))
      return Fail(CAS_ERROR_INVALID_CONTENT, L"CAS: user name in validation response is empty, too long or holds a NUL");
   int proxyCheck = CheckProxy(body);
   if (proxyCheck != 0)
      return proxyCheck;
   size_t length = utf8_to_wchar(user.data(), static_cast<ssize_t>(user.size()), loginName, 63);
   // The length check above keeps length at 63 or less, so the terminator lands inside the 64
   // characters.
   loginName[length] = 0;
   return 0;
}
