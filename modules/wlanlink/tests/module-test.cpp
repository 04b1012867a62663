// The module frame: the bridge names it answers for, the base URL rules
// (an upper-case scheme is still the scheme), the lenient number reading,
// the URL pieces, and the module loaded as the server loads it, serving a
// wireless domain's configuration poll from the UniFi stand-in.
#include "bridge-fixture.h"
#include "classes-test-fixture.h"

#include <ovcore-classes-accesspoint.h>
#include <ovcore-objects-poller-info.h>

#include <gtest/gtest.h>

// The whole name has to match: "ARUBA-" finds nothing, although "ARUBA" and "aruba-Instant" both
// lead to the same bridge.
TEST(BridgeTable, NamesAreMatchedWithoutCase)
{
   struct
   {
      const wchar_t *name;
      WirelessControllerBridge *bridge;
   } cases[] = {{L"HFCL", &g_hfclBridge},      {L"hfcl", &g_hfclBridge},           {L"Ruckus", &g_ruckusBridge},
                {L"ARUBA", &g_arubaBridge},    {L"aruba-Instant", &g_arubaBridge}, {L"unifi", &g_unifiBridge},
                {L"ARUBA-", nullptr},          {L"", nullptr},                     {L"TESTBRIDGE", nullptr}};
   for (const auto &c : cases)
      EXPECT_EQ(GetWirelessControllerBridge(c.name), c.bridge) << Utf8(c.name);
}

TEST(BridgeUrls, BaseUrlsAreNormalised)
{
   struct
   {
      const char *given;
      const char *normalised;
   } cases[] = {{" 10.1.1.1:4343/ \r\n", "https://10.1.1.1:4343"},
                {"http://10.1.1.1/", "http://10.1.1.1"},
                {"HTTPS://Controller.example//", "HTTPS://Controller.example"},
                {"Http://10.1.1.1", "Http://10.1.1.1"},
                {"ftp://host", "https://ftp://host"},
                {"\t", ""}};
   for (const auto &c : cases)
      EXPECT_EQ(NormaliseBaseUrl(c.given), c.normalised) << c.given;
   // With & and = escaped a value cannot add a query parameter, and with / escaped it cannot add a
   // path segment.
   EXPECT_EQ(EscapeUrlPart("10.0.0.1&cmd=x y/z"), "10.0.0.1%26cmd%3Dx%20y%2Fz");
   EXPECT_TRUE(IsHeaderSafe("key-1"));
   // A line break would end the header and let the rest of the value pass as another one.
   EXPECT_FALSE(IsHeaderSafe("key\r\nX-Injected: 1"));
   EXPECT_FALSE(IsHeaderSafe("key\n"));
}

TEST(BridgeJson, NumbersAreReadLeniently)
{
   json_t *document = json_loads(R"({"hex":"0x10","octal":"010","decimal":"42","int":7,"yes":true,"no":false,"real":36.0,"null":null,"text":"abc"})",
                                 0, nullptr);
   // Strings are read with C prefixes, so "0x10" gives 16 and "010" gives 8. Reals, null and
   // absent members give the default, here -1, but a string without digits gives 0.
   struct
   {
      const char *member;
      int64_t value;
   } cases[] = {{"hex", 16}, {"octal", 8}, {"decimal", 42}, {"int", 7}, {"yes", 1}, {"no", 0}, {"real", -1}, {"null", -1}, {"missing", -1}, {"text", 0}};
   for (const auto &c : cases)
      EXPECT_EQ(JsonNumber(document, c.member, -1), c.value) << c.member;
   EXPECT_EQ(JsonText(document, "int"), "") << "only strings are texts";
   json_decref(document);
}

TEST(BridgeJson, MetricsAreReadAlongPaths)
{
   json_t *document = json_loads(R"({"radio":{"clients":7,"name":"r0","load":0.5,"on":true,"list":[1]},"top":"x"})", 0, nullptr);
   // Each slash goes one object deeper. An object or array at the end of the path is found but has
   // no text, so it gives 0 and an empty value. A missing key, or a step below a string, gives 2.
   struct
   {
      const wchar_t *path;
      int result;
      const wchar_t *value;
   } cases[] = {{L"radio/clients", 0, L"7"}, {L"radio/name", 0, L"r0"},      {L"radio/load", 0, L"0.500000"}, {L"radio/on", 0, L"true"},
                {L"radio", 0, L""},          {L"radio/list", 0, L""},        {L"top", 0, L"x"},               {L"radio/none", 2, L"-"},
                {L"top/deeper", 2, L"-"}};
   for (const auto &c : cases)
   {
      // Filled anew for each case: the dash still being there shows that a failed read leaves the
      // buffer alone.
      wchar_t value[64] = L"-";
      EXPECT_EQ(ReadMetricFromDocument(document, c.path, value, 64), c.result) << Utf8(c.path);
      EXPECT_STREQ(value, c.value) << Utf8(c.path);
   }
   json_decref(document);
}

class LoadedModuleTest : public BridgeTest
{
};

// The poll finds the bridge through the server's module list, as it would
// find any module's.
TEST_F(LoadedModuleTest, ADomainNamingUnifiGetsItsAccessPointsFromTheController)
{
   static const OVMODULE *loaded = nullptr;
   // The empty wide literal joins with the macro's text and makes it a wide string. The module has
   // to be loaded before the poll looks for its bridge.
   const OVMODULE &module = LoadTestModule(loaded, L"" WLANLINK_MODULE, L"WLANLINK");
   EXPECT_STREQ(module.name, L"WLANLINK");
   ASSERT_NE(module.metadata, nullptr);
   EXPECT_STREQ(module.metadata->name, "WLANLINK");

   auto domain = makeDomain({{L"wlanlink", "UniFi"}, {L"unifi.base-url", fakes->tlsUrl("unifi")}, {L"unifi.token", "key-1"}});
   PollerInfo poller(PollType::CONFIGURATION, domain);
   PollerMessages session;
   domain->configurationPoll(&poller, &session, 1);
   SharedObjectArray<AccessPoint> accessPoints = domain->getAccessPoints();
   ASSERT_EQ(accessPoints.size(), 2);
   std::vector<std::string> names;
   for (const auto &ap : accessPoints)
      names.push_back(Utf8(ap->getName()));
   // Sorted so that the check does not depend on the order of the domain's list; upper-case
   // letters come before lower-case ones.
   std::sort(names.begin(), names.end());
   EXPECT_EQ(names, (std::vector<std::string>{"F0:9F:C2:00:00:02", "office"}));
}
