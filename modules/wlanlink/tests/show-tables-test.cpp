// The reader of printed "show" tables and the Aruba readings built on it,
// on outputs made in the controller's formats: column splits, first numbers,
// empty lists, odd widths, repeated sections and the radio and station
// rules.
#include "aruba-parsers.h"
#include "show-tables.h"

#include <ovunicode-string.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The parsers tested here work on text alone, so these tests use neither the bridge fixture nor a
// controller.
std::string Mac(const uint8_t *bytes)
{
   return WideToUTF8(MacAddress(bytes, 6).toString().cstr());
}
} // namespace

TEST(ShowTables, ColumnsSplitAtRunsOfWhiteSpace)
{
   // Two or more white space characters separate columns, tabs included, while a single space
   // belongs to the text, as in "Profile Name". Leading and trailing runs make no empty columns,
   // and a blank line gives none at all. When maxCount is reached, the last column takes the rest
   // of the line unsplit.
   struct Case
   {
      const char *line;
      size_t maxCount;
      std::vector<std::string> columns;
   } cases[] = {
       {"Profile Name  ESSID  Clients", 10, {"Profile Name", "ESSID", "Clients"}},
       {"   lead   trail   ", 10, {"lead", "trail"}},
       {"a\t\tb \tc", 10, {"a", "b", "c"}},
       {"one  two  three  four", 2, {"one", "two  three  four"}},
       {"single", 5, {"single"}},
       {"", 5, {}},
       {"     ", 5, {}},
       {"x y  z", 1, {"x y  z"}},
   };
   for (const Case &c : cases)
      EXPECT_EQ(SplitColumns(c.line, c.maxCount), c.columns) << c.line;
}

TEST(ShowTables, LinesAndFirstNumbers)
{
   // Both line endings are accepted. The empty line is kept, as it ends the network list in the
   // summary test below.
   EXPECT_EQ(SplitShowLines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
   // A line longer than 8191 characters is cut to that length.
   EXPECT_EQ(SplitShowLines(std::string(9000, 'x') + "\n")[0].size(), 8191u);
   // Reading starts at the first digit and stops at the next character that is not one. Signs and
   // fractions are lost: "-95" gives 95 and "18.5" gives 18. Text without a digit gives 0, the
   // same as a real zero.
   struct
   {
      const char *column;
      int number;
   } numbers[] = {{"36E", 36}, {"-95", 95}, {"45(good)", 45}, {"none", 0}, {"", 0}, {"ch 149+", 149}, {"18.5", 18}};
   for (const auto &n : numbers)
      EXPECT_EQ(FirstNumber(n.column), n.number) << n.column;
}

TEST(ArubaReadings, SummaryGivesMacMappingsSsidsAndClients)
{
   // One output holds all three tables, so each parser has to find its own section and ignore the
   // others. The rows mix good ones with ones each parser must pass over.
   const std::string summary = "MAC  Name  IP Address  ESSID  Access Point\n"
                               "aa:00:00:00:00:01  pc  10.0.0.5  Corp  ap-1\n"
                               "aa:00:00:00:00:02  pc2  not-an-ip  Corp  ap-1\n"
                               "Networks\n"
                               "junk before the header  1  Enabled  x  y\n"
                               "Profile Name  ESSID  Clients  Status  Type\n"
                               "------------  -----\n"
                               "p1  Corp  3  Enabled  e\n"
                               "p2  Corp  0  Disabled  e\n"
                               "p3  Guest WiFi  12  Enabled  g\n"
                               "p4  Bad  x1  Enabled  g\n"
                               "p5  Short  1  Enabled\n"
                               "Profile Name  ESSID  Clients  Status  Type\n"
                               "p6  Lab  1  Other  g\n"
                               "\n"
                               "p7  AfterEnd  1  Enabled  g\n"
                               "Access Points\n"
                               "MAC  IP  Name\n"
                               "---  --  ----\n"
                               "6c:00:00:00:00:01  10.0.0.11   ap-1  \n"
                               "00:00:00:00:00:00  10.0.0.12  zero\n"
                               "6c:00:00:00:00:03  short\n"
                               "Restricted Management Access Subnets\n"
                               "6c:00:00:00:00:04  10.0.0.14  after-end\n";
   std::vector<ApMacMapping> macs = ParseApMacMappings(summary);
   // Of the four rows that look like access points, one has an all-zero MAC address, one lacks a
   // column and one comes after the line that ends the section.
   ASSERT_EQ(macs.size(), 1u);
   EXPECT_EQ(macs[0].name, "ap-1");
   EXPECT_EQ(Mac(macs[0].mac.value()), "6C:00:00:00:00:01");
   // p4 has no number of clients, p5 lacks its fifth column, p6 has another status than those
   // accepted, and p7 follows the blank line that ends the table. The header repeated in the
   // middle is not taken for a network.
   EXPECT_EQ(ParseSsidList(summary), (std::vector<std::string>{"Corp", "Guest WiFi"})) << "duplicates once, bad rows skipped";
   std::vector<ClientApMapping> clients = ParseClientApMappings(summary);
   ASSERT_EQ(clients.size(), 1u) << "a row without a valid IP address is no mapping";
   EXPECT_EQ(clients[0].apName, "ap-1");

   EXPECT_TRUE(ParseApMacMappings("").empty());
   // A header without rows gives an empty list.
   EXPECT_TRUE(ParseSsidList("Networks\nProfile Name  ESSID\n").empty());
}

TEST(ArubaReadings, AccessPointListBuildsRadiosPerSsid)
{
   // Columns count from 0: name, address, model in 5 and serial number in 9. The radios follow in
   // steps of four, with channels in 10, 14 and 18 and the power right after each. Rows may stop
   // early: ap-2 ends after its second radio, and ap-3 has no radio columns but is still listed.
   const std::string aps = "Name  IP Address  c2  c3  c4  Model  c6  c7  c8  Serial  R0  P0  c12  c13  R1  P1  c16  c17  R2  P2\n"
                           "----  ----\n"
                           "ap-1  10.0.0.11*  a  b  c  515  d  e  f  CN1  36E  18.0  u  n  6  12  u  n  none  0\n"
                           "ap-2      10.0.0.12     a  b  c  505  d  e  f  CN2  0  0  u  n  1  3\n"
                           "too  few  columns\n"
                           "ap-3  bad-ip  a  b  c  535  d  e  f  CN3\n";
   // ap-1 alone has a MAC address here, so the other rows show what happens without one.
   std::vector<ApMacMapping> macs{{"ap-1", MacAddress::parse("6c:00:00:00:00:01")}};
   std::vector<std::string> ssids{"A", "B"};
   std::unique_ptr<ObjectArray<AccessPointInfo>> list(ParseAccessPointList(aps, &macs, &ssids));
   ASSERT_NE(list, nullptr);
   ASSERT_EQ(list->size(), 3);

   AccessPointInfo *first = list->get(0);
   EXPECT_EQ(first->index, 1u);
   EXPECT_EQ(WideToUTF8(first->ipAddr.toString().cstr()), "10.0.0.11") << "the star is cut";
   EXPECT_STREQ(first->model, L"515");
   EXPECT_STREQ(first->serial, L"CN1");
   EXPECT_STREQ(first->vendor, L"Aruba Networks");
   ASSERT_EQ(first->radioInterfaces.size(), 4) << "two SSIDs on each of two radios; no digit on radio2";
   const char *expected[4][3] = {{"radio0", "A", "36"}, {"radio0", "B", "36"}, {"radio1", "A", "6"}, {"radio1", "B", "6"}};
   // The index counts records from 1 and not radios, so radio1 with SSID "A" has index 3. The
   // BSSID is the access point's own MAC address, found by its name.
   for (int i = 0; i < 4; i++)
   {
      const RadioInterfaceInfo *radio = first->radioInterfaces.get(i);
      EXPECT_EQ(radio->index, static_cast<uint32_t>(i + 1));
      EXPECT_EQ(radio->ifIndex, radio->index);
      EXPECT_EQ(WideToUTF8(radio->name), expected[i][0]);
      EXPECT_EQ(WideToUTF8(radio->ssid), expected[i][1]);
      EXPECT_EQ(std::to_string(radio->channel), expected[i][2]);
      EXPECT_EQ(Mac(radio->bssid), "6C:00:00:00:00:01");
   }
   EXPECT_EQ(first->radioInterfaces.get(0)->band, RADIO_BAND_5_GHZ);
   // Channel 36 lies at 5000 + 5 * 36 = 5180 MHz, and channel 6 further down at 2407 + 5 * 6 =
   // 2437 MHz.
   EXPECT_EQ(first->radioInterfaces.get(0)->frequency, 5180);
   EXPECT_EQ(first->radioInterfaces.get(0)->powerDBm, 18);
   EXPECT_EQ(first->radioInterfaces.get(2)->band, RADIO_BAND_2_4_GHZ);
   EXPECT_EQ(first->radioInterfaces.get(2)->frequency, 2437);

   AccessPointInfo *second = list->get(1);
   EXPECT_EQ(Mac(second->macAddr.value()), "00:00:00:00:00:00") << "no mapping";
   ASSERT_EQ(second->radioInterfaces.size(), 2) << "channel 0 adds nothing; radio1 gets both SSIDs";
   // Numbering starts again at 1 for each access point, also when its first radio was left out.
   EXPECT_EQ(second->radioInterfaces.get(0)->index, 1u);
   uint8_t zero[6] = {};
   EXPECT_EQ(memcmp(second->radioInterfaces.get(0)->bssid, zero, 6), 0);
   // An address that cannot be read does not cost the access point its row.
   EXPECT_EQ(WideToUTF8(list->get(2)->ipAddr.toString().cstr()), "0.0.0.0");

   std::unique_ptr<ObjectArray<AccessPointInfo>> withoutSsids(ParseAccessPointList(aps, nullptr, nullptr));
   // Without a list of SSIDs each usable radio gives a single record with this fixed name, so two
   // radios give two records.
   EXPECT_STREQ(withoutSsids->get(0)->radioInterfaces.get(0)->ssid, L"multiple");
   EXPECT_EQ(withoutSsids->get(0)->radioInterfaces.size(), 2);

   EXPECT_EQ(ParseAccessPointList("Name  IP\n----\n", nullptr, nullptr), nullptr) << "an empty list is none";
   // Twelve columns are enough for one radio. The band comes from the channel number, and 181 is
   // past the 5 GHz channels.
   std::unique_ptr<ObjectArray<AccessPointInfo>> sixGhz(
       ParseAccessPointList("ap  10.0.0.1  a  b  c  m  d  e  f  s  181  5\n", nullptr, nullptr));
   EXPECT_EQ(sixGhz->get(0)->radioInterfaces.get(0)->band, RADIO_BAND_6_GHZ);
}

TEST(ArubaReadings, StationsFindTheirAccessPointAndRadio)
{
   // The access point is looked up by the name in the row first, then by the station's MAC address
   // in clientMappings. c3 names "gone" but is mapped to ap-2 and gets that BSSID; c4 has neither
   // and gets zeros.
   std::vector<ApMacMapping> macs{{"ap-1", MacAddress::parse("6c:00:00:00:00:01")}, {"ap-2", MacAddress::parse("6c:00:00:00:00:02")}};
   std::vector<ClientApMapping> clientMappings{{MacAddress::parse("aa:00:00:00:00:03"), "ap-2"}};
   // The channels of ap-1's radios in order. Channel 36E of c1 matches the first, giving radio
   // index 1. When no radio matches, the channel number itself is used: 11 for c2.
   std::vector<ApRadioMapping> radios{{"ap-1", {36, 6, 0}}};
   const std::string clients = "Name  IP Address  MAC Address  OS  ESSID  Access Point  Channel  Type  Role  IPv6  Signal\n"
                               "----\n"
                               "c1  10.0.0.1  aa:00:00:00:00:01  w  Corp  ap-1  36E  AC  r  --  45(good)\n"
                               "c2  10.0.0.2  aa:00:00:00:00:02  w  Corp  ap-1  11  GN  r  --  30\n"
                               "c3  10.0.0.3  aa:00:00:00:00:03  w  Guest  gone  6  GN  r  --  20\n"
                               "c4  10.0.0.4  aa:00:00:00:00:04  w  Guest  gone  6  GN  r  --  20\n"
                               "c5  10.0.0.5  not-a-mac  w  Guest  gone  6  GN  r  --  20\n"
                               "c6  10.0.0.6  aa:00:00:00:00:06  w  Guest  ap-1  6  GN  r  --\n"
                               "Number of Clients   :4\n"
                               "c7  10.0.0.7  aa:00:00:00:00:07  w  Corp  ap-1  36  AC  r  --  45\n";
   std::unique_ptr<ObjectArray<WirelessStationInfo>> list(ParseStationList(clients, macs, clientMappings, radios));
   ASSERT_NE(list, nullptr);
   // c5 has no valid MAC address, c6 lacks the signal column, and c7 comes after the client count,
   // which ends the table.
   ASSERT_EQ(list->size(), 4);
   struct
   {
      const char *mac;
      const char *bssid;
      uint32_t rfIndex;
      int rssi;
   } expected[] = {{"AA:00:00:00:00:01", "6C:00:00:00:00:01", 1, 45},
                   {"AA:00:00:00:00:02", "6C:00:00:00:00:01", 11, 30},
                   {"AA:00:00:00:00:03", "6C:00:00:00:00:02", 6, 20},
                   {"AA:00:00:00:00:04", "00:00:00:00:00:00", 6, 20}};
   for (int i = 0; i < 4; i++)
   {
      const WirelessStationInfo *station = list->get(i);
      EXPECT_EQ(Mac(station->macAddr), expected[i].mac);
      EXPECT_EQ(Mac(station->bssid), expected[i].bssid) << expected[i].mac;
      EXPECT_EQ(station->rfIndex, expected[i].rfIndex) << expected[i].mac;
      EXPECT_EQ(station->rssi, expected[i].rssi);
      EXPECT_EQ(station->apMatchPolicy, AP_MATCH_BY_BSSID);
   }
   EXPECT_STREQ(list->get(0)->ssid, L"Corp");
   // A table without stations gives null, not an empty array, so callers have to check before
   // using the result.
   EXPECT_EQ(ParseStationList("Number of Clients   :0\n", macs, clientMappings, radios), nullptr);
}
