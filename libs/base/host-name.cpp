// The local computer's own name.
#include "ovinetaddr.h"
#include "ovunicode.h"
#include <netdb.h>
#include <string>
#include <unistd.h>

// Asks the resolver for the canonical form of the name; empty when it has none.
static std::string CanonicalName(const char *name)
{
   struct addrinfo hints;
   memset(&hints, 0, sizeof(hints));
   hints.ai_family = AF_UNSPEC;
   hints.ai_flags = AI_CANONNAME;
   struct addrinfo *result = nullptr;
   if (getaddrinfo(name, nullptr, &hints, &result) != 0)
      return std::string();
   std::string canonical = ((result != nullptr) && (result->ai_canonname != nullptr)) ? result->ai_canonname : "";
   freeaddrinfo(result);
   return canonical;
}

wchar_t *GetLocalHostName(wchar_t *buffer, size_t size, bool fqdn)
{
   char name[1024];
   if ((size == 0) || (gethostname(name, sizeof(name)) != 0))
      return nullptr;
   name[sizeof(name) - 1] = 0;
   std::string canonical = fqdn ? CanonicalName(name) : std::string();
   utf8_to_wchar(canonical.empty() ? name : canonical.c_str(), -1, buffer, size);
   buffer[size - 1] = 0;
   return buffer;
}
