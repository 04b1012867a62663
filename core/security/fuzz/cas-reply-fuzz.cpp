// Feeds arbitrary HTTP answers to the reading of a CAS validation reply. An
// accepted reply names a user of 1 to 63 characters that stands in the
// user element of the reply's body.
#include "cas-reply.h"

#include <ovunicode.h>

#include <cstdlib>
#include <cwchar>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   std::string reply(reinterpret_cast<const char *>(data), size);
   wchar_t loginName[64];
   if (ParseCASValidationReply(reply, loginName) != 0)
      return 0;
   size_t length = wcslen(loginName);
   std::string user;
   if ((length == 0) || (length > 63) || !FindCASElement(reply.substr(reply.find("\r\n\r\n") + 4), "cas:user", &user) || user.empty())
      abort();
   return 0;
}
