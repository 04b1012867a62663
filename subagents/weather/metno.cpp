// The MET Norway provider: the hourly Locationforecast series, wind speed
// turned from metres per second into kilometres per hour.
#include "weather.h"

#include <ovlog.h>

#include <ctime>

namespace
{
// Builds the compact Locationforecast request and turns the JSON answer into forecast points. The
// request carries only the position, so the limit on forecast days is applied while the answer is
// parsed. No current snapshot is produced here: that output is left untouched, and the two
// radiation values are not filled from the document.
class MetNoProvider : public WeatherProvider
{
 public:
   using WeatherProvider::WeatherProvider;

   const char *getName() const override { return "metno"; }

   std::string buildForecastUrl(double latitude, double longitude, int) const override
   {
      char query[128];
      // Four decimals are about 11 m of latitude; 59.91273 is sent as 59.9127.
      snprintf(query, sizeof(query), "?lat=%.4f&lon=%.4f", latitude, longitude);
      return "https://" + m_host + "/weatherapi/locationforecast/2.0/compact" + query;
   }

   bool parseForecast(const std::string &data, int forecastDays, std::unique_ptr<ForecastPoint> *,
                      std::unique_ptr<std::vector<ForecastPoint>> *points) const override
   {
      json_t *root = LoadWeatherDocument(data, L"Cannot parse Locationforecast response (%hs at line %d)");
      if (root == nullptr)
         return false;
      json_t *series = json_object_get(json_object_get(root, "properties"), "timeseries");
      if (!json_is_array(series))
      {
         ovlog_debug_tag(WEATHER_DEBUG_TAG, 5, L"Locationforecast response has no timeseries");
         json_decref(root);
         return false;
      }
      // With forecastDays 2 the last accepted time is now + 172800 s. Later entries are skipped
      // one by one; earlier ones are kept, even those already past.
      int64_t horizon = static_cast<int64_t>(time(nullptr)) + static_cast<int64_t>(forecastDays) * 86400;
      auto result = std::make_unique<std::vector<ForecastPoint>>();
      result->reserve(48);
      size_t i;
      json_t *element;
      json_array_foreach(series, i, element)
      {
         json_t *timeText = json_object_get(element, "time");
         json_t *entry = json_object_get(element, "data");
         // 0 stands for a missing or unreadable time; the check below then drops this entry
         // without failing the whole document.
         int64_t t = json_is_string(timeText) ? ParseISO8601Time(json_string_value(timeText)) : 0;
         if (!json_is_object(element) || t == 0 || !json_is_object(entry) || t > horizon)
            continue;
         auto point = EmptyForecastPoint(t);
         json_t *instant = json_object_get(json_object_get(entry, "instant"), "details");
         point->values[WV_TEMPERATURE] = JsonNumberOrNaN(instant, "air_temperature");
         point->values[WV_CLOUD_COVER] = JsonNumberOrNaN(instant, "cloud_area_fraction");
         point->values[WV_RELATIVE_HUMIDITY] = JsonNumberOrNaN(instant, "relative_humidity");
         // 5 m/s becomes 18 km/h; a missing speed stays NaN through the multiplication.
         point->values[WV_WIND_SPEED] = JsonNumberOrNaN(instant, "wind_speed") * 3.6;
         // An entry without this block is still kept: the lookups give null and only its
         // precipitation becomes NaN.
         json_t *nextHour = json_object_get(json_object_get(entry, "next_1_hours"), "details");
         point->values[WV_PRECIPITATION] = JsonNumberOrNaN(nextHour, "precipitation_amount");
         result->push_back(*point);
      }
      json_decref(root);
      if (result->empty())
         return false;
      *points = std::move(result);
      return true;
   }
};
} // namespace

std::unique_ptr<WeatherProvider> CreateMetNoProvider(const ServiceHosts &hosts)
{
   return std::make_unique<MetNoProvider>(hosts.metNo);
}
