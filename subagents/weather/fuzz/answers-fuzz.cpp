// Feeds arbitrary service answers to the three weather providers' parsers.
// The first byte picks the provider and the number of forecast days; an
// answer counts as parsed exactly when it gave a snapshot or a forecast, and
// an ensemble spread never has its mean outside its least and greatest
// member.
#include "weather.h"

#include <ovlog.h>

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>

namespace
{
struct Providers
{
   ServiceHosts hosts{ "forecast.test", "customer.test", "ensemble.test", "customer-ensemble.test", "metno.test", "brightsky.test" };
   std::unique_ptr<WeatherProvider> all[3] = { CreateOpenMeteoProvider(hosts, "", "icon_seamless"), CreateMetNoProvider(hosts),
                                               CreateBrightSkyProvider(hosts) };
};

// Parse errors are logged with the answer's own text: formatting them here
// makes a bad argument show, as it would in a log file.
void FormatLogLine(const wchar_t *, const wchar_t *format, va_list args)
{
   wchar_t line[4096];
   vswprintf(line, sizeof(line) / sizeof(line[0]), format, args);
}

bool Ordered(double least, double mean, double greatest)
{
   if (std::isnan(mean))
      return true;
   return (least <= mean) && (mean <= greatest);
}

void CheckEnsemble(const WeatherProvider &provider, const std::string &answer)
{
   std::unique_ptr<std::vector<EnsemblePoint>> points = provider.parseEnsemble(answer);
   if ((points != nullptr) && points->empty())
      abort();
   if (points == nullptr)
      return;
   for (const EnsemblePoint &point : *points)
      if (!Ordered(point.solarMin, point.solarMean, point.solarMax) ||
          !Ordered(point.temperatureMin, point.temperatureMean, point.temperatureMax))
         abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static Providers providers;
   static bool logging = (ovlog_set_debug_writer(FormatLogLine), ovlog_set_debug_level_tag(WEATHER_DEBUG_TAG, 9), true);
   (void)logging;
   if (size == 0)
      return 0;
   const WeatherProvider &provider = *providers.all[data[0] % 3];
   int forecastDays = (data[0] / 3) % 17;
   std::string answer(reinterpret_cast<const char *>(data + 1), size - 1);

   std::unique_ptr<ForecastPoint> current;
   std::unique_ptr<std::vector<ForecastPoint>> points;
   bool parsed = provider.parseForecast(answer, forecastDays, &current, &points);
   if (parsed != ((current != nullptr) || (points != nullptr)))
      abort();
   if ((points != nullptr) && points->empty())
      abort();
   if (provider.supportsEnsemble())
      CheckEnsemble(provider, answer);
   return 0;
}
