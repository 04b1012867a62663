// The configured location names and the polled locations: coordinates
// parsed from text, names resolved to locations, and one polled location
// per provider and coordinates however many names point at it.
#include "weather.h"

#include <ovlog.h>

#include <cwchar>
#include <cwctype>
#include <mutex>

namespace
{
// Two lists share one lock: aliases map configured names to coordinates and a provider, and
// locations hold the data that is polled. A query text is tried as coordinates first and as an
// alias second, and both ways end in RegisterLocked, which finds or creates the location by its
// key. Locations are held through unique_ptr, so the raw pointers given out stay valid while the
// list grows. ClearLocations ends their life, so polling and queries must have stopped before it
// is called.
struct LocationAlias
{
   std::wstring name;
   double latitude;
   double longitude;
   const WeatherProvider *provider;
};

// Aliases are written at init only, yet guarded with the locations because
// a coordinates query registers from a request thread.
std::mutex s_lock;
std::vector<LocationAlias> s_aliases;
std::vector<std::unique_ptr<WeatherLocation>> s_locations;

const wchar_t *SkipBlanks(const wchar_t *p)
{
   while (*p == L' ' || *p == L'\t')
      p++;
   return p;
}

// The caller must hold s_lock. If the key exists already, the existing location is returned and
// keeps the name it was first registered with.
WeatherLocation *RegisterLocked(const wchar_t *name, double latitude, double longitude, const WeatherProvider *provider)
{
   std::string key = LocationKey(provider, latitude, longitude);
   for (auto &location : s_locations)
      if (location->key() == key)
         return location.get();
   s_locations.push_back(std::make_unique<WeatherLocation>(name, latitude, longitude, provider, key));
   ovlog_debug_tag(WEATHER_DEBUG_TAG, 4, L"Location %ls registered (%hs)", name, key.c_str());
   return s_locations.back().get();
}
} // namespace

// Four decimals decide what counts as the same place: 52.52 and 52.520001 both give
// openmeteo:52.5200 for the latitude. The same coordinates under another provider form a separate
// location.
std::string LocationKey(const WeatherProvider *provider, double latitude, double longitude)
{
   char key[64];
   snprintf(key, sizeof(key), "%s:%.4f,%.4f", provider->getName(), latitude, longitude);
   return key;
}

std::wstring TrimBlanks(const std::wstring &text)
{
   size_t start = text.find_first_not_of(L" \t");
   if (start == std::wstring::npos)
      return std::wstring();
   size_t end = text.find_last_not_of(L" \t");
   return text.substr(start, end - start + 1);
}

// Accepts "52.52, 13.405" with blanks around either number, but nothing else after the second. The
// outputs are written only on success.
bool ParseCoordinates(const wchar_t *text, double *latitude, double *longitude)
{
   wchar_t *end;
   double lat = wcstod(text, &end);
   if (end == text)
      return false;
   const wchar_t *p = SkipBlanks(end);
   if (*p != L',')
      return false;
   p++;
   double lon = wcstod(p, &end);
   if (end == p || *SkipBlanks(end) != 0)
      return false;
   // Written as negated ranges so that NaN, which wcstod accepts as input, is refused too.
   if (!(lat >= -90 && lat <= 90) || !(lon >= -180 && lon <= 180))
      return false;
   *latitude = lat;
   *longitude = lon;
   return true;
}

// A name given again, in any case, replaces the earlier alias and moves to the end of the list.
// The location registered for the old coordinates stays.
void ConfigureLocation(const wchar_t *name, double latitude, double longitude, const WeatherProvider *provider)
{
   {
      std::lock_guard<std::mutex> guard(s_lock);
      for (auto it = s_aliases.begin(); it != s_aliases.end(); ++it)
      {
         if (wcscasecmp(it->name.c_str(), name) == 0)
         {
            // Erasing invalidates the iterator, so the loop must end here.
            s_aliases.erase(it);
            break;
         }
      }
      s_aliases.push_back(LocationAlias{ name, latitude, longitude, provider });
      // The lock is already held and is not recursive, so RegisterLocation would deadlock here.
      RegisterLocked(name, latitude, longitude, provider);
   }
   ovlog_debug_tag(WEATHER_DEBUG_TAG, 3, L"Location %ls configured (%f, %f, provider %hs)", name, latitude, longitude, provider->getName());
}

WeatherLocation *RegisterLocation(const wchar_t *name, double latitude, double longitude, const WeatherProvider *provider)
{
   std::lock_guard<std::mutex> guard(s_lock);
   return RegisterLocked(name, latitude, longitude, provider);
}

// Returns null only for text that is neither coordinates nor a configured name. The default
// provider is used for coordinates alone.
WeatherLocation *ResolveLocation(const wchar_t *text, const WeatherProvider *defaultProvider)
{
   double latitude, longitude;
   if (ParseCoordinates(text, &latitude, &longitude))
      return RegisterLocation(text, latitude, longitude, defaultProvider);
   // Taken only after the coordinates branch, because RegisterLocation locks the same mutex.
   std::lock_guard<std::mutex> guard(s_lock);
   for (const LocationAlias &alias : s_aliases)
      if (wcscasecmp(alias.name.c_str(), text) == 0)
         return RegisterLocked(alias.name.c_str(), alias.latitude, alias.longitude, alias.provider);
   return nullptr;
}

// Returns a copy of the pointers so that the caller can work through slow requests without holding
// the lock. Locations registered afterwards appear in the next copy.
std::vector<WeatherLocation *> PolledLocations()
{
   std::lock_guard<std::mutex> guard(s_lock);
   std::vector<WeatherLocation *> copy;
   for (auto &location : s_locations)
      copy.push_back(location.get());
   return copy;
}

std::vector<std::wstring> ConfiguredLocationNames()
{
   std::lock_guard<std::mutex> guard(s_lock);
   std::vector<std::wstring> names;
   for (const LocationAlias &alias : s_aliases)
      names.push_back(alias.name);
   return names;
}

// Looks at aliases only; locations registered through coordinate queries do not count.
bool AnyConfiguredLocationUses(const WeatherProvider *provider)
{
   std::lock_guard<std::mutex> guard(s_lock);
   for (const LocationAlias &alias : s_aliases)
      if (alias.provider == provider)
         return true;
   return false;
}

int ConfiguredLocationCount()
{
   std::lock_guard<std::mutex> guard(s_lock);
   return static_cast<int>(s_aliases.size());
}

void ClearLocations()
{
   std::lock_guard<std::mutex> guard(s_lock);
   s_locations.clear();
   s_aliases.clear();
}
