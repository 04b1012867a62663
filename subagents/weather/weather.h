// The weather subagent's inner parts: the forecast records, the three
// weather services behind one provider interface, the conditional HTTPS
// fetch, the polled locations with their configured names, and the poller.
//
// Thread-safety: providers and the fetch settings do not change after init;
// a location's mutex guards its snapshot, forecast and ensemble, which only
// the poller replaces; the list of polled locations and the list of names
// have their own lock (locations.cpp).
#pragma once

#include <ovmutex.h>

#include <jansson.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Config;
class StringList;
class Table;

#define WEATHER_DEBUG_TAG L"weather"

// Indexes into the values of a forecast point.
enum WeatherValueIndex
{
   WV_TEMPERATURE = 0,
   WV_CLOUD_COVER = 1,
   WV_SHORTWAVE_RADIATION = 2,
   WV_DIRECT_RADIATION = 3,
   WV_WIND_SPEED = 4,
   WV_RELATIVE_HUMIDITY = 5,
   WV_PRECIPITATION = 6,
   WEATHER_VALUE_COUNT = 7,
};

// Also the current snapshot; a value the service did not give is NaN.
struct ForecastPoint
{
   int64_t time; // UTC seconds
   double values[WEATHER_VALUE_COUNT];
};

struct EnsemblePoint
{
   int64_t time;
   double solarMin, solarMean, solarMax;
   double temperatureMin, temperatureMean, temperatureMax;
};

struct CacheValidator
{
   std::string lastModified; // empty: none
   int64_t expires = 0;      // UTC seconds; 0: none
};

// Where each service is reached: host names (with an optional port) that the
// configuration may replace; requests always use HTTPS.
struct ServiceHosts
{
   std::string openMeteo;
   std::string openMeteoCustomer;
   std::string openMeteoEnsemble;
   std::string openMeteoCustomerEnsemble;
   std::string metNo;
   std::string brightSky;
};
ServiceHosts ReadServiceHosts(const Config &config);
// A setting in UTF-8, cut to maxBytes; empty for null.
std::string Utf8Setting(const wchar_t *text, size_t maxBytes);

class WeatherProvider
{
 protected:
   std::string m_host;

 public:
   explicit WeatherProvider(std::string host) : m_host(std::move(host)) {}
   virtual ~WeatherProvider() = default;
   virtual const char *getName() const = 0;
   virtual std::string buildForecastUrl(double latitude, double longitude, int forecastDays) const = 0;
   // True when anything was produced; each output stays null when nothing came for it.
   virtual bool parseForecast(const std::string &data, int forecastDays, std::unique_ptr<ForecastPoint> *current,
                              std::unique_ptr<std::vector<ForecastPoint>> *points) const = 0;
   virtual bool supportsEnsemble() const { return false; }
   virtual std::string buildEnsembleUrl(double, double, int) const { return std::string(); }
   virtual std::unique_ptr<std::vector<EnsemblePoint>> parseEnsemble(const std::string &) const { return nullptr; }
};

std::unique_ptr<WeatherProvider> CreateOpenMeteoProvider(const ServiceHosts &hosts, const std::string &apiKey, const std::string &ensembleModel);
std::unique_ptr<WeatherProvider> CreateMetNoProvider(const ServiceHosts &hosts);
std::unique_ptr<WeatherProvider> CreateBrightSkyProvider(const ServiceHosts &hosts);

// Seconds since the epoch of "YYYY-MM-DDTHH:MM:SS" followed by "Z" or a
// "+HH:MM"/"-HH:MM" offset; 0 for any other text.
int64_t ParseISO8601Time(const char *text);
// The document, or null after logging the parse error with the format
// (its arguments: the error text and the line).
json_t *LoadWeatherDocument(const std::string &data, const wchar_t *errorFormat);
// The member as a number; NaN when absent or not a JSON number.
double JsonNumberOrNaN(const json_t *object, const char *name);
std::unique_ptr<ForecastPoint> EmptyForecastPoint(int64_t time);

enum class FetchResult
{
   NewContent = 0,
   NotModified = 1,
   Failure = 2,
};

class HttpSettings
{
   uint32_t m_timeoutMs;
   std::string m_userAgent;

 public:
   HttpSettings(uint32_t timeoutMs, std::string userAgent) : m_timeoutMs(timeoutMs), m_userAgent(std::move(userAgent)) {}
   // Sends If-Modified-Since from the validator and updates it from the answer.
   FetchResult fetch(const std::string &url, CacheValidator *validator, std::string *body, size_t initialSize) const;
};

class WeatherLocation
{
   std::wstring m_name;
   double m_latitude;
   double m_longitude;
   const WeatherProvider *m_provider;
   std::string m_key;
   Mutex m_mutex;
   std::unique_ptr<ForecastPoint> m_current;
   std::unique_ptr<std::vector<ForecastPoint>> m_forecast;
   std::unique_ptr<std::vector<EnsemblePoint>> m_ensemble;
   CacheValidator m_forecastValidator;
   CacheValidator m_ensembleValidator;

   void pollForecast(const HttpSettings &settings, int forecastDays);
   void advanceSnapshot();
   void pollEnsemble(const HttpSettings &settings, int forecastDays);

 public:
   WeatherLocation(const wchar_t *name, double latitude, double longitude, const WeatherProvider *provider, std::string key);

   const std::wstring &name() const { return m_name; }
   const std::string &key() const { return m_key; }
   const WeatherProvider *provider() const { return m_provider; }

   void poll(const HttpSettings &settings, int forecastDays, bool ensembleEnabled);
   // False when there is no snapshot or the value is missing.
   bool getValue(int index, double *value);
   bool getDataAge(int64_t *age);
   bool fillForecastTable(Table *table);
   bool fillEnsembleTable(Table *table);
};

std::string LocationKey(const WeatherProvider *provider, double latitude, double longitude);
bool ParseCoordinates(const wchar_t *text, double *latitude, double *longitude);
// Without leading and trailing spaces and tabs.
std::wstring TrimBlanks(const std::wstring &text);

// The configured names and the polled locations.
void ConfigureLocation(const wchar_t *name, double latitude, double longitude, const WeatherProvider *provider);
WeatherLocation *RegisterLocation(const wchar_t *name, double latitude, double longitude, const WeatherProvider *provider);
WeatherLocation *ResolveLocation(const wchar_t *text, const WeatherProvider *defaultProvider);
std::vector<WeatherLocation *> PolledLocations();
std::vector<std::wstring> ConfiguredLocationNames();
bool AnyConfiguredLocationUses(const WeatherProvider *provider);
int ConfiguredLocationCount();
void ClearLocations();

// Six decimals without the trailing zeros.
std::wstring FormatWeatherNumber(double value);

void StartPoller(uint32_t intervalSeconds, int forecastDays, bool ensembleEnabled, std::unique_ptr<HttpSettings> settings);
void StopPoller();

int32_t WeatherValueHandler(const wchar_t *metric, const wchar_t *argument, wchar_t *value, class CommSession *session);
int32_t DataAgeHandler(const wchar_t *metric, const wchar_t *argument, wchar_t *value, class CommSession *session);
int32_t ProviderHandler(const wchar_t *metric, const wchar_t *argument, wchar_t *value, class CommSession *session);
int32_t LocationListHandler(const wchar_t *metric, const wchar_t *argument, StringList *value, class CommSession *session);
int32_t ForecastTableHandler(const wchar_t *metric, const wchar_t *argument, Table *value, class CommSession *session);
int32_t EnsembleTableHandler(const wchar_t *metric, const wchar_t *argument, Table *value, class CommSession *session);
// Set by init: the provider coordinates-only queries use.
void SetDefaultProvider(const WeatherProvider *provider);
