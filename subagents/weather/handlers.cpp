// The metric handlers: values of the current snapshot, its age, the
// provider, the configured names and the forecast and ensemble tables, each
// for the location its arguments name.
#include "weather.h"

#include <ovagent.h>
#include <ovstrlist.h>
#include <ovsubagent.h>
#include <ovtext.h>

#include <atomic>
#include <cwctype>

namespace
{
// Every location metric takes the same path: its argument text is read, resolved to a location,
// and the location answers from the data it holds, without a request to the service. An unusable
// argument, an unknown location and missing data each give a different return code. This pointer
// is used for locations queried by coordinates, while named ones bring their own provider. It is
// atomic because it is set apart from the threads that read it, and it does not own the provider,
// which must outlive its use here.
std::atomic<const WeatherProvider *> s_defaultProvider{ nullptr };

// Coordinates may come as one argument "lat,lon" or as two.
int32_t ParseLocationArgument(const wchar_t *metric, std::wstring *location)
{
   wchar_t first[64];
   if (!AgentGetMetricArgW(metric, 1, first, 64, true))
      return SUBAGENT_RC_UNSUPPORTED;
   *location = TrimBlanks(first);
   // A blank argument, as in Temperature( ), is reported as unsupported rather than as an unknown
   // location.
   if (location->empty())
      return SUBAGENT_RC_UNSUPPORTED;
   wchar_t c = (*location)[0];
   wchar_t second[64];
   // An unquoted 52.52,13.405 arrives as two arguments and is joined again. A first argument that
   // already contains a comma is complete, and a name that begins with a digit stays as it is when
   // no second argument follows.
   if ((iswdigit(c) || c == L'-' || c == L'+') && location->find(L',') == std::wstring::npos &&
       AgentGetMetricArgW(metric, 2, second, 64, true) && second[0] != 0)
   {
      *location += L",";
      *location += second;
   }
   return SUBAGENT_RC_SUCCESS;
}

// The location is meaningful only when the result is SUBAGENT_RC_SUCCESS. New coordinates succeed
// too, since resolving them registers a location that has no data yet.
int32_t FindLocation(const wchar_t *metric, WeatherLocation **location)
{
   std::wstring text;
   int32_t rc = ParseLocationArgument(metric, &text);
   if (rc != SUBAGENT_RC_SUCCESS)
      return rc;
   *location = ResolveLocation(text.c_str(), s_defaultProvider.load());
   return (*location != nullptr) ? SUBAGENT_RC_SUCCESS : SUBAGENT_RC_NO_SUCH_INSTANCE;
}

// The position of the letter is the index into ForecastPoint::values, so the letters must keep the
// order of the WV_ constants: T gives 0, C gives 1.
int ValueIndex(const wchar_t *selector)
{
   static const wchar_t LETTERS[] = L"TCSDWHP";
   // Without the empty check, wcschr would match the terminator of LETTERS and return 7, one past
   // the last value.
   if (selector == nullptr || selector[0] == 0)
      return -1;
   const wchar_t *found = wcschr(LETTERS, selector[0]);
   return (found != nullptr) ? static_cast<int>(found - LETTERS) : -1;
}
} // namespace

void SetDefaultProvider(const WeatherProvider *provider)
{
   s_defaultProvider = provider;
}

// The selector is checked before the location, so a bad selector never registers new coordinates.
// The value buffer must hold 256 characters.
int32_t WeatherValueHandler(const wchar_t *metric, const wchar_t *argument, wchar_t *value, CommSession *)
{
   int index = ValueIndex(argument);
   if (index < 0)
      return SUBAGENT_RC_UNSUPPORTED;
   WeatherLocation *location;
   int32_t rc = FindLocation(metric, &location);
   if (rc != SUBAGENT_RC_SUCCESS)
      return rc;
   double v;
   if (!location->getValue(index, &v))
      return SUBAGENT_RC_ERROR;
   wcslcpy(value, FormatWeatherNumber(v).c_str(), 256);
   return SUBAGENT_RC_SUCCESS;
}

int32_t DataAgeHandler(const wchar_t *metric, const wchar_t *, wchar_t *value, CommSession *)
{
   WeatherLocation *location;
   int32_t rc = FindLocation(metric, &location);
   if (rc != SUBAGENT_RC_SUCCESS)
      return rc;
   int64_t age;
   if (!location->getDataAge(&age))
      return SUBAGENT_RC_ERROR;
   swprintf(value, 256, L"%lld", static_cast<long long>(age));
   return SUBAGENT_RC_SUCCESS;
}

// Needs no weather data, so it already answers for coordinates that have not been polled.
int32_t ProviderHandler(const wchar_t *metric, const wchar_t *, wchar_t *value, CommSession *)
{
   WeatherLocation *location;
   int32_t rc = FindLocation(metric, &location);
   if (rc != SUBAGENT_RC_SUCCESS)
      return rc;
   swprintf(value, 256, L"%hs", location->provider()->getName());
   return SUBAGENT_RC_SUCCESS;
}

int32_t LocationListHandler(const wchar_t *, const wchar_t *, StringList *value, CommSession *)
{
   for (const std::wstring &name : ConfiguredLocationNames())
      value->add(name.c_str());
   return SUBAGENT_RC_SUCCESS;
}

int32_t ForecastTableHandler(const wchar_t *metric, const wchar_t *, Table *value, CommSession *)
{
   WeatherLocation *location;
   int32_t rc = FindLocation(metric, &location);
   if (rc != SUBAGENT_RC_SUCCESS)
      return rc;
   return location->fillForecastTable(value) ? SUBAGENT_RC_SUCCESS : SUBAGENT_RC_ERROR;
}

// A location whose provider has no ensemble support never receives this data and therefore always
// ends in SUBAGENT_RC_ERROR.
int32_t EnsembleTableHandler(const wchar_t *metric, const wchar_t *, Table *value, CommSession *)
{
   WeatherLocation *location;
   int32_t rc = FindLocation(metric, &location);
   if (rc != SUBAGENT_RC_SUCCESS)
      return rc;
   return location->fillEnsembleTable(value) ? SUBAGENT_RC_SUCCESS : SUBAGENT_RC_ERROR;
}
