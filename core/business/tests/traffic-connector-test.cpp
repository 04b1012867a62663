// The traffic connector registry filled from real modules (the test
// connector module built three ways): nothing without a module, then two
// connectors (one without initialize) while the one that fails to
// initialise stays out, their credential fields for clients and the texts
// of connector results.
#include "classes-test-fixture.h"
#include "log-capture.h"

#include <ovcore-business-traffic-connector.h>
#include <ovcore-business.h>
#include <ovcore-kernel-components.h>

#include <jansson.h>
#include <ovjson.h>

#include <algorithm>
#include <memory>

namespace
{
// A substring is enough for a match, so the log lines may carry other text around the wanted
// message.
bool Logged(const std::vector<std::wstring> &log, const std::wstring &text)
{
   return std::any_of(log.begin(), log.end(), [&text](const std::wstring &line) { return line.find(text) != std::wstring::npos; });
}
} // namespace

// The order matters: the first run must come before the modules are loaded, and the second fills
// the registry that the lookups and the JSON form then read.
TEST(TrafficConnectorTest, ModulesThatInitialiseAreRegisteredAndDescribed)
{
   {
      LogCapture log;
      InitTrafficConnectors();
      EXPECT_TRUE(Logged(log.messages(), L"No traffic connectors available"));
      EXPECT_FALSE(IsComponentRegistered(L"TRAFFIC"));
   }

   // The empty wide literal joined to the macro makes the whole path a wide string.
   const OVMODULE *a = nullptr, *b = nullptr, *failing = nullptr;
   LoadTestModule(a, L"" TRAFFIC_MODULE_A, L"TRAFFICA");
   LoadTestModule(b, L"" TRAFFIC_MODULE_B, L"TRAFFICB");
   LoadTestModule(failing, L"" TRAFFIC_MODULE_FAIL, L"TRAFFICFAIL");
   LogCapture log;
   InitTrafficConnectors();
   EXPECT_TRUE(Logged(log.messages(), L"2 traffic connector(s) registered"));
   EXPECT_TRUE(Logged(log.messages(), L"Traffic connector provided by module TRAFFICFAIL cannot be initialized (Authentication error)"));
   EXPECT_TRUE(Logged(log.messages(), L"Traffic connector \"TRAFFICA\" registered successfully"));
   EXPECT_TRUE(IsComponentRegistered(L"TRAFFIC"));
   // The caller owns the returned list. The size is asserted so that the two reads below stay in
   // range.
   std::unique_ptr<StringList> names(GetTrafficConnectorNames());
   ASSERT_EQ(names->size(), 2);
   EXPECT_STREQ(names->get(0), L"TRAFFICA");
   EXPECT_STREQ(names->get(1), L"TRAFFICB");
   EXPECT_EQ(FindTrafficConnector(L"TRAFFICFAIL"), nullptr);
   EXPECT_EQ(FindTrafficConnector(L"NONE"), nullptr);

   json_t *connectors = GetTrafficConnectorsAsJson();
   ASSERT_EQ(json_array_size(connectors), 2u);
   json_t *fields = json_object_get(json_array_get(connectors, 0), "credentialFields");
   // The whole text is compared, so the order of the keys counts as well as their values.
   EXPECT_EQ(json_document_text(json_array_get(fields, 0)),
             R"({"name":"url","displayName":"URL","description":"Address of the analyser's API","type":"string","required":true,)"
             R"("defaultValue":"https://127.0.0.1:3000"})");
   const char *types[] = {"string", "password", "integer", "boolean", "string"};
   for (size_t i = 0; i < 5; i++)
      EXPECT_STREQ(json_string_value(json_object_get(json_array_get(fields, i), "type")), types[i]) << i;
   // json_is_null is false for a key that isn't there, so these two checks want the key present
   // with an explicit null, for a field that has no description and one that has no default.
   EXPECT_TRUE(json_is_null(json_object_get(json_array_get(fields, 1), "description")));
   EXPECT_TRUE(json_is_null(json_object_get(json_array_get(fields, 4), "defaultValue")));
   json_decref(connectors);
}

TEST(TrafficConnectorTest, StatusTexts)
{
   // The last two values lie outside the named results, one above and one below; both get the
   // fallback text instead of a null pointer.
   const std::pair<TrafficConnectorStatus, const wchar_t *> cases[] = {
       {TC_SUCCESS, L"No errors"},          {TC_UNAVAILABLE, L"Connector unavailable"}, {TC_NOT_IMPLEMENTED, L"Function not implemented"},
       {TC_API_ERROR, L"External API error"}, {TC_AUTH_ERROR, L"Authentication error"},  {9, L"Unknown error"},
       {-1, L"Unknown error"},
   };
   for (const auto &c : cases)
      EXPECT_STREQ(GetTrafficConnectorErrorMessage(c.first), c.second) << c.first;
}
