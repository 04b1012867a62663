#include "ovopenssl.h"
#include "ovlog.h"

#include <openssl/err.h>

void LogOpenSSLErrorStack(int level)
{
   unsigned long error;
   while ((error = ERR_get_error()) != 0)
   {
      char text[256];
      ERR_error_string_n(error, text, sizeof(text));
      ovlog_debug(level, L"OpenSSL error: %hs", text);
   }
}
