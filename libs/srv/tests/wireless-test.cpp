// Wireless records: band and channel of frequencies and back, radio lists equal in any order,
// a radio as JSON, access point texts copied, and a station's nine message fields.
#include <ovcp.h>
#include <ovjson.h>
#include <ovsrv-wireless.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

TEST(WirelessFrequency, BandAndChannelOfFrequencies)
{
   struct Case
   {
      int frequency;
      RadioBand band;
      uint16_t channel;
   } cases[] = {
      {2412, RADIO_BAND_2_4_GHZ, 1},  {2484, RADIO_BAND_2_4_GHZ, 14}, {2480, RADIO_BAND_2_4_GHZ, 0}, {2411, RADIO_BAND_UNKNOWN, 0},
      {3660, RADIO_BAND_3_65_GHZ, 0}, {4920, RADIO_BAND_5_GHZ, 184},  {5180, RADIO_BAND_5_GHZ, 36}, {5825, RADIO_BAND_5_GHZ, 165},
      {5935, RADIO_BAND_6_GHZ, 0},    {5955, RADIO_BAND_6_GHZ, 1},    {7125, RADIO_BAND_6_GHZ, 235}, {7126, RADIO_BAND_UNKNOWN, 0},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(c.band, WirelessFrequencyToBand(c.frequency)) << c.frequency;
      EXPECT_EQ(c.channel, WirelessFrequencyToChannel(c.frequency)) << c.frequency;
   }
}

TEST(WirelessFrequency, FrequencyOfChannels)
{
   struct Case
   {
      RadioBand band;
      uint16_t channel;
      uint16_t frequency;
   } cases[] = {
      {RADIO_BAND_5_GHZ, 36, 5180},   {RADIO_BAND_5_GHZ, 184, 4920},  {RADIO_BAND_2_4_GHZ, 14, 2484}, {RADIO_BAND_2_4_GHZ, 15, 0},
      {RADIO_BAND_2_4_GHZ, 0, 0},     {RADIO_BAND_3_65_GHZ, 1, 0},    {RADIO_BAND_6_GHZ, 1, 5955},    {RADIO_BAND_6_GHZ, 234, 0},
      {RADIO_BAND_UNKNOWN, 36, 0},
   };
   for (const Case &c : cases)
      EXPECT_EQ(c.frequency, WirelessChannelToFrequency(c.band, c.channel)) << c.band << "/" << c.channel;
   EXPECT_STREQ(L"3.65 GHz", RadioBandDisplayName(RADIO_BAND_3_65_GHZ));
   EXPECT_STREQ(L"Unknown", RadioBandDisplayName(static_cast<RadioBand>(9)));
}

static RadioInterfaceInfo Radio(uint32_t index, int32_t powerMW)
{
   RadioInterfaceInfo radio = {};
   radio.index = index;
   radio.ifIndex = 100 + index;
   swprintf(radio.name, 64, L"radio%u", index);
   radio.bssid[0] = 0x02;
   radio.bssid[5] = static_cast<uint8_t>(index);
   wcscpy(radio.ssid, L"office");
   radio.band = RADIO_BAND_5_GHZ;
   radio.frequency = 5180;
   radio.channel = 36;
   radio.powerDBm = 20;
   radio.powerMW = powerMW;
   return radio;
}

TEST(RadioInterfaceLists, EqualWhateverTheOrderButNotWhenAFieldDiffers)
{
   StructArray<RadioInterfaceInfo> a, reordered, otherPower, otherIndex;
   a.add(Radio(1, 100));
   a.add(Radio(2, 100));
   reordered.add(Radio(2, 100));
   reordered.add(Radio(1, 100));
   otherPower.add(Radio(1, 100));
   otherPower.add(Radio(2, 50));
   otherIndex.add(Radio(1, 100));
   otherIndex.add(Radio(3, 100));

   EXPECT_TRUE(CompareRadioInterfaceLists(&a, &reordered));
   EXPECT_FALSE(CompareRadioInterfaceLists(&a, &otherPower));
   EXPECT_FALSE(CompareRadioInterfaceLists(&a, &otherIndex));
   EXPECT_FALSE(CompareRadioInterfaceLists(&a, nullptr));
   EXPECT_FALSE(CompareRadioInterfaceLists(nullptr, &a));
   EXPECT_TRUE(CompareRadioInterfaceLists(nullptr, nullptr));
   StructArray<RadioInterfaceInfo> shorter;
   shorter.add(Radio(1, 100));
   EXPECT_FALSE(CompareRadioInterfaceLists(&a, &shorter));
}

TEST(RadioInterfaceInfo, JsonHoldsEveryMemberInOrder)
{
   json_t *json = Radio(2, 100).toJson();
   char *text = json_dumps(json, JSON_COMPACT | JSON_PRESERVE_ORDER);
   EXPECT_STREQ("{\"index\":2,\"ifIndex\":102,\"name\":\"radio2\",\"bssid\":\"02:00:00:00:00:02\",\"ssid\":\"office\",\"band\":3,"
                "\"channel\":36,\"frequency\":5180,\"powerDBm\":20,\"powerMW\":100}",
                text);
   free(text);
   json_decref(json);
}

TEST(AccessPointInfo, CopiesItsTextsAndKeepsMissingOnesNull)
{
   std::wstring name = L"ap-1";
   AccessPointInfo ap(4, MacAddress(), InetAddress::parse("10.0.0.4"), AP_DOWN, name.c_str(), nullptr, L"M-1", nullptr);
   name[0] = L'X';
   EXPECT_STREQ(L"ap-1", ap.name);
   EXPECT_EQ(nullptr, ap.vendor);
   EXPECT_STREQ(L"M-1", ap.model);
   EXPECT_EQ(nullptr, ap.serial);
   EXPECT_EQ(0, ap.radioInterfaces.size());
   EXPECT_EQ(0u, ap.controllerId);
}

TEST(WirelessStationInfo, MessageHoldsTheNineFieldsFromTheBase)
{
   WirelessStationInfo station = {};
   const uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
   memcpy(station.macAddr, mac, sizeof(mac));
   station.ipAddr = InetAddress::parse("10.1.2.3");
   wcscpy(station.ssid, L"guests");
   station.vlan = 40;
   station.apObjectId = 77;
   station.rfIndex = 2;
   wcscpy(station.rfName, L"radio2");
   station.nodeId = 12;
   station.rssi = -61;

   OVCPMessage msg;
   station.fillMessage(&msg, 0x10000010);
   uint8_t readMac[6] = {};
   EXPECT_EQ(6u, msg.getFieldAsBinary(0x10000010, readMac, sizeof(readMac)));
   EXPECT_EQ(0, memcmp(mac, readMac, sizeof(mac)));
   EXPECT_TRUE(msg.getFieldAsInetAddress(0x10000011).equals(station.ipAddr));
   wchar_t text[64];
   EXPECT_STREQ(L"guests", msg.getFieldAsString(0x10000012, text, 64));
   EXPECT_EQ(40, msg.getFieldAsInt16(0x10000013));
   EXPECT_EQ(77u, msg.getFieldAsUInt32(0x10000014));
   EXPECT_EQ(2u, msg.getFieldAsUInt32(0x10000015));
   EXPECT_STREQ(L"radio2", msg.getFieldAsString(0x10000016, text, 64));
   EXPECT_EQ(12u, msg.getFieldAsUInt32(0x10000017));
   EXPECT_EQ(-61, msg.getFieldAsInt32(0x10000018));
   EXPECT_FALSE(msg.isFieldExist(0x10000019));
}
