// weather.ovs in the test agent, its three providers pointed at HTTPS
// stand-ins, queried by the server side of the agent link.
#include "agent-test-fixture.h"
#include "test-agent-subagents.h"
#include "weather-services.h"

#include <wait-until.h>

#include <ovsrv-agent-errors.h>
#include <ovsubagent.h>
#include <ovstrlist.h>
#include <ovtable.h>

namespace
{
// Each test loads weather.ovs into the fixture's agent with an ini text whose provider hosts all
// name the local services object. The first test then starts the agent, connects as a server would
// and compares metrics, lists and tables with the canned answers, which have to be registered
// before the agent starts polling. The second stays below the link: it checks whether loading
// succeeds and calls a metric handler directly, so it needs neither a running agent nor any
// weather data.
class WeatherSubagentTest : public AgentLinkTest
{
 protected:
   WeatherServices services;
   TestAgentSubagents subagents{ agent };

   WeatherSubagentTest() : AgentLinkTest(L"weather") {}

   void TearDown() override
   {
      // The subagents were built on the base class's agent, so they are unloaded before the base
      // tears down.
      subagents.unload();
      AgentLinkTest::TearDown();
   }

   // The lines carry no section header, so callers must append them while the ini text is still
   // inside [Weather].
   std::string hosts() const
   {
      std::string host = services.host();
      return "OpenMeteoHost = " + host + "\nOpenMeteoEnsembleHost = " + host + "\nMetNoHost = " + host + "\nBrightSkyHost = " + host + "\n";
   }

   // The buffer starts empty, so a query that fails without writing a value compares equal to an
   // empty string, which the error rows of the query table expect.
   std::wstring value(AgentConnection &conn, const wchar_t *name, uint32_t *rcc)
   {
      wchar_t buffer[256] = L"";
      *rcc = conn.getParameter(name, buffer, 256);
      return buffer;
   }
};

TEST_F(WeatherSubagentTest, LocationsAnswerFromTheirProviders)
{
   ASSERT_NE(services.port(), 0);
   int64_t now = Now();
   services.answer("/v1/forecast", 200, OpenMeteoForecast(now, 21.25));
   services.answer("/v1/ensemble", 200, OPEN_METEO_ENSEMBLE);
   // The wind speed of 10 comes back as 36.0 for Oslo below, since this provider's m/s are turned
   // into km/h (10 * 3.6).
   services.answer("/weatherapi/locationforecast/2.0/compact", 200,
                   "{\"properties\":{\"timeseries\":[{\"time\":\"" + IsoTime(now - 60) +
                       "\",\"data\":{\"instant\":{\"details\":{\"wind_speed\":10}}}}]}}");
   // The record lies 60 seconds in the past because only a forecast point that is already due can
   // become the current snapshot.
   services.answer("/weather", 200, "{\"weather\":[{\"timestamp\":\"" + IsoTime(now - 60) + "\",\"solar\":0.5}]}");
   // Valid entries are mixed with a repeated name, a missing colon, a latitude of 91, a missing
   // longitude and an unknown provider; loading must still succeed.
   std::string ini = "[Weather]\nEnableEnsemble = yes\nForecastDays = 40\nUserAgent = Weather Test/1.0\n" + hosts() +
                     "Location = Berlin: 52.52, 13.405\n"
                     "Location = Berlin: 1, 1\n"
                     "Location = Nowhere 52, 13\n"
                     "Location = Pole: 91, 0\n"
                     "[Weather/Location/Oslo]\nLatitude = 59.91\nLongitude = 10.75\nProvider = METNO\n"
                     "[Weather/Location/Frankfurt]\nLatitude = 50.1\nLongitude = 8.7\nProvider = brightsky\n"
                     "[Weather/Location/Nowhere]\nLatitude = 50.1\n"
                     "[Weather/Location/Elsewhere]\nLatitude = 50.1\nLongitude = 8.7\nProvider = other\n";
   std::string error;
   ASSERT_TRUE(subagents.load({ SUBAGENT_DIR "/weather.ovs" }, ini, &error)) << error;
   startAgent();
   auto conn = connectToAgent();
   ASSERT_TRUE(conn->isConnected());

   uint32_t rcc;
   // Frankfurt is the last valid location configured. The queries below do not wait themselves, so
   // they count on Berlin and Oslo having been polled by the time 0.5 kWh/m² shows up here as
   // 500.0.
   ASSERT_TRUE(WaitUntil([&] { return value(*conn, L"Weather.ShortwaveRadiation(Frankfurt)", &rcc) == L"500.0"; }, 20000));
   struct Query
   {
      const wchar_t *name;
      uint32_t rcc;
      const wchar_t *value;
   };
   // ERR_INTERNAL_ERROR stands for a known location that lacks the value, ERR_NO_SUCH_INSTANCE for
   // a name that resolves to nothing, and ERR_UNSUPPORTED_METRIC for a blank argument.
   const Query queries[] = {
      { L"Weather.Temperature(Berlin)", ERR_SUCCESS, L"21.25" },
      { L"Weather.CloudCover(BERLIN)", ERR_SUCCESS, L"40.0" },
      { L"Weather.WindSpeed(Berlin)", ERR_SUCCESS, L"12.5" },
      { L"Weather.Precipitation(Berlin)", ERR_INTERNAL_ERROR, L"" },
      { L"Weather.Provider(Berlin)", ERR_SUCCESS, L"openmeteo" },
      { L"Weather.WindSpeed(Oslo)", ERR_SUCCESS, L"36.0" },
      { L"Weather.Provider(oslo)", ERR_SUCCESS, L"metno" },
      { L"Weather.Temperature(Oslo)", ERR_INTERNAL_ERROR, L"" },
      { L"Weather.Provider(Frankfurt)", ERR_SUCCESS, L"brightsky" },
      { L"Weather.Temperature(Nowhere)", ERR_NO_SUCH_INSTANCE, L"" },
      { L"Weather.Temperature(Pole)", ERR_NO_SUCH_INSTANCE, L"" },
      { L"Weather.Temperature(Elsewhere)", ERR_NO_SUCH_INSTANCE, L"" },
      { L"Weather.Temperature( )", ERR_UNSUPPORTED_METRIC, L"" },
      // The same place as Berlin by coordinates: one polled location.
      { L"Weather.Temperature(52.52,13.405)", ERR_SUCCESS, L"21.25" },
      // New coordinates are polled from the next round only.
      { L"Weather.Temperature(48.1,11.6)", ERR_INTERNAL_ERROR, L"" },
      { L"Weather.Provider(48.1,11.6)", ERR_SUCCESS, L"openmeteo" },
   };
   for (const Query &q : queries)
   {
      SCOPED_TRACE(q.name);
      // This call also fills rcc, so it has to come before the check of the code.
      EXPECT_EQ(value(*conn, q.name, &rcc), q.value);
      EXPECT_EQ(rcc, q.rcc);
   }
   // Only a lower bound is checked, as the age keeps growing while the test runs.
   EXPECT_GE(std::stoll(value(*conn, L"Weather.DataAge(Berlin)", &rcc)), 600);

   StringList *list = nullptr;
   ASSERT_EQ(conn->getList(L"Weather.Locations", &list), ERR_SUCCESS);
   // The coordinate queries above registered further locations, but the list holds configured
   // names only. The assertion also guards the indexes used next.
   ASSERT_EQ(list->size(), 3);
   EXPECT_STREQ(list->get(0), L"Berlin");
   EXPECT_STREQ(list->get(1), L"Oslo");
   EXPECT_STREQ(list->get(2), L"Frankfurt");
   delete list;

   Table *table = nullptr;
   ASSERT_EQ(conn->getTable(L"Weather.Forecast(Berlin)", &table), ERR_SUCCESS);
   EXPECT_EQ(table->getNumRows(), 3);
   // One time column plus the seven weather values.
   EXPECT_EQ(table->getNumColumns(), 8);
   delete table;
   table = nullptr;
   // A location's ensemble is fetched after its forecast, so it may still be missing here. Each
   // attempt frees the previous table, and the last one is kept for the checks below.
   ASSERT_TRUE(WaitUntil([&] {
      delete table;
      table = nullptr;
      return conn->getTable(L"Weather.ForecastEnsemble(Berlin)", &table) == ERR_SUCCESS;
   }, 20000));
   EXPECT_EQ(table->getNumRows(), 2);
   EXPECT_STREQ(table->getAsString(0, table->getColumnIndex(L"SOLAR_MAX")), L"300.0");
   delete table;
   table = nullptr;
   // Oslo is known, but its provider supplies no ensemble, hence an error rather than a missing
   // instance.
   EXPECT_EQ(conn->getTable(L"Weather.ForecastEnsemble(Oslo)", &table), ERR_INTERNAL_ERROR);
   delete table;
   table = nullptr;
   EXPECT_EQ(conn->getTable(L"Weather.Forecast(Nowhere)", &table), ERR_NO_SUCH_INSTANCE);
   delete table;

   // Forecast days are capped at 16, and requests carry the configured agent.
   json_t *requests = services.requests();
   size_t i;
   json_t *r;
   json_array_foreach(requests, i, r)
   {
      std::string query = json_string_value(json_object_get(r, "query"));
      // Requests to providers without this parameter are passed over. The trailing ampersand keeps
      // a value such as 160 from matching.
      if (query.find("forecast_days=") != std::string::npos)
         EXPECT_NE(query.find("forecast_days=16&"), std::string::npos) << query;
      EXPECT_STREQ(json_string_value(json_object_get(r, "userAgent")), "Weather Test/1.0");
   }
   // The strings read in the loop are borrowed from this array, so it is released last.
   json_decref(requests);
}

TEST_F(WeatherSubagentTest, UnknownDefaultProviderRefusesTheSubagent)
{
   std::string error;
   EXPECT_FALSE(subagents.load({ SUBAGENT_DIR "/weather.ovs" }, "[Weather]\nProvider = nowhere\n" + hosts(), &error));
   // The refused load is cleared away before the same subagent is loaded again.
   subagents.unload();
   // The mixed case also shows that provider names are matched without regard to case.
   ASSERT_TRUE(subagents.load({ SUBAGENT_DIR "/weather.ovs" }, "[Weather]\nProvider = BrightSky\nLocation = Home: 1, 2\n" + hosts(), &error))
      << error;
   // An entry whose selector the shared value handler does not know.
   const SubagentParameter &entry = subagents.loaded()[0].descriptor->parameters[0];
   wchar_t value[256] = L"";
   EXPECT_EQ(entry.handler(L"Weather.CloudCover(Home)", L"Z", value, nullptr), SUBAGENT_RC_UNSUPPORTED);
   // The selector is valid here, so the lookup goes on to the location name and fails there.
   EXPECT_EQ(entry.handler(L"Weather.CloudCover(Nowhere)", L"C", value, nullptr), SUBAGENT_RC_NO_SUCH_INSTANCE);
}
} // namespace
