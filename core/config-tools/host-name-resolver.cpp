// Resolving host names to addresses with the configured address family, locally or, for a
// node in a zone, only when falling back to the local resolver is allowed.
#include "ovcore-config-tools-resolver.h"
#include "ovcore-kernel-configvars.h"

#include <ovsrvflags.h>

#include <sys/socket.h>

static int ConfiguredAddressFamily()
{
   switch (ConfigReadInt(L"Objects.Nodes.Resolver.AddressFamilyHint", 0))
   {
   case 1:
      return AF_INET;
   case 2:
      return AF_INET6;
   default:
      return AF_UNSPEC;
   }
}

static InetAddress ResolveLocally(const wchar_t *hostname, int family)
{
   InetAddress address = InetAddress::resolveHostName(hostname, family);
   if (!address.isValid() && (family != AF_UNSPEC))
      address = InetAddress::resolveHostName(hostname, AF_UNSPEC);
   return address;
}

InetAddress ResolveHostName(int32_t zoneUIN, const wchar_t *hostname, int addressFamilyHint)
{
   InetAddress literal = InetAddress::parse(hostname);
   if (literal.isValid())
      return literal;
   int family = (addressFamilyHint != 0) ? addressFamilyHint : ConfiguredAddressFamily();
   if ((zoneUIN == 0) || !IsServerFlagSet(AF_ENABLE_ZONING))
      return ResolveLocally(hostname, family);
   return ConfigReadBoolean(L"Objects.Nodes.FallbackToLocalResolver", false) ? ResolveLocally(hostname, family) : InetAddress();
}
