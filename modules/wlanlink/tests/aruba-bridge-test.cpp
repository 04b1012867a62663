// The Aruba bridge against its stand-in: access points with radios per SSID
// and stations from the three "show" commands, state by listing, outputs
// cached five seconds and served past their age on 501 to 503 only, a
// session the controller forgot makes the next call log in again, and the
// pieces of the command URL are encoded.
#include "bridge-fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class ArubaBridgeTest : public BridgeTest
{
 protected:
   void SetUp() override
   {
      BridgeTest::SetUp();
      // Cache ages move only through advanceClock, so the tests step over the five-second limit
      // without sleeping and do not depend on how fast they run.
      useTestClock();
   }
   std::shared_ptr<WirelessDomain> arubaDomain(const std::string &login = "admin")
   {
      // The blanks and the trailing slash are deliberate: a domain from this helper works only if
      // the bridge cleans up its base URL.
      return makeDomain({{L"aruba.base-url", " " + fakes->tlsUrl("aruba") + "/ "},
                         {L"aruba.login", login},
                         {L"aruba.password", Encrypted(login.c_str(), "secret")}});
   }
   // Counts everything since the test began, so the expectations are running totals, not the
   // requests of the last call.
   size_t commandRequests() { return fakes->paths("/aruba/rest/show-cmd").size(); }
   size_t logins() { return fakes->paths("/aruba/rest/login").size(); }
};
} // namespace

TEST_F(ArubaBridgeTest, AccessPointsAndStationsComeFromTheShowCommands)
{
   auto domain = arubaDomain();
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(g_arubaBridge.getAccessPoints(domain.get()));
   ASSERT_NE(aps, nullptr);
   ASSERT_EQ(aps->size(), 2);
   const AccessPointInfo *lobby = aps->get(0);
   EXPECT_STREQ(lobby->name, L"ap-lobby");
   EXPECT_EQ(MacText(lobby->macAddr.value()), "6C:F3:7F:00:00:01");
   EXPECT_EQ(Utf8(lobby->ipAddr.toString().cstr()), "10.1.0.11");
   EXPECT_STREQ(lobby->serial, L"CN001");
   // The entries are grouped by radio: 0 and 1 are Corp and Guest on the first, 2 and 3 the same
   // on the second. That is why entry 0 has channel 36 (5000 + 5 * 36 = 5180 MHz) and entry 3
   // channel 6 (2407 + 5 * 6 = 2437 MHz).
   ASSERT_EQ(lobby->radioInterfaces.size(), 4) << "SSIDs Corp and Guest on two radios";
   EXPECT_STREQ(lobby->radioInterfaces.get(1)->ssid, L"Guest");
   EXPECT_EQ(lobby->radioInterfaces.get(0)->frequency, 5180);
   EXPECT_EQ(lobby->radioInterfaces.get(3)->frequency, 2437);
   EXPECT_EQ(aps->get(1)->radioInterfaces.size(), 2);

   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(g_arubaBridge.getWirelessStations(domain.get()));
   ASSERT_NE(stations, nullptr);
   ASSERT_EQ(stations->size(), 3);
   EXPECT_EQ(stations->get(0)->rfIndex, 1u) << "channel 36 is radio 0's";
   EXPECT_EQ(stations->get(1)->rfIndex, 2u) << "channel 6 is radio 1's";
   EXPECT_EQ(MacText(stations->get(2)->bssid), "6C:F3:7F:00:00:02") << "placed through the summary's client list";
   EXPECT_EQ(stations->get(2)->rfIndex, 100u);
   EXPECT_EQ(logins(), 1u);
   // The access points took two commands. The stations need one more and take the rest from the
   // cache, as the clock has not moved.
   EXPECT_EQ(commandRequests(), 3u) << "each command read once within five seconds";

   std::unique_ptr<ObjectArray<WirelessStationInfo>> ofLobby(
       g_arubaBridge.getAccessPointWirelessStations(domain.get(), 1, lobby->macAddr, lobby->ipAddr, L""));
   ASSERT_NE(ofLobby, nullptr);
   EXPECT_EQ(ofLobby->size(), 2);
   StructArray<RadioInterfaceInfo> radios;
   EXPECT_EQ(g_arubaBridge.getAccessPointState(domain.get(), 1, lobby->macAddr, lobby->ipAddr, L"", radios), AP_UP);
   // An address the controller does not list gives unknown, not down: a missing entry is no proof
   // that the access point is off.
   EXPECT_EQ(g_arubaBridge.getAccessPointState(domain.get(), 1, MacAddress::parse("6c:f3:7f:00:00:09"), lobby->ipAddr, L"", radios), AP_UNKNOWN);
   wchar_t value[64];
   EXPECT_EQ(g_arubaBridge.getAccessPointMetric(domain.get(), 1, lobby->macAddr, lobby->ipAddr, L"", L"any", value, 64), 2);
}

TEST_F(ArubaBridgeTest, OutputsAreCachedFiveSecondsAndKeptForUnavailableControllers)
{
   auto domain = arubaDomain();
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(g_arubaBridge.getAccessPoints(domain.get()));
   // Exactly at the limit, which still counts as fresh; the single second added below tips it
   // over.
   advanceClock(5);
   aps.reset(g_arubaBridge.getAccessPoints(domain.get()));
   EXPECT_EQ(commandRequests(), 2u) << "five seconds old: from the cache";
   advanceClock(1);
   aps.reset(g_arubaBridge.getAccessPoints(domain.get()));
   // Both commands behind the access point list are read again, taking the total from 2 to 4.
   EXPECT_EQ(commandRequests(), 4u) << "six seconds old: read again";

   // Far past the five seconds, so a list returned now can come only from the outdated output.
   advanceClock(100);
   fakes->control(R"({"aruba": {"status": 502}})");
   aps.reset(g_arubaBridge.getAccessPoints(domain.get()));
   ASSERT_NE(aps, nullptr) << "502: the old output stands in";
   EXPECT_EQ(aps->size(), 2);
   fakes->control(R"({"aruba": {"status": 500}})");
   advanceClock(100);
   aps.reset(g_arubaBridge.getAccessPoints(domain.get()));
   // The same old output is still there to fall back on, so null shows that a 500 does not qualify
   // for it.
   EXPECT_EQ(aps, nullptr) << "500 is a failure";
}

TEST_F(ArubaBridgeTest, AnInvalidSessionFailsTheCommandAndTheNextOneLogsIn)
{
   auto domain = arubaDomain();
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(g_arubaBridge.getAccessPoints(domain.get()));
   ASSERT_NE(aps, nullptr);
   fakes->control(R"({"aruba": {"expired": true}})");
   // Needed to age the cached outputs; otherwise the cache would answer and the lost session would
   // go unnoticed.
   advanceClock(10);
   StructArray<RadioInterfaceInfo> radios;
   // One call sends two commands. The first is refused and ends the session, the second logs in
   // again and succeeds, but its output alone cannot match a MAC address.
   EXPECT_EQ(g_arubaBridge.getAccessPointState(domain.get(), 1, aps->get(0)->macAddr, aps->get(0)->ipAddr, L"", radios), AP_UNKNOWN)
       << "the summary failed, so the list read after the new login has no MAC addresses";
   EXPECT_EQ(logins(), 2u) << "the command after the refused one logged in again";
   // Ages the outputs once more, so that both commands really go out under the new session.
   advanceClock(10);
   EXPECT_EQ(g_arubaBridge.getAccessPointState(domain.get(), 1, aps->get(0)->macAddr, aps->get(0)->ipAddr, L"", radios), AP_UP);
   EXPECT_EQ(logins(), 2u) << "the new session serves";

   auto wrong = makeDomain({{L"aruba.base-url", fakes->tlsUrl("aruba")}, {L"aruba.login", "admin"}, {L"aruba.password", "nope"}});
   EXPECT_EQ(g_arubaBridge.getAccessPoints(wrong.get()), nullptr) << "a refused login fails the call";
}

TEST_F(ArubaBridgeTest, CommandUrlPiecesAreEncodedAndLineBreaksInCredentialsRefused)
{
   auto domain = arubaDomain();
   // Pasted in unencoded, this value would add a second cmd parameter to the query. Encoded, it
   // stays a part of iap_ip_addr.
   domain->setCustomAttribute(L"aruba.iap-ip", SharedString(L"10.1.0.5&cmd=reload"), 0, StateChange::IGNORE);
   std::string output;
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(g_arubaBridge.getAccessPoints(domain.get()));
   json_t *records = fakes->records();
   // The last record is the latest request. The text is copied into a std::string because the next
   // line frees the records.
   std::string query = json_string_value(json_object_get(json_array_get(records, json_array_size(records) - 1), "query"));
   json_decref(records);
   EXPECT_NE(query.find("iap_ip_addr=10.1.0.5%26cmd%3Dreload&cmd=show%20aps&sid=SID-2"), std::string::npos) << query;

   auto injected = arubaDomain("admin\r\nX-Injected: 1");
   EXPECT_EQ(g_arubaBridge.getAccessPoints(injected.get()), nullptr);
   // The one login is that of the first domain, so the second was turned down before anything was
   // sent.
   EXPECT_EQ(logins(), 1u) << "no login request carried the line break";
}
