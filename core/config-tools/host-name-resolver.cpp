// Resolving host names to addresses with the configured address family: through the zone
// proxy's agent for a name inside a zone, on the server host outside zones or as the allowed
// fallback.
#include "ovcore-config-tools-resolver.h"
#include "ovcore-kernel-configvars.h"

#include <ovsrvflags.h>

#include <sys/socket.h>

#include <cwchar>
#include <cwctype>

static ZoneProxyMetricReader s_zoneProxyMetricReader = nullptr;

void SetZoneProxyMetricReader(ZoneProxyMetricReader reader)
{
   s_zoneProxyMetricReader = reader;
}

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

// The name goes inside a metric's argument list, where "," or ")" would
// change the request; only the characters of host names may pass.
static bool IsPlainHostName(const wchar_t *hostname)
{
   if (*hostname == 0)
      return false;
   for (const wchar_t *p = hostname; *p != 0; p++)
      if ((*p > 127) || (!iswalnum(*p) && (*p != L'-') && (*p != L'.') && (*p != L'_')))
         return false;
   return true;
}

static InetAddress AskZoneProxy(int32_t zoneUIN, const wchar_t *metric)
{
   wchar_t value[128];
   if (!s_zoneProxyMetricReader(zoneUIN, metric, value, 128))
      return InetAddress();
   return InetAddress::parse(value);
}

static InetAddress ResolveThroughZoneProxy(int32_t zoneUIN, const wchar_t *hostname, int family)
{
   if ((s_zoneProxyMetricReader == nullptr) || !IsPlainHostName(hostname))
      return InetAddress();
   wchar_t metric[256];
   int familyArgument = (family == AF_INET) ? 4 : (family == AF_INET6) ? 6 : 0;
   swprintf(metric, 256, L"Net.Resolver.AddressByName(%ls,%d)", hostname, familyArgument);
   InetAddress address = AskZoneProxy(zoneUIN, metric);
   if (!address.isValid() && (family != AF_UNSPEC))
   {
      swprintf(metric, 256, L"Net.Resolver.AddressByName(%ls)", hostname);
      address = AskZoneProxy(zoneUIN, metric);
   }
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
   InetAddress address = ResolveThroughZoneProxy(zoneUIN, hostname, family);
   if (!address.isValid() && ConfigReadBoolean(L"Objects.Nodes.FallbackToLocalResolver", false))
      address = ResolveLocally(hostname, family);
   return address;
}
