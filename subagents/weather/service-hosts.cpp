// The hosts the providers reach: the services' public hosts unless the
// configuration names others (a local mirror, or a stand-in in the tests).
#include "weather.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovunicode.h>

namespace
{
// A host name with an optional port; anything that would change the rest
// of the URL keeps the default.
std::string HostSetting(const Config &config, const wchar_t *key, const char *defaultHost)
{
   std::string host = Utf8Setting(config.getValue(key, L""), 255);
   if (host.empty())
      return defaultHost;
   if (host.find_first_of("/?#@ \t\\") != std::string::npos)
   {
      ovlog_write_tag(OVLOG_WARNING, WEATHER_DEBUG_TAG, L"Ignoring invalid service host \"%hs\" in %ls", host.c_str(), key);
      return defaultHost;
   }
   return host;
}
} // namespace

std::string Utf8Setting(const wchar_t *text, size_t maxBytes)
{
   char *utf8 = UTF8StringFromWideString(text != nullptr ? text : L"");
   std::string result(utf8);
   MemFree(utf8);
   if (result.size() > maxBytes)
      result.resize(maxBytes);
   return result;
}

ServiceHosts ReadServiceHosts(const Config &config)
{
   ServiceHosts hosts;
   hosts.openMeteo = HostSetting(config, L"/Weather/OpenMeteoHost", "api.open-meteo.com");
   hosts.openMeteoCustomer = HostSetting(config, L"/Weather/OpenMeteoCustomerHost", "customer-api.open-meteo.com");
   hosts.openMeteoEnsemble = HostSetting(config, L"/Weather/OpenMeteoEnsembleHost", "ensemble-api.open-meteo.com");
   hosts.openMeteoCustomerEnsemble = HostSetting(config, L"/Weather/OpenMeteoCustomerEnsembleHost", "customer-ensemble-api.open-meteo.com");
   hosts.metNo = HostSetting(config, L"/Weather/MetNoHost", "api.met.no");
   hosts.brightSky = HostSetting(config, L"/Weather/BrightSkyHost", "api.brightsky.dev");
   return hosts;
}
