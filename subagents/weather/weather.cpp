// weather.ovs: the subagent's descriptor, its settings, init and shutdown.
#include "weather.h"

#include <ovversion.h>
#include <ovconfig.h>
#include <ovcurl.h>
#include <ovlog.h>
#include <ovsubagent.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace
{
// Reads the configuration, creates the providers, registers the configured locations and starts
// the poller; the descriptor at the end publishes the metrics, the list and the tables. This
// vector owns the providers, while locations and the default provider setting refer to them by raw
// pointer. Providers are therefore created before anything that uses them and destroyed last.
// Growing the vector does not move them, since it holds pointers.
std::vector<std::unique_ptr<WeatherProvider>> s_providers;

// Ignores letter case, so "OpenMeteo" finds "openmeteo". The result is null for an unknown name
// and belongs to s_providers otherwise.
const WeatherProvider *FindProvider(const char *name)
{
   for (auto &provider : s_providers)
      if (strcasecmp(provider->getName(), name) == 0)
         return provider.get();
   return nullptr;
}

// Handles the one-line form of a location, which has no room for a provider and so gets the
// default one. A bad value is logged and skipped; the others still count.
void ConfigureLocationValues(const Config &config, const WeatherProvider *defaultProvider)
{
   ConfigEntry *entry = config.getEntry(L"/Weather/Location");
   if (entry == nullptr)
      return;
   // Processed from the last value, so that of two with one name the first stays.
   for (int i = entry->getValueCount() - 1; i >= 0; i--)
   {
      std::wstring value = entry->getValue(i);
      // The first colon splits the value: "Roof: 52.52, 13.41" gives the name "Roof" and the
      // coordinate text " 52.52, 13.41". A name in this form therefore cannot contain a colon.
      size_t colon = value.find(L':');
      if (colon == std::wstring::npos)
      {
         ovlog_write_tag(OVLOG_WARNING, WEATHER_DEBUG_TAG, L"Ignoring malformed location \"%ls\" (expected \"name: lat, lon\")", value.c_str());
         continue;
      }
      // Trimmed before the cut to 63 characters, so leading blanks do not use up the length.
      std::wstring name = TrimBlanks(value.substr(0, colon)).substr(0, 63);
      double latitude, longitude;
      if (name.empty() || !ParseCoordinates(value.c_str() + colon + 1, &latitude, &longitude))
      {
         ovlog_write_tag(OVLOG_WARNING, WEATHER_DEBUG_TAG, L"Ignoring location with invalid coordinates: %ls", value.c_str());
         continue;
      }
      ConfigureLocation(name.c_str(), latitude, longitude, defaultProvider);
   }
}

// Handles the block form, where the name is that of the block, the coordinates are separate
// entries and Provider may replace the default. As above, a bad block costs only itself.
void ConfigureLocationBlocks(const Config &config, const WeatherProvider *defaultProvider)
{
   std::unique_ptr<ObjectArray<ConfigEntry>> blocks = config.getSubEntries(L"/Weather/Location");
   if (blocks == nullptr)
      return;
   for (int i = 0; i < blocks->size(); i++)
   {
      ConfigEntry *block = blocks->get(i);
      const wchar_t *lat = block->getSubEntryValue(L"Latitude");
      const wchar_t *lon = block->getSubEntryValue(L"Longitude");
      if (lat == nullptr || lon == nullptr)
      {
         ovlog_write_tag(OVLOG_WARNING, WEATHER_DEBUG_TAG, L"Location block %ls has no Latitude/Longitude; ignored", block->getName());
         continue;
      }
      // Joined into one text so that both forms go through the same parser: "52.52" and "13.41"
      // become "52.52,13.41".
      std::wstring joined = std::wstring(lat) + L"," + lon;
      double latitude, longitude;
      if (!ParseCoordinates(joined.c_str(), &latitude, &longitude))
      {
         ovlog_write_tag(OVLOG_WARNING, WEATHER_DEBUG_TAG, L"Location block %ls has invalid coordinates (%ls, %ls); ignored", block->getName(),
                         lat, lon);
         continue;
      }
      const WeatherProvider *provider = defaultProvider;
      const wchar_t *providerName = block->getSubEntryValue(L"Provider");
      if (providerName != nullptr)
      {
         std::string name = Utf8Setting(providerName, 15);
         // An unknown name drops the location instead of falling back to the default, so its data
         // cannot silently come from another service.
         provider = FindProvider(name.c_str());
         if (provider == nullptr)
         {
            ovlog_write_tag(OVLOG_WARNING, WEATHER_DEBUG_TAG, L"Unknown weather provider \"%hs\" for location %ls; ignored", name.c_str(),
                            block->getName());
            continue;
         }
      }
      ConfigureLocation(TrimBlanks(block->getName()).substr(0, 63).c_str(), latitude, longitude, provider);
   }
}

// Fails only for an unknown default provider. That is checked before any location is configured or
// the poller started, so clearing the providers is all the cleanup needed. Bad locations and a
// failed cURL start are logged and init goes on.
bool InitWeatherSubagent(Config *config)
{
   // Not below one minute: a configured 10 becomes 60.
   uint32_t interval = std::max<uint32_t>(config->getValueAsUInt(L"/Weather/PollInterval", 900), 60);
   // Kept within 1 to 16: 0 becomes 1 and 30 becomes 16.
   int forecastDays = std::min(std::max(config->getValueAsInt(L"/Weather/ForecastDays", 2), 1), 16);
   bool ensembleEnabled = config->getValueAsBoolean(L"/Weather/EnableEnsemble", false);
   uint32_t timeout = config->getValueAsUInt(L"/Weather/RequestTimeout", 30);
   std::string apiKey = Utf8Setting(config->getValue(L"/Weather/ApiKey", L""), 127);
   std::string ensembleModel = Utf8Setting(config->getValue(L"/Weather/EnsembleModel", L"icon_seamless"), 63);
   // Read without a default, so that null still tells a missing setting from a configured one; the
   // MET Norway warning below depends on it.
   const wchar_t *userAgentSetting = config->getValue(L"/Weather/UserAgent");
   std::string userAgent = Utf8Setting(userAgentSetting != nullptr ? userAgentSetting : L"Orvane Agent/" ORVANE_VERSION_STRING, 255);

   ServiceHosts hosts = ReadServiceHosts(*config);
   s_providers.push_back(CreateOpenMeteoProvider(hosts, apiKey, ensembleModel));
   s_providers.push_back(CreateMetNoProvider(hosts));
   s_providers.push_back(CreateBrightSkyProvider(hosts));

   std::string defaultName = Utf8Setting(config->getValue(L"/Weather/Provider", L"openmeteo"), 15);
   const WeatherProvider *defaultProvider = FindProvider(defaultName.c_str());
   if (defaultProvider == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, WEATHER_DEBUG_TAG, L"Unknown weather provider \"%hs\" configured as default", defaultName.c_str());
      s_providers.clear();
      return false;
   }
   SetDefaultProvider(defaultProvider);
   ConfigureLocationValues(*config, defaultProvider);
   ConfigureLocationBlocks(*config, defaultProvider);
   // Has to follow both configuration passes, since either may bring in a location that uses this
   // provider.
   if (userAgentSetting == nullptr && AnyConfiguredLocationUses(FindProvider("metno")))
      ovlog_write_tag(OVLOG_WARNING, WEATHER_DEBUG_TAG,
                      L"MET Norway requires an identifying User-Agent with contact information; set UserAgent in the [Weather] section or "
                      L"requests will be rejected");

   if (!InitializeLibCURL())
      ovlog_write_tag(OVLOG_ERROR, WEATHER_DEBUG_TAG, L"cURL initialization failed, forecasts will not be fetched");
   // Comes after the providers, the locations and cURL are set up, because the new thread may
   // start its first round at once. The timeout goes from seconds to milliseconds: 30 becomes
   // 30000.
   StartPoller(interval, forecastDays, ensembleEnabled, std::make_unique<HttpSettings>(timeout * 1000, userAgent));
   ovlog_write_tag(OVLOG_INFO, WEATHER_DEBUG_TAG, L"Weather subagent initialized (%d configured locations, default provider %hs, ensemble %ls)",
                   ConfiguredLocationCount(), defaultProvider->getName(), ensembleEnabled ? L"enabled" : L"disabled");
   return true;
}

// The order follows who points to whom: the poller thread works on raw location pointers, and
// locations hold raw provider pointers. Clearing locations before the thread is joined would leave
// it with dangling pointers.
void ShutdownWeatherSubagent()
{
   StopPoller();
   ClearLocations();
   SetDefaultProvider(nullptr);
   s_providers.clear();
   ovlog_debug_tag(WEATHER_DEBUG_TAG, 2, L"Weather subagent shutdown completed");
}

// Seven metrics share WeatherValueHandler and differ in the letter passed as its argument, so a
// new metric of this kind needs a letter that the handler knows. Wind speed is declared in km/h,
// which is why the MET Norway provider converts its values.
SubagentParameter s_parameters[] = {
   { L"Weather.CloudCover(*)", WeatherValueHandler, L"C", SUBAGENT_DT_FLOAT, L"Weather: cloud cover for {instance} (%)", nullptr },
   { L"Weather.DataAge(*)", DataAgeHandler, nullptr, SUBAGENT_DT_INT64, L"Weather: age of current observation for {instance} (seconds)", nullptr },
   { L"Weather.DirectRadiation(*)", WeatherValueHandler, L"D", SUBAGENT_DT_FLOAT, L"Weather: direct radiation for {instance} (W/m2)", nullptr },
   { L"Weather.Precipitation(*)", WeatherValueHandler, L"P", SUBAGENT_DT_FLOAT, L"Weather: precipitation for {instance} (mm)", nullptr },
   { L"Weather.Provider(*)", ProviderHandler, nullptr, SUBAGENT_DT_STRING, L"Weather: data provider for {instance}", nullptr },
   { L"Weather.RelativeHumidity(*)", WeatherValueHandler, L"H", SUBAGENT_DT_FLOAT, L"Weather: relative humidity for {instance} (%)", nullptr },
   { L"Weather.ShortwaveRadiation(*)", WeatherValueHandler, L"S", SUBAGENT_DT_FLOAT, L"Weather: shortwave radiation for {instance} (W/m2)",
     nullptr },
   { L"Weather.Temperature(*)", WeatherValueHandler, L"T", SUBAGENT_DT_FLOAT, L"Weather: temperature for {instance} (C)", nullptr },
   { L"Weather.WindSpeed(*)", WeatherValueHandler, L"W", SUBAGENT_DT_FLOAT, L"Weather: wind speed for {instance} (km/h)", nullptr },
};

SubagentList s_lists[] = {
   { L"Weather.Locations", LocationListHandler, nullptr, L"", nullptr },
};

SubagentTable s_tables[] = {
   { L"Weather.Forecast(*)", ForecastTableHandler, nullptr, L"TIME", L"Weather: hourly weather/solar forecast curve", {} },
   { L"Weather.ForecastEnsemble(*)", EnsembleTableHandler, nullptr, L"TIME", L"Weather: ensemble forecast spread (solar/temperature)", {} },
};

// The counts are computed from the arrays, so a row added to one of them is published without a
// change here.
SubagentDescriptor s_descriptor = {
   SUBAGENT_MAGIC, L"WEATHER", ORVANE_VERSION_STRING, InitWeatherSubagent, ShutdownWeatherSubagent, nullptr, {},
   sizeof(s_parameters) / sizeof(s_parameters[0]), s_parameters,
   sizeof(s_lists) / sizeof(s_lists[0]), s_lists,
   sizeof(s_tables) / sizeof(s_tables[0]), s_tables,
   0, nullptr, 0, nullptr, {},
};
} // namespace

DECLARE_SUBAGENT_ENTRY_POINT(s_descriptor)
