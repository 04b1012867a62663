// The Open-Meteo provider: forecast with a current block, and ensembles
// whose members give the spread of solar radiation and temperature.
#include "weather.h"

#include <ovlog.h>

#include <curl/curl.h>

#include <cstring>
#include <strings.h>

namespace
{
// Requests forecasts and ensembles and turns the column-wise JSON, one array per variable beside
// an array of times, into points that each hold one time step. Both parsers load the document,
// turn down an error document, walk the time array and take the same index from the value arrays.
// An API key moves the requests to the customer hosts and is appended to the URL. The names
// requested here have to cover those in VALUE_MEMBERS, or the value left out stays NaN in the
// points.
const char FORECAST_VARIABLES[] =
   "temperature_2m,relative_humidity_2m,cloud_cover,wind_speed_10m,precipitation,shortwave_radiation,direct_radiation";

// Member names in the order of the value indexes.
const char *const VALUE_MEMBERS[WEATHER_VALUE_COUNT] = { "temperature_2m", "cloud_cover",    "shortwave_radiation", "direct_radiation",
                                                          "wind_speed_10m", "relative_humidity_2m", "precipitation" };

// Bounds the arrays taken for one variable; further ones are ignored without an error.
const size_t MAX_ENSEMBLE_MEMBERS = 128;

// Percent-encodes a setting for use as a query value, so that a & or = in it cannot start another
// parameter: "a&b" becomes "a%26b". When curl cannot escape the text the result is empty.
std::string Escaped(const std::string &text)
{
   char *escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
   std::string result = (escaped != nullptr) ? escaped : "";
   // The buffer is curl's and has to go back through curl_free, after the copy above was made;
   // null is accepted.
   curl_free(escaped);
   return result;
}

// Takes true, a non-zero integer or the text "true" in any letter case as the error flag. It only
// borrows root, so the caller still has to release the document, whatever the result.
bool ParseOpenMeteoError(const json_t *root)
{
   json_t *error = json_object_get(root, "error");
   bool isError = json_is_true(error) || (json_is_integer(error) && json_integer_value(error) != 0) ||
                  (json_is_string(error) && strcasecmp(json_string_value(error), "true") == 0);
   if (!isError)
      return false;
   json_t *reason = json_object_get(root, "reason");
   ovlog_debug_tag(WEATHER_DEBUG_TAG, 5, L"Open-Meteo error document: %hs", json_is_string(reason) ? json_string_value(reason) : "(no reason)");
   return true;
}

// Accepts the time as an integer or as decimal text. A missing time gives 0, and the caller still
// uses the values of the block.
int64_t CurrentTime(const json_t *current)
{
   json_t *time = json_object_get(current, "time");
   if (json_is_integer(time))
      return json_integer_value(time);
   if (json_is_string(time))
      return strtoll(json_string_value(time), nullptr, 10);
   return json_is_true(time) ? 1 : 0;
}

// json_array_get gives null past the end or for a null array, so a value array that is absent or
// shorter than the time array yields NaN.
double ArrayNumberOrNaN(const json_t *array, size_t index)
{
   json_t *element = json_array_get(array, index);
   return json_is_number(element) ? json_number_value(element) : NAN;
}

// The returned pointers are borrowed from the document and stay valid only while the caller holds
// its root.
std::vector<const json_t *> CollectEnsembleMembers(const json_t *hourly, const char *variable)
{
   std::vector<const json_t *> members;
   size_t length = strlen(variable);
   const char *key;
   json_t *value;
   json_object_foreach(const_cast<json_t *>(hourly), key, value)
   {
      if (members.size() >= MAX_ENSEMBLE_MEMBERS)
         break;
      if (!json_is_array(value))
         continue;
      // Matches the plain name and names that continue with "_member": for "temperature_2m" that
      // is "temperature_2m" and "temperature_2m_member01", but not "temperature_2m_max".
      if (strcmp(key, variable) == 0 || (strncmp(key, variable, length) == 0 && strncmp(key + length, "_member", 7) == 0))
         members.push_back(value);
   }
   return members;
}

// Minimum, mean and maximum of element i over the members; NaN when none is a number.
void Spread(const std::vector<const json_t *> &members, size_t index, double *minimum, double *mean, double *maximum)
{
   *minimum = *mean = *maximum = NAN;
   double sum = 0;
   int count = 0;
   for (const json_t *member : members)
   {
      double v = ArrayNumberOrNaN(member, index);
      // A missing member must stay out of both sum and count; a single NaN added to the sum would
      // make the mean NaN.
      if (std::isnan(v))
         continue;
      // The test for count 0 is needed because the outputs start as NaN, and comparing with NaN is
      // false. Members 2, NaN and 6 give minimum 2, mean 4 and maximum 6.
      if (count == 0 || v < *minimum)
         *minimum = v;
      if (count == 0 || v > *maximum)
         *maximum = v;
      sum += v;
      count++;
   }
   if (count > 0)
      *mean = sum / count;
}

// Holds only settings copied at construction. The methods are const and keep nothing between
// calls, so one object can serve many locations.
class OpenMeteoProvider : public WeatherProvider
{
   std::string m_customerHost;
   std::string m_ensembleHost;
   std::string m_customerEnsembleHost;
   std::string m_apiKey;
   std::string m_ensembleModel;

   // Empty without a key, so both URL builders can append it unconditionally.
   std::string keySuffix() const { return m_apiKey.empty() ? std::string() : "&apikey=" + Escaped(m_apiKey); }

 public:
   OpenMeteoProvider(const ServiceHosts &hosts, const std::string &apiKey, const std::string &ensembleModel)
      : WeatherProvider(hosts.openMeteo), m_customerHost(hosts.openMeteoCustomer), m_ensembleHost(hosts.openMeteoEnsemble),
        m_customerEnsembleHost(hosts.openMeteoCustomerEnsemble), m_apiKey(apiKey), m_ensembleModel(ensembleModel)
   {
   }

   const char *getName() const override { return "openmeteo"; }
   bool supportsEnsemble() const override { return true; }

   std::string buildForecastUrl(double latitude, double longitude, int forecastDays) const override
   {
      char query[1024];
      // The current block and the hourly arrays ask for the same variables, which lets
      // parseForecast read both through VALUE_MEMBERS. The unixtime format matters: the hourly
      // loop skips times that are not integers.
      snprintf(query, sizeof(query), "?latitude=%.4f&longitude=%.4f&current=%s&hourly=%s&forecast_days=%d&timeformat=unixtime&timezone=GMT",
               latitude, longitude, FORECAST_VARIABLES, FORECAST_VARIABLES, forecastDays);
      return "https://" + (m_apiKey.empty() ? m_host : m_customerHost) + "/v1/forecast" + query + keySuffix();
   }

   std::string buildEnsembleUrl(double latitude, double longitude, int forecastDays) const override
   {
      char query[1024];
      // Escaping can triple the model name: the 63 bytes that init allows grow to at most 189,
      // which fits the buffer along with the rest.
      snprintf(query, sizeof(query),
               "?latitude=%.4f&longitude=%.4f&hourly=shortwave_radiation,temperature_2m&models=%s&forecast_days=%d&timeformat=unixtime&timezone=GMT",
               latitude, longitude, Escaped(m_ensembleModel).c_str(), forecastDays);
      return "https://" + (m_apiKey.empty() ? m_ensembleHost : m_customerEnsembleHost) + "/v1/ensemble" + query + keySuffix();
   }

   // The day limit is ignored because the request already carried it. Success is judged by the
   // outputs themselves, so both must be null on entry; either the current block or the hourly
   // series alone is enough.
   bool parseForecast(const std::string &data, int, std::unique_ptr<ForecastPoint> *current,
                      std::unique_ptr<std::vector<ForecastPoint>> *points) const override
   {
      json_t *root = LoadWeatherDocument(data, L"Cannot parse forecast response (%hs at line %d)");
      if (root == nullptr)
         return false;
      if (ParseOpenMeteoError(root))
      {
         json_decref(root);
         return false;
      }
      json_t *block = json_object_get(root, "current");
      if (json_is_object(block))
      {
         *current = EmptyForecastPoint(CurrentTime(block));
         for (int i = 0; i < WEATHER_VALUE_COUNT; i++)
            (*current)->values[i] = JsonNumberOrNaN(block, VALUE_MEMBERS[i]);
      }
      json_t *hourly = json_object_get(root, "hourly");
      json_t *times = json_object_get(hourly, "time");
      if (json_is_object(hourly) && json_is_array(times))
      {
         auto series = std::make_unique<std::vector<ForecastPoint>>();
         series->reserve(48);
         for (size_t i = 0; i < json_array_size(times); i++)
         {
            json_t *time = json_array_get(times, i);
            // Skipping a time does not shift the values, because i counts positions in the time
            // array and not the points produced.
            if (!json_is_integer(time))
               continue;
            auto point = EmptyForecastPoint(json_integer_value(time));
            for (int v = 0; v < WEATHER_VALUE_COUNT; v++)
               point->values[v] = ArrayNumberOrNaN(json_object_get(hourly, VALUE_MEMBERS[v]), i);
            series->push_back(*point);
         }
         if (!series->empty())
            *points = std::move(series);
      }
      json_decref(root);
      return (*current != nullptr) || (*points != nullptr);
   }

   std::unique_ptr<std::vector<EnsemblePoint>> parseEnsemble(const std::string &data) const override
   {
      json_t *root = LoadWeatherDocument(data, L"Cannot parse ensemble response (%hs at line %d)");
      if (root == nullptr)
         return nullptr;
      std::unique_ptr<std::vector<EnsemblePoint>> result;
      json_t *hourly = json_object_get(root, "hourly");
      json_t *times = json_object_get(hourly, "time");
      // An error document or a missing time array falls through to the single release below and
      // returns null.
      if (!ParseOpenMeteoError(root) && json_is_object(hourly) && json_is_array(times))
      {
         std::vector<const json_t *> solar = CollectEnsembleMembers(hourly, "shortwave_radiation");
         std::vector<const json_t *> temperature = CollectEnsembleMembers(hourly, "temperature_2m");
         auto series = std::make_unique<std::vector<EnsemblePoint>>();
         for (size_t i = 0; i < json_array_size(times); i++)
         {
            json_t *time = json_array_get(times, i);
            if (!json_is_integer(time))
               continue;
            EnsemblePoint point;
            point.time = json_integer_value(time);
            Spread(solar, i, &point.solarMin, &point.solarMean, &point.solarMax);
            Spread(temperature, i, &point.temperatureMin, &point.temperatureMean, &point.temperatureMax);
            series->push_back(point);
         }
         if (!series->empty())
            result = std::move(series);
      }
      // Has to come after the loop, since the member vectors point into this document. The points
      // hold plain numbers and outlive it.
      json_decref(root);
      return result;
   }
};
} // namespace

std::unique_ptr<WeatherProvider> CreateOpenMeteoProvider(const ServiceHosts &hosts, const std::string &apiKey, const std::string &ensembleModel)
{
   return std::make_unique<OpenMeteoProvider>(hosts, apiKey, ensembleModel);
}

