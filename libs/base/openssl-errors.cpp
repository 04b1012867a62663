// The thread's OpenSSL error queue written out as debug lines.
#include "ovopenssl.h"
#include "ovlibcrypto.h"
#include "ovlog.h"

#define DEBUG_TAG L"crypto"

void LogOpenSSLErrorStack(int level)
{
   unsigned long error;
   while ((error = LibCrypto().ERR_get_error()) != 0)
   {
      char text[256];
      LibCrypto().ERR_error_string_n(error, text, sizeof(text));
      ovlog_debug_tag(DEBUG_TAG, level, L"OpenSSL error: %hs", text);
   }
}
