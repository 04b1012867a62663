// The Bright Sky provider: hourly records of the German weather service,
// solar radiation turned from kWh/m² per hour into W/m².
#include "weather.h"

#include <ovlog.h>

#include <ctime>

namespace
{
// Builds the request for a span of whole UTC days and turns the answer into a list of hourly
// points. It never supplies a current snapshot: the location derives one from the latest point
// already due. A value absent from a record becomes NaN and the point is kept, while a record
// without a usable timestamp is dropped. The points are handed over only when at least one was
// read, so a useless answer leaves the caller's data alone.
class BrightSkyProvider : public WeatherProvider
{
 public:
   using WeatherProvider::WeatherProvider;

   const char *getName() const override { return "brightsky"; }

   // The range runs from today's midnight to midnight of the day forecastDays later, so the hours
   // already gone today are included.
   std::string buildForecastUrl(double latitude, double longitude, int forecastDays) const override
   {
      time_t now = time(nullptr);
      time_t last = now + static_cast<time_t>(forecastDays) * 86400;
      struct tm today, lastDay;
      // Both dates are broken down in UTC to agree with the Z suffix and the tz parameter in the
      // query.
      gmtime_r(&now, &today);
      gmtime_r(&last, &lastDay);
      char query[256];
      snprintf(query, sizeof(query),
               "?lat=%.4f&lon=%.4f&date=%04d-%02d-%02dT00:00:00Z&last_date=%04d-%02d-%02dT00:00:00Z&tz=Etc/UTC&units=dwd", latitude,
               longitude, today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, lastDay.tm_year + 1900, lastDay.tm_mon + 1,
               lastDay.tm_mday);
      return "https://" + m_host + "/weather" + query;
   }

   bool parseForecast(const std::string &data, int, std::unique_ptr<ForecastPoint> *,
                      std::unique_ptr<std::vector<ForecastPoint>> *points) const override
   {
      json_t *root = LoadWeatherDocument(data, L"Cannot parse Bright Sky response (%hs at line %d)");
      if (root == nullptr)
         return false;
      json_t *records = json_object_get(root, "weather");
      // An error answer can be valid JSON as well; its description is logged before the document
      // that owns the string is released.
      if (!json_is_array(records))
      {
         json_t *description = json_object_get(root, "description");
         if (json_is_string(description))
            ovlog_debug_tag(WEATHER_DEBUG_TAG, 5, L"Bright Sky error document: %hs", json_string_value(description));
         else
            ovlog_debug_tag(WEATHER_DEBUG_TAG, 5, L"Bright Sky response has no weather records");
         json_decref(root);
         return false;
      }
      auto result = std::make_unique<std::vector<ForecastPoint>>();
      result->reserve(48);
      size_t i;
      json_t *record;
      json_array_foreach(records, i, record)
      {
         json_t *timestamp = json_object_get(record, "timestamp");
         // Zero marks a missing or malformed time. The lookup yields null for a record that is not
         // an object, so the type check can follow later.
         int64_t t = json_is_string(timestamp) ? ParseISO8601Time(json_string_value(timestamp)) : 0;
         if (!json_is_object(record) || t == 0)
            continue;
         auto point = EmptyForecastPoint(t);
         point->values[WV_TEMPERATURE] = JsonNumberOrNaN(record, "temperature");
         point->values[WV_CLOUD_COVER] = JsonNumberOrNaN(record, "cloud_cover");
         point->values[WV_WIND_SPEED] = JsonNumberOrNaN(record, "wind_speed");
         point->values[WV_RELATIVE_HUMIDITY] = JsonNumberOrNaN(record, "relative_humidity");
         point->values[WV_PRECIPITATION] = JsonNumberOrNaN(record, "precipitation");
         // Energy over one hour equals mean power: 0.5 kWh/m² gives 500 W/m². A missing value
         // stays NaN through the multiplication.
         point->values[WV_SHORTWAVE_RADIATION] = JsonNumberOrNaN(record, "solar") * 1000;
         result->push_back(*point);
      }
      // The points hold plain numbers copied out of the document, so it can go before they are
      // returned.
      json_decref(root);
      if (result->empty())
         return false;
      *points = std::move(result);
      return true;
   }
};
} // namespace

std::unique_ptr<WeatherProvider> CreateBrightSkyProvider(const ServiceHosts &hosts)
{
   return std::make_unique<BrightSkyProvider>(hosts.brightSky);
}
