// One polled location: its refresh from the provider, the current snapshot
// that moves forward as forecast points pass, and the values and tables
// answered from what it holds.
#include "weather.h"

#include <ovlog.h>
#include <ovtable.h>
#include <ovsubagent.h>
#include <ovtext.h>

#include <algorithm>
#include <ctime>

namespace
{
// A poll fetches and parses without the mutex, takes it only to swap in the finished data, then
// moves the snapshot forward and finally refreshes the ensemble. Queries read the same snapshot,
// forecast and ensemble under that mutex, so they never wait for the network. Failed or unmodified
// fetches leave the stored data in place. The cache validators are used outside the mutex, so two
// polls of one location must not overlap. All expiry checks and ages rest on this clock in whole
// seconds.
int64_t Now()
{
   return static_cast<int64_t>(time(nullptr));
}

// The rows follow the order of ForecastPoint::values, because AddRow pairs values and columns by
// position alone.
const wchar_t *const FORECAST_COLUMNS[WEATHER_VALUE_COUNT][2] = {
   { L"TEMPERATURE", L"Temperature (C)" },
   { L"CLOUDCOVER", L"Cloud cover (%)" },
   { L"SHORTWAVE", L"Shortwave radiation (W/m2)" },
   { L"DIRECT", L"Direct radiation (W/m2)" },
   { L"WINDSPEED", L"Wind speed (km/h)" },
   { L"HUMIDITY", L"Relative humidity (%)" },
   { L"PRECIPITATION", L"Precipitation (mm)" },
};

// Must stay in the same order as the values array in fillEnsembleTable.
const wchar_t *const ENSEMBLE_COLUMNS[6][2] = {
   { L"SOLAR_MIN", L"Shortwave radiation min (W/m2)" },
   { L"SOLAR_MEAN", L"Shortwave radiation mean (W/m2)" },
   { L"SOLAR_MAX", L"Shortwave radiation max (W/m2)" },
   { L"TEMP_MIN", L"Temperature min (C)" },
   { L"TEMP_MEAN", L"Temperature mean (C)" },
   { L"TEMP_MAX", L"Temperature max (C)" },
};

// Columns: the time, then the named float columns; rows of a time and values.
template <size_t N> void AddColumns(Table *table, const wchar_t *const (&columns)[N][2])
{
   table->addColumn(L"TIME", SUBAGENT_DT_INT64, L"Target time (UTC)", true);
   for (const auto &column : columns)
      table->addColumn(column[0], SUBAGENT_DT_FLOAT, column[1]);
}

// Column 0 holds the time, so value i goes into column i + 1. A NaN leaves its cell unset instead
// of showing a false number.
void AddRow(Table *table, int64_t time, const double *values, int count)
{
   int row = table->addRow();
   table->setAt(row, 0, time);
   for (int i = 0; i < count; i++)
      if (!std::isnan(values[i]))
         table->setAt(row, i + 1, FormatWeatherNumber(values[i]).c_str());
}
} // namespace

std::wstring FormatWeatherNumber(double value)
{
   wchar_t text[64];
   swprintf(text, 64, L"%1.*f", 6, value);
   RemoveTrailingZeroesW(text, 1);
   return text;
}

// The name is cut to 63 characters. The provider is only referenced and must outlive the location.
WeatherLocation::WeatherLocation(const wchar_t *name, double latitude, double longitude, const WeatherProvider *provider, std::string key)
   : m_name(std::wstring(name).substr(0, 63)), m_latitude(latitude), m_longitude(longitude), m_provider(provider), m_key(std::move(key))
{
}

void WeatherLocation::pollForecast(const HttpSettings &settings, int forecastDays)
{
   // Until the expiry passes no request is made, but poll still calls advanceSnapshot, so current
   // values move on from the stored forecast.
   if (m_forecastValidator.expires > Now())
   {
      ovlog_debug_tag(WEATHER_DEBUG_TAG, 7, L"Location %ls (%hs): forecast still fresh, request skipped", m_name.c_str(), m_key.c_str());
      return;
   }
   std::string body;
   std::string url = m_provider->buildForecastUrl(m_latitude, m_longitude, forecastDays);
   FetchResult result = settings.fetch(url, &m_forecastValidator, &body, 32768);
   if (result == FetchResult::NotModified)
   {
      ovlog_debug_tag(WEATHER_DEBUG_TAG, 6, L"Location %ls (%hs): forecast not modified", m_name.c_str(), m_key.c_str());
      return;
   }
   if (result != FetchResult::NewContent)
      return;
   std::unique_ptr<ForecastPoint> current;
   std::unique_ptr<std::vector<ForecastPoint>> points;
   if (!m_provider->parseForecast(body, forecastDays, &current, &points))
      return;
   int count = 0;
   if (points != nullptr)
   {
      // advanceSnapshot takes the last due point it meets, which is the newest only if the points
      // are in time order.
      std::stable_sort(points->begin(), points->end(), [](const ForecastPoint &a, const ForecastPoint &b) { return a.time < b.time; });
      count = static_cast<int>(points->size());
   }
   m_mutex.lock();
   // Each part is replaced only if the answer supplied it, so a provider that gives just a
   // forecast does not erase the snapshot.
   if (current != nullptr)
      m_current = std::move(current);
   if (points != nullptr)
      m_forecast = std::move(points);
   m_mutex.unlock();
   ovlog_debug_tag(WEATHER_DEBUG_TAG, 6, L"Location %ls (%hs): forecast updated (%d hourly points)", m_name.c_str(), m_key.c_str(), count);
}

// With points at 10:00, 11:00 and 12:00 and the time at 11:20, the 11:00 point is chosen. It
// replaces a snapshot from 10:00 but not one from 11:15.
void WeatherLocation::advanceSnapshot()
{
   int64_t now = Now();
   m_mutex.lock();
   const ForecastPoint *latest = nullptr;
   if (m_forecast != nullptr)
      for (const ForecastPoint &point : *m_forecast)
         if (point.time <= now)
            latest = &point;
   if (latest != nullptr && (m_current == nullptr || m_current->time < latest->time))
   {
      // The point is copied because the forecast that owns it can be replaced by the next poll.
      m_current = std::make_unique<ForecastPoint>(*latest);
      ovlog_debug_tag(WEATHER_DEBUG_TAG, 7, L"Location %ls (%hs): current snapshot advanced to forecast point at %lld", m_name.c_str(),
                      m_key.c_str(), static_cast<long long>(latest->time));
   }
   m_mutex.unlock();
}

void WeatherLocation::pollEnsemble(const HttpSettings &settings, int forecastDays)
{
   if (m_ensembleValidator.expires > Now())
   {
      ovlog_debug_tag(WEATHER_DEBUG_TAG, 7, L"Location %ls (%hs): ensemble still fresh, request skipped", m_name.c_str(), m_key.c_str());
      return;
   }
   std::string body;
   std::string url = m_provider->buildEnsembleUrl(m_latitude, m_longitude, forecastDays);
   FetchResult result = settings.fetch(url, &m_ensembleValidator, &body, 65536);
   if (result == FetchResult::NotModified)
   {
      ovlog_debug_tag(WEATHER_DEBUG_TAG, 6, L"Location %ls (%hs): ensemble not modified", m_name.c_str(), m_key.c_str());
      return;
   }
   if (result != FetchResult::NewContent)
      return;
   std::unique_ptr<std::vector<EnsemblePoint>> points = m_provider->parseEnsemble(body);
   // An answer that cannot be parsed keeps the previous ensemble.
   if (points == nullptr)
      return;
   int count = static_cast<int>(points->size());
   m_mutex.lock();
   m_ensemble = std::move(points);
   m_mutex.unlock();
   ovlog_debug_tag(WEATHER_DEBUG_TAG, 6, L"Location %ls (%hs): ensemble updated (%d points)", m_name.c_str(), m_key.c_str(), count);
}

// The snapshot is advanced after the forecast fetch so that it can use points that have just
// arrived.
void WeatherLocation::poll(const HttpSettings &settings, int forecastDays, bool ensembleEnabled)
{
   pollForecast(settings, forecastDays);
   advanceSnapshot();
   if (ensembleEnabled && m_provider->supportsEnsemble())
      pollEnsemble(settings, forecastDays);
}

// The index is not checked here and must be below WEATHER_VALUE_COUNT. False means that there is
// no snapshot yet or that it lacks this value.
bool WeatherLocation::getValue(int index, double *value)
{
   m_mutex.lock();
   bool found = (m_current != nullptr) && !std::isnan(m_current->values[index]);
   if (found)
      *value = m_current->values[index];
   m_mutex.unlock();
   return found;
}

// Counts from the time the snapshot applies to, not from when it was fetched.
bool WeatherLocation::getDataAge(int64_t *age)
{
   m_mutex.lock();
   bool found = (m_current != nullptr);
   if (found)
      *age = Now() - m_current->time;
   m_mutex.unlock();
   return found;
}

// The columns are added before the data check, so the table has its structure even when false is
// returned.
bool WeatherLocation::fillForecastTable(Table *table)
{
   AddColumns(table, FORECAST_COLUMNS);
   m_mutex.lock();
   bool found = (m_forecast != nullptr);
   if (found)
      for (const ForecastPoint &point : *m_forecast)
         AddRow(table, point.time, point.values, WEATHER_VALUE_COUNT);
   m_mutex.unlock();
   return found;
}

bool WeatherLocation::fillEnsembleTable(Table *table)
{
   AddColumns(table, ENSEMBLE_COLUMNS);
   m_mutex.lock();
   bool found = (m_ensemble != nullptr);
   if (found)
   {
      for (const EnsemblePoint &point : *m_ensemble)
      {
         const double values[6] = { point.solarMin, point.solarMean, point.solarMax, point.temperatureMin, point.temperatureMean, point.temperatureMax };
         AddRow(table, point.time, values, 6);
      }
   }
   m_mutex.unlock();
   return found;
}
