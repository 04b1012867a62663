// The UniFi bridge against its stand-in: access points with their VAPs,
// states and wireless stations, the API key, the login cookie renewed once
// on 401, the two URL layouts, an upper-case scheme kept with verification,
// and line breaks and separators in attributes kept out of headers and paths.
#include "bridge-fixture.h"

#include <ovcurl.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Drives g_unifiBridge against the fixture's fake controller and compares both the parsed results
// and the HTTP requests the fake recorded. The helpers build a domain that authenticates with an
// API key or with a login, and lastHeader reads back what the newest request carried. The tests
// share the fake's state, so request counts build up within a test until fakes->reset(). Several
// checks depend on order, since the first recorded path is taken for the login and the last for
// the data request.
class UnifiBridgeTest : public BridgeTest
{
 protected:
   std::shared_ptr<WirelessDomain> tokenDomain(const std::string &token = "key-1")
   {
      return makeDomain({{L"unifi.base-url", fakes->tlsUrl("unifi")}, {L"unifi.token", token}});
   }
   std::shared_ptr<WirelessDomain> loginDomain(const std::string &appliance = "")
   {
      return makeDomain({{L"unifi.base-url", fakes->tlsUrl("unifi")},
                         {L"unifi.login", "viewer"},
                         {L"unifi.password", Encrypted("viewer", "secret")},
                         {L"unifi.isAppliance", appliance}});
   }
   // Yields an empty string when the header is absent. With no records the index wraps to the
   // largest size_t, for which jansson returns null, and its getters pass that null along. The
   // text is copied before json_decref because json_string_value points into the tree.
   std::string lastHeader(const char *name)
   {
      json_t *records = fakes->records();
      json_t *headers = json_object_get(json_array_get(records, json_array_size(records) - 1), "headers");
      std::string value = json_is_string(json_object_get(headers, name)) ? json_string_value(json_object_get(headers, name)) : "";
      json_decref(records);
      return value;
   }
};
} // namespace

TEST_F(UnifiBridgeTest, AccessPointsRadiosAndStatesFromTheDeviceList)
{
   auto domain = tokenDomain();
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(g_unifiBridge.getAccessPoints(domain.get()));
   ASSERT_NE(aps, nullptr);
   ASSERT_EQ(aps->size(), 2) << "the switch is no access point";
   const AccessPointInfo *office = aps->get(0);
   // Indexes count the accepted access points from 1, so the skipped switch uses up no number.
   EXPECT_EQ(office->index, 1u);
   EXPECT_STREQ(office->name, L"office");
   EXPECT_STREQ(office->vendor, L"Ubiquiti, Inc.");
   EXPECT_EQ(office->state, AP_UP);
   ASSERT_EQ(office->radioInterfaces.size(), 2) << "the all-zero BSSID is skipped";
   const RadioInterfaceInfo *first = office->radioInterfaces.get(0);
   EXPECT_EQ(first->index, 1u);
   EXPECT_EQ(first->channel, 6);
   // Channel 6 in the 2.4 GHz band lies at 2407 + 5 * 6 = 2437 MHz.
   EXPECT_EQ(first->frequency, 2437);
   EXPECT_EQ(first->powerDBm, 17);
   const RadioInterfaceInfo *second = office->radioInterfaces.get(1);
   EXPECT_EQ(second->index, 2u);
   EXPECT_EQ(second->channel, 44) << "from the radio table";
   EXPECT_EQ(second->band, RADIO_BAND_5_GHZ);
   // Channel 44 in the 5 GHz band lies at 5000 + 5 * 44 = 5220 MHz. The frequency is computed
   // after the radio table has supplied the channel, so this also checks that order.
   EXPECT_EQ(second->frequency, 5220);

   const AccessPointInfo *other = aps->get(1);
   // A device without a name is listed under its MAC address in colon notation.
   EXPECT_STREQ(other->name, L"F0:9F:C2:00:00:02");
   EXPECT_EQ(Utf8(other->ipAddr.toString().cstr()), "10.3.0.12") << "from config_network";
   EXPECT_EQ(other->state, AP_DOWN) << "\"0\" as a string";
   ASSERT_EQ(other->radioInterfaces.size(), 1);
   EXPECT_STREQ(other->radioInterfaces.get(0)->ssid, L"Guest");
   EXPECT_STREQ(other->radioInterfaces.get(0)->name, L"wifi5");
   EXPECT_EQ(other->radioInterfaces.get(0)->band, RADIO_BAND_5_GHZ) << "channel 36 without a recorded band";

   StructArray<RadioInterfaceInfo> radios;
   // The bridge picks the device by MAC address alone. The index, the IP address, the text and the
   // radios passed here do not affect the result.
   EXPECT_EQ(g_unifiBridge.getAccessPointState(domain.get(), 1, office->macAddr, InetAddress(), L"", radios), AP_UP);
   EXPECT_EQ(g_unifiBridge.getAccessPointState(domain.get(), 2, other->macAddr, InetAddress(), L"", radios), AP_DOWN);
   // The switch is in the device list, but its type is not "uap", so the search ends without a
   // match and the initial AP_UNKNOWN stands.
   EXPECT_EQ(g_unifiBridge.getAccessPointState(domain.get(), 3, MacAddress::parse("f0:9f:c2:00:00:03"), InetAddress(), L"", radios),
             AP_UNKNOWN)
       << "a switch";
   wchar_t value[64];
   EXPECT_EQ(g_unifiBridge.getAccessPointMetric(domain.get(), 1, office->macAddr, InetAddress(), L"", L"x", value, 64), 2);
   EXPECT_EQ(lastHeader("x-api-key"), "key-1");
   EXPECT_TRUE(fakes->paths("/unifi/api/auth/login").empty()) << "an API key never logs in";
}

TEST_F(UnifiBridgeTest, WirelessStationsOfTheDomainAndOfOneAccessPoint)
{
   auto domain = tokenDomain();
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(g_unifiBridge.getWirelessStations(domain.get()));
   ASSERT_NE(stations, nullptr);
   ASSERT_EQ(stations->size(), 2) << "the wired station is left out";
   // The index comes from the digits that end the station's radio name, while the second station,
   // with no number to read there, gets 0.
   EXPECT_EQ(stations->get(0)->rfIndex, 1u);
   EXPECT_EQ(stations->get(0)->rssi, -52);
   EXPECT_EQ(stations->get(0)->vlan, 10);
   EXPECT_EQ(stations->get(0)->apMatchPolicy, AP_MATCH_BY_BSSID);
   EXPECT_EQ(stations->get(1)->rssi, 40) << "signal 0 falls back to rssi";
   EXPECT_EQ(Utf8(stations->get(1)->ipAddr.toString().cstr()), "10.3.1.2");
   EXPECT_EQ(stations->get(1)->rfIndex, 0u);
   EXPECT_STREQ(stations->get(1)->ssid, L"Guest");
   // Same endpoint as the domain-wide list, filtered by the station's "ap_mac", which leaves one
   // of the two wireless stations.
   std::unique_ptr<ObjectArray<WirelessStationInfo>> ofOffice(
       g_unifiBridge.getAccessPointWirelessStations(domain.get(), 1, MacAddress::parse("f0:9f:c2:00:00:01"), InetAddress(), L""));
   ASSERT_NE(ofOffice, nullptr);
   ASSERT_EQ(ofOffice->size(), 1);
   EXPECT_EQ(MacText(ofOffice->get(0)->macAddr), "CC:00:00:00:00:01");
}

TEST_F(UnifiBridgeTest, ALoginCookieIsReusedAndRenewedOnceWhenRefused)
{
   auto domain = loginDomain();
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(g_unifiBridge.getWirelessStations(domain.get()));
   ASSERT_NE(stations, nullptr);
   EXPECT_EQ(lastHeader("cookie"), "TOKEN=t2; csrf=c2") << "both pairs, without their attributes";
   json_t *records = fakes->records();
   // Record 0 is the login, because a domain without a key or a stored session must log in before
   // it can send the data request. Its body is JSON held as text, hence the second parse.
   json_t *login = json_loads(json_string_value(json_object_get(json_array_get(records, 0), "body")), 0, nullptr);
   EXPECT_TRUE(json_is_true(json_object_get(login, "rememberMe")));
   json_decref(login);
   json_decref(records);
   stations.reset(g_unifiBridge.getWirelessStations(domain.get()));
   // Paths are counted from the start of the test, so one login after two station reads proves the
   // second read used the stored session.
   EXPECT_EQ(fakes->paths("/unifi/api/auth/login").size(), 1u) << "the cached cookie serves";

   // Makes the fake refuse the cookie it issued earlier, so the next read has to go through the
   // re-login branch.
   fakes->control(R"({"unifi": {"expired": true}})");
   stations.reset(g_unifiBridge.getWirelessStations(domain.get()));
   ASSERT_NE(stations, nullptr) << "re-login and repeat in the same call";
   EXPECT_EQ(fakes->paths("/unifi/api/auth/login").size(), 2u);
   // The first two reads send one request each. The third sends one that is refused and one more
   // after the new login, which makes four.
   EXPECT_EQ(fakes->paths("/unifi/proxy/network/api/s/default/stat/sta").size(), 4u);
   EXPECT_EQ(lastHeader("cookie"), "TOKEN=t3; csrf=c3");

   // Holds only if this domain starts without a session, since a cookie stored under its id would
   // be used before the password is even read.
   auto wrong = makeDomain({{L"unifi.base-url", fakes->tlsUrl("unifi")}, {L"unifi.login", "viewer"}, {L"unifi.password", "nope"}});
   EXPECT_EQ(g_unifiBridge.getWirelessStations(wrong.get()), nullptr);
}

TEST_F(UnifiBridgeTest, TheApplianceFlagChoosesTheUrlLayout)
{
   struct
   {
      const char *flag;
      const char *loginPath;
      // The flag is compared in lower case with "1", "on", "yes" and "true". "TRUE" and "On"
      // therefore select the appliance layout, while "2" and "enabled" count as false although
      // they look like a yes.
      const char *requestPath;
   } cases[] = {{"TRUE", "/unifi/api/login", "/unifi/api/s/default/stat/device"},
                {"On", "/unifi/api/login", "/unifi/api/s/default/stat/device"},
                {"2", "/unifi/api/auth/login", "/unifi/proxy/network/api/s/default/stat/device"},
                {"enabled", "/unifi/api/auth/login", "/unifi/proxy/network/api/s/default/stat/device"}};
   for (const auto &c : cases)
   {
      // Drops the records of the previous case, so that front() and back() below refer to this
      // case's login and data request.
      fakes->reset();
      auto domain = loginDomain(c.flag);
      std::unique_ptr<ObjectArray<AccessPointInfo>> aps(g_unifiBridge.getAccessPoints(domain.get()));
      EXPECT_NE(aps, nullptr) << c.flag;
      EXPECT_EQ(fakes->paths("/unifi/").front(), c.loginPath) << c.flag;
      EXPECT_EQ(fakes->paths("/unifi/").back(), c.requestPath) << c.flag;
   }
}

TEST_F(UnifiBridgeTest, SchemesInAnyCaseKeepVerificationAndAttributesStayOutOfHeadersAndPaths)
{
   std::string url = fakes->tlsUrl("unifi");
   // Replaces the five letters of "https" and keeps the rest of the URL, so only the case of the
   // scheme differs.
   auto upper = makeDomain({{L"unifi.base-url", "HTTPS" + url.substr(5)}, {L"unifi.token", "key-1"}});
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(g_unifiBridge.getAccessPoints(upper.get()));
   EXPECT_NE(aps, nullptr) << "HTTPS:// is the TLS controller, not https://HTTPS://";

   // The same upper-case URL is tried again without the CA file. A refusal shows that certificate
   // verification is still on for this spelling and that the success above was due to the trusted
   // CA.
   LibCURLTestRoutes routes = GetLibCURLTestRoutes();
   LibCURLTestRoutes withoutCA = routes;
   withoutCA.caFile.clear();
   SetLibCURLTestRoutes(withoutCA);
   aps.reset(g_unifiBridge.getAccessPoints(upper.get()));
   // Restored before anything else is requested, as the later parts of this test need the fake's
   // certificate to be accepted again.
   SetLibCURLTestRoutes(routes);
   EXPECT_EQ(aps, nullptr) << "a certificate of no trusted authority is refused";
   // Without this the two requests made above would still be recorded, and the check for no
   // request at all would fail.
   fakes->reset();

   auto injected = tokenDomain("key-1\r\nX-Injected: 1");
   EXPECT_EQ(g_unifiBridge.getAccessPoints(injected.get()), nullptr);
   EXPECT_TRUE(fakes->paths("/unifi/").empty()) << "the key with a line break is never sent";

   auto site = makeDomain({{L"unifi.base-url", url}, {L"unifi.token", "key-1"}, {L"unifi.site", "../x/y"}});
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(g_unifiBridge.getWirelessStations(site.get()));
   // The slashes of the site become %2F, so the value stays one path segment and cannot move the
   // request to another endpoint. The dots are left as they are.
   EXPECT_EQ(fakes->paths("/unifi/").back(), "/unifi/proxy/network/api/s/..%2Fx%2Fy/stat/sta");
}
