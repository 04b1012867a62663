// The weather providers, the conditional fetch and the polled locations,
// against HTTPS stand-ins of the three services.
#include "weather-services.h"
#include "weather.h"

#include <ovconfig.h>
#include <ovtable.h>

#include <gtest/gtest.h>

#include <ctime>

namespace
{
struct Services
{
   WeatherServices fake;
   ServiceHosts hosts;
   std::unique_ptr<WeatherProvider> openMeteo, metNo, brightSky;
   HttpSettings settings{ 5000, "Weather Test/1.0" };

   Services()
   {
      Config config;
      std::string host = fake.host();
      for (const wchar_t *key : { L"/Weather/OpenMeteoHost", L"/Weather/OpenMeteoEnsembleHost", L"/Weather/MetNoHost", L"/Weather/BrightSkyHost" })
         config.setValue(key, std::wstring(host.begin(), host.end()).c_str());
      hosts = ReadServiceHosts(config);
      openMeteo = CreateOpenMeteoProvider(hosts, "", "icon_seamless");
      metNo = CreateMetNoProvider(hosts);
      brightSky = CreateBrightSkyProvider(hosts);
   }
};

std::wstring Value(WeatherLocation &location, int index)
{
   double v;
   return location.getValue(index, &v) ? FormatWeatherNumber(v) : L"none";
}

std::wstring Cell(Table &table, int row, const wchar_t *column)
{
   const wchar_t *text = table.getAsString(row, table.getColumnIndex(column));
   return (text != nullptr) ? text : L"";
}

TEST(WeatherProviders, EachServiceGivesValuesInTheSystemsUnits)
{
   Services s;
   ASSERT_NE(s.fake.port(), 0);
   int64_t now = Now();
   s.fake.answer("/v1/forecast", 200, OpenMeteoForecast(now, 21.25));
   s.fake.answer("/weatherapi/locationforecast/2.0/compact", 200,
                 "{\"properties\":{\"timeseries\":["
                 "{\"time\":\"" + IsoTime(now - 7200) + "\",\"data\":{\"instant\":{\"details\":{\"air_temperature\":4.5,\"wind_speed\":10,"
                 "\"cloud_area_fraction\":75,\"relative_humidity\":90}},\"next_1_hours\":{\"details\":{\"precipitation_amount\":0.4}}}},"
                 "{\"time\":\"" + IsoTime(now - 3600) + "\",\"data\":{\"instant\":{\"details\":{\"air_temperature\":5.5}}}},"
                 "{\"time\":\"" + IsoTime(now - 3600).substr(0, 19) + ".5Z\",\"data\":{}},"
                 "{\"time\":\"" + IsoTime(now - 3600).substr(0, 19) + "\",\"data\":{}},"
                 "{\"time\":\"" + IsoTime(now + 3600) + "\",\"data\":{\"instant\":{\"details\":{\"air_temperature\":7}}}},"
                 "{\"time\":\"" + IsoTime(now + 5 * 86400) + "\",\"data\":{\"instant\":{\"details\":{\"air_temperature\":99}}}}]}}");
   s.fake.answer("/weather", 200,
                 "{\"weather\":[{\"timestamp\":\"" + IsoTime(now - 1800).substr(0, 19) + "+00:00\",\"temperature\":12,\"solar\":0.5,"
                 "\"cloud_cover\":20,\"wind_speed\":8,\"relative_humidity\":60,\"precipitation\":0},"
                 "{\"timestamp\":\"" + IsoTime(now + 1800) + "\",\"temperature\":13}]}");

   WeatherLocation openMeteo(L"om", 52.52, 13.405, s.openMeteo.get(), LocationKey(s.openMeteo.get(), 52.52, 13.405));
   openMeteo.poll(s.settings, 2, false);
   // The current block is the snapshot; a null value stays missing.
   EXPECT_EQ(Value(openMeteo, WV_TEMPERATURE), L"21.25");
   EXPECT_EQ(Value(openMeteo, WV_SHORTWAVE_RADIATION), L"310.5");
   EXPECT_EQ(Value(openMeteo, WV_RELATIVE_HUMIDITY), L"71.0");
   EXPECT_EQ(Value(openMeteo, WV_PRECIPITATION), L"none");
   int64_t age = 0;
   ASSERT_TRUE(openMeteo.getDataAge(&age));
   EXPECT_GE(age, 600);
   Table table;
   ASSERT_TRUE(openMeteo.fillForecastTable(&table));
   ASSERT_EQ(table.getNumRows(), 3);
   EXPECT_EQ(table.getNumColumns(), 8);
   EXPECT_EQ(Cell(table, 0, L"TIME"), std::to_wstring(now - 3600));
   EXPECT_EQ(Cell(table, 0, L"SHORTWAVE"), L"100.0");
   EXPECT_EQ(Cell(table, 1, L"SHORTWAVE"), L"");
   EXPECT_EQ(Cell(table, 2, L"TEMPERATURE"), L"3.0");

   // No current block: the latest point not in the future, converted.
   WeatherLocation metNo(L"mn", 59.91, 10.75, s.metNo.get(), LocationKey(s.metNo.get(), 59.91, 10.75));
   metNo.poll(s.settings, 2, true);
   EXPECT_EQ(Value(metNo, WV_TEMPERATURE), L"5.5");
   EXPECT_EQ(Value(metNo, WV_WIND_SPEED), L"none");
   EXPECT_EQ(Value(metNo, WV_SHORTWAVE_RADIATION), L"none");
   Table metNoTable;
   ASSERT_TRUE(metNo.fillForecastTable(&metNoTable));
   // Fractional seconds, no zone designator and beyond the horizon: skipped.
   ASSERT_EQ(metNoTable.getNumRows(), 3);
   EXPECT_EQ(Cell(metNoTable, 0, L"WINDSPEED"), L"36.0");
   EXPECT_EQ(Cell(metNoTable, 0, L"PRECIPITATION"), L"0.4");
   EXPECT_EQ(Cell(metNoTable, 0, L"CLOUDCOVER"), L"75.0");
   Table none;
   EXPECT_FALSE(metNo.fillEnsembleTable(&none));
   EXPECT_EQ(s.fake.count("/v1/ensemble"), 0);

   WeatherLocation brightSky(L"bs", 50.1, 8.7, s.brightSky.get(), LocationKey(s.brightSky.get(), 50.1, 8.7));
   brightSky.poll(s.settings, 2, false);
   EXPECT_EQ(Value(brightSky, WV_SHORTWAVE_RADIATION), L"500.0");
   EXPECT_EQ(Value(brightSky, WV_TEMPERATURE), L"12.0");
   EXPECT_EQ(Value(brightSky, WV_DIRECT_RADIATION), L"none");

   json_t *requests = s.fake.requests();
   std::string queries;
   size_t i;
   json_t *r;
   json_array_foreach(requests, i, r)
   {
      queries += json_string_value(json_object_get(r, "query"));
      queries += "\n";
      EXPECT_STREQ(json_string_value(json_object_get(r, "userAgent")), "Weather Test/1.0");
   }
   json_decref(requests);
   EXPECT_NE(queries.find("latitude=52.5200&longitude=13.4050&current=temperature_2m,"), std::string::npos) << queries;
   EXPECT_NE(queries.find("forecast_days=2&timeformat=unixtime&timezone=GMT"), std::string::npos) << queries;
   EXPECT_NE(queries.find("lat=59.9100&lon=10.7500\n"), std::string::npos) << queries;
   EXPECT_NE(queries.find("lat=50.1000&lon=8.7000&date="), std::string::npos) << queries;
   EXPECT_NE(queries.find("&tz=Etc/UTC&units=dwd"), std::string::npos) << queries;
}

TEST(WeatherProviders, EnsembleSpreadOverTheMembers)
{
   Services s;
   s.fake.answer("/v1/forecast", 200, OpenMeteoForecast(Now(), 1));
   s.fake.answer("/v1/ensemble", 200, OPEN_METEO_ENSEMBLE);
   WeatherLocation location(L"e", 1, 2, s.openMeteo.get(), LocationKey(s.openMeteo.get(), 1, 2));
   location.poll(s.settings, 3, true);
   Table table;
   ASSERT_TRUE(location.fillEnsembleTable(&table));
   ASSERT_EQ(table.getNumRows(), 2);
   EXPECT_EQ(table.getNumColumns(), 7);
   EXPECT_EQ(Cell(table, 0, L"SOLAR_MIN"), L"100.0");
   EXPECT_EQ(Cell(table, 0, L"SOLAR_MEAN"), L"200.0");
   EXPECT_EQ(Cell(table, 0, L"SOLAR_MAX"), L"300.0");
   EXPECT_EQ(Cell(table, 1, L"SOLAR_MEAN"), L"300.0");
   EXPECT_EQ(Cell(table, 0, L"TEMP_MEAN"), L"1.0");
   // No member had a temperature at the second time.
   EXPECT_EQ(Cell(table, 1, L"TEMP_MIN"), L"");
   json_t *requests = s.fake.requests();
   std::string query = json_string_value(json_object_get(json_array_get(requests, 1), "query"));
   json_decref(requests);
   EXPECT_EQ(query, "latitude=1.0000&longitude=2.0000&hourly=shortwave_radiation,temperature_2m&models=icon_seamless&forecast_days=3"
                    "&timeformat=unixtime&timezone=GMT");
}

TEST(WeatherFetch, ConditionalRequestsAndFreshness)
{
   Services s;
   int64_t now = Now();
   const std::string path = "/v1/forecast";
   const std::string modified = HttpDate(now - 86400);
   s.fake.answer(path, 200, OpenMeteoForecast(now, 10), "{\"Last-Modified\":\"" + modified + "\",\"Expires\":\"" + HttpDate(now - 60) + "\"}");
   WeatherLocation location(L"c", 10, 20, s.openMeteo.get(), LocationKey(s.openMeteo.get(), 10, 20));
   location.poll(s.settings, 2, false);
   EXPECT_EQ(Value(location, WV_TEMPERATURE), L"10.0");

   // Same Last-Modified: 304, the stored forecast stays.
   s.fake.answer(path, 200, OpenMeteoForecast(now, 11), "{\"Last-Modified\":\"" + modified + "\",\"Expires\":\"not a date\"}");
   location.poll(s.settings, 2, false);
   EXPECT_EQ(Value(location, WV_TEMPERATURE), L"10.0");

   // A 200 without Last-Modified replaces it and ends the conditional requests.
   s.fake.answer(path, 200, OpenMeteoForecast(now, 12));
   location.poll(s.settings, 2, false);
   EXPECT_EQ(Value(location, WV_TEMPERATURE), L"12.0");
   location.poll(s.settings, 2, false);

   json_t *requests = s.fake.requests();
   ASSERT_EQ(json_array_size(requests), 4u);
   EXPECT_TRUE(json_is_null(json_object_get(json_array_get(requests, 0), "ifModifiedSince")));
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(requests, 1), "ifModifiedSince")), modified.c_str());
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(requests, 2), "ifModifiedSince")), modified.c_str());
   EXPECT_TRUE(json_is_null(json_object_get(json_array_get(requests, 3), "ifModifiedSince")));
   json_decref(requests);

   // An Expires in the future suppresses the next requests.
   s.fake.answer(path, 200, OpenMeteoForecast(now, 13), "{\"Expires\":\"" + HttpDate(now + 3600) + "\"}");
   location.poll(s.settings, 2, false);
   s.fake.answer(path, 200, OpenMeteoForecast(now, 14));
   location.poll(s.settings, 2, false);
   EXPECT_EQ(Value(location, WV_TEMPERATURE), L"13.0");
   EXPECT_EQ(s.fake.count(path), 5);
}

TEST(WeatherFetch, FailuresKeepTheStoredData)
{
   Services s;
   int64_t now = Now();
   s.fake.answer("/weather", 200, "{\"weather\":[{\"timestamp\":\"" + IsoTime(now - 60) + "\",\"temperature\":12}]}");
   WeatherLocation brightSky(L"b", 1, 1, s.brightSky.get(), LocationKey(s.brightSky.get(), 1, 1));
   brightSky.poll(s.settings, 2, false);
   s.fake.answer("/v1/forecast", 200, OpenMeteoForecast(now, 10));
   WeatherLocation openMeteo(L"o", 1, 1, s.openMeteo.get(), LocationKey(s.openMeteo.get(), 1, 1));
   openMeteo.poll(s.settings, 2, false);

   struct Failure
   {
      const char *what;
      std::string path;
      int status;
      std::string body;
      double delay;
   };
   const Failure failures[] = {
      { "too many requests", "/weather", 429, "{}", 0 },
      { "server error", "/weather", 500, "oops", 0 },
      { "error document", "/weather", 200, "{\"description\":\"bad lat\"}", 0 },
      { "no records", "/weather", 200, "{\"weather\":[{\"timestamp\":\"yesterday\"}]}", 0 },
      { "not JSON", "/weather", 200, "<html>", 0 },
      { "slow answer", "/weather", 200, "{}", 3 },
      { "open-meteo error", "/v1/forecast", 200, "{\"error\":true,\"reason\":\"Latitude must be in range\"}", 0 },
      { "open-meteo error as text", "/v1/forecast", 200, "{\"error\":\"TRUE\"}", 0 },
      { "open-meteo error as number", "/v1/forecast", 400, "{\"error\":1}", 0 },
   };
   HttpSettings quick(1000, "Weather Test/1.0");
   for (const Failure &f : failures)
   {
      SCOPED_TRACE(f.what);
      s.fake.answer(f.path, f.status, f.body, "{}", f.delay);
      brightSky.poll(quick, 2, false);
      openMeteo.poll(quick, 2, false);
      EXPECT_EQ(Value(brightSky, WV_TEMPERATURE), L"12.0");
      EXPECT_EQ(Value(openMeteo, WV_TEMPERATURE), L"10.0");
   }
}

TEST(WeatherText, TimesAndCoordinates)
{
   struct TimeCase
   {
      const char *text;
      int64_t expected;
   };
   const TimeCase times[] = {
      { "2024-03-01T12:00:00Z", 1709294400 },
      { "2024-03-01T14:30:00+02:30", 1709294400 },
      { "2024-03-01T10:00:00-02:00", 1709294400 },
      { "2024-03-01T12:00:00.5Z", 0 },
      { "2024-03-01T12:00:00", 0 },
      { "2024-03-01T12:00:00Zx", 0 },
      { "2024-03-01T12:00:00+02", 0 },
      { "2024-03-01", 0 },
      { "", 0 },
   };
   for (const TimeCase &c : times)
      EXPECT_EQ(ParseISO8601Time(c.text), c.expected) << c.text;

   struct CoordinateCase
   {
      const wchar_t *text;
      bool valid;
      double latitude, longitude;
   };
   const CoordinateCase coordinates[] = {
      { L"52.52,13.405", true, 52.52, 13.405 },
      { L"  -33.9 \t, 151.2\t ", true, -33.9, 151.2 },
      { L"+90,-180", true, 90, -180 },
      { L"91,0", false, 0, 0 },
      { L"0,180.5", false, 0, 0 },
      { L"52.52", false, 0, 0 },
      { L"52.52,", false, 0, 0 },
      { L"52.52,13.4x", false, 0, 0 },
      { L"north,13", false, 0, 0 },
      { L"nan,0", false, 0, 0 },
   };
   for (const CoordinateCase &c : coordinates)
   {
      double latitude = 0, longitude = 0;
      EXPECT_EQ(ParseCoordinates(c.text, &latitude, &longitude), c.valid) << c.text;
      EXPECT_DOUBLE_EQ(latitude, c.latitude);
      EXPECT_DOUBLE_EQ(longitude, c.longitude);
   }
}

TEST(WeatherLocations, NamesShareOnePolledLocation)
{
   Services s;
   ConfigureLocation(L"Home", 10, 20, s.metNo.get());
   ConfigureLocation(L"Office", 10, 20, s.metNo.get());
   ConfigureLocation(L"home", 11, 21, s.metNo.get());
   EXPECT_EQ(PolledLocations().size(), 2u);
   std::vector<std::wstring> names = ConfiguredLocationNames();
   ASSERT_EQ(names.size(), 2u);
   EXPECT_EQ(names[0], L"Office");
   EXPECT_EQ(names[1], L"home");
   EXPECT_EQ(ResolveLocation(L"HOME", s.openMeteo.get())->key(), "metno:11.0000,21.0000");
   EXPECT_EQ(ResolveLocation(L"nowhere", s.openMeteo.get()), nullptr);
   WeatherLocation *coordinates = ResolveLocation(L"10,20", s.openMeteo.get());
   ASSERT_NE(coordinates, nullptr);
   EXPECT_EQ(coordinates->key(), "openmeteo:10.0000,20.0000");
   EXPECT_EQ(ResolveLocation(L"10.00001, 20", s.openMeteo.get()), coordinates);
   EXPECT_EQ(PolledLocations().size(), 3u);
   ClearLocations();
}
} // namespace
