// The helpers the driver libraries share: a walk from a numeric root
// against the test snmpd, the hardware description read with one GET (short
// answers, long texts, wrong types, a failed request, every conversion) and
// port bitmaps decoded into VLAN members, port ranges cut at their cap.
#include "driver-test-context.h"
#include "table-device.h"

#include <ndd-hardware-query.h>
#include <ndd-port-bitmap.h>
#include <ndd-port-range.h>
#include <ndd-snmp-walk.h>

#include <string>
#include <vector>

namespace
{
std::string Narrow(const wchar_t *text)
{
   std::string narrow;
   for (const wchar_t *p = text; *p != 0; p++)
      narrow += static_cast<char>(*p);
   return narrow;
}

TEST(NddCommonWalk, WalksFromNumericRootAsNetSnmpDoes)
{
   REQUIRE_SNMP_PEER();
   auto transport = SnmpPeer::get().community(SNMP_VERSION_2C);
   std::vector<std::string> names;
   EXPECT_EQ(SNMP_ERR_SUCCESS, SnmpWalk(transport.get(), {1, 3, 6, 1, 2, 1, 1},
                                        [&names](SNMP_Variable *v)
                                        {
                                           names.push_back(Narrow(v->getName().toString().cstr()));
                                           return SNMP_ERR_SUCCESS;
                                        }));
   EXPECT_EQ(ReferenceWalkNames(L".1.3.6.1.2.1.1"), names);

   int seen = 0;
   EXPECT_EQ(SNMP_ERR_ABORTED, SnmpWalk(transport.get(), {1, 3, 6, 1, 2, 1, 1},
                                        [&seen](SNMP_Variable *) { return (++seen == 2) ? SNMP_ERR_ABORTED : SNMP_ERR_SUCCESS; }));
   EXPECT_EQ(2, seen);
}

const HardwareQuery BDCOM_LIKE = {L"BDCOM",
                                  {{SNMP_ObjectId::parse(L".1.3.6.1.4.1.3320.9.225.1.7.0"), HardwareField::PRODUCT_CODE, 32},
                                   {SNMP_ObjectId::parse(L".1.3.6.1.2.1.1.1.0"), HardwareField::PRODUCT_NAME, 128},
                                   {SNMP_ObjectId::parse(L".1.3.6.1.4.1.3320.9.225.1.8.0"), HardwareField::PRODUCT_VERSION, 16},
                                   {SNMP_ObjectId::parse(L".1.3.6.1.4.1.3320.9.225.1.2.0"), HardwareField::SERIAL_NUMBER, 32}}};

void AddBdcomRows(TableDevice &device, const std::string &name, const std::string &serial)
{
   device.add({".1.3.6.1.4.1.3320.9.225.1.7.0 s S2900", ".1.3.6.1.4.1.3320.9.225.1.8.0 s 10.1.0F"});
   device.add(".1.3.6.1.2.1.1.1.0 s " + name);
   device.add(".1.3.6.1.4.1.3320.9.225.1.2.0 s " + serial);
}

TEST(NddCommonHardware, FillsWhatTheAnswerHolds)
{
   const std::string longName(200, 'n'), longSerial(40, '7');
   struct Case
   {
      const char *what;
      size_t answered;
      bool serialIsInteger;
      const char *code, *name, *version, *serial;
   } cases[] = {
       {"all four", SIZE_MAX, false, "S2900", "switch", "10.1.0F", "SN-1"},
       {"two answers fill the first two fields", 2, false, "S2900", "switch", "", ""},
       {"an integer leaves its field alone", SIZE_MAX, true, "S2900", "switch", "10.1.0F", ""},
   };
   for (const Case &c : cases)
   {
      TableDevice device;
      AddBdcomRows(device, "switch", "SN-1");
      if (c.serialIsInteger)
         device.add(".1.3.6.1.4.1.3320.9.225.1.2.0 i 12");
      device.answerAtMost(c.answered);
      DeviceHardwareInfo hw = {};
      EXPECT_TRUE(ReadScalarHardwareInfo(&device, BDCOM_LIKE, &hw)) << c.what;
      EXPECT_STREQ(L"BDCOM", hw.vendor) << c.what;
      EXPECT_EQ(c.code, Narrow(hw.productCode)) << c.what;
      EXPECT_EQ(c.name, Narrow(hw.productName)) << c.what;
      EXPECT_EQ(c.version, Narrow(hw.productVersion)) << c.what;
      EXPECT_EQ(c.serial, Narrow(hw.serialNumber)) << c.what;
      EXPECT_EQ(1, device.requests()) << c.what;
   }

   TableDevice device;
   AddBdcomRows(device, longName, longSerial);
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(ReadScalarHardwareInfo(&device, BDCOM_LIKE, &hw));
   EXPECT_EQ(longName.substr(0, 127), Narrow(hw.productName));
   EXPECT_EQ(longSerial.substr(0, 31), Narrow(hw.serialNumber));
}

TEST(NddCommonHardware, FailedRequestGivesTheQueryResultWithVendorOnly)
{
   for (bool failureResult : {true, false})
   {
      TableDevice device;
      AddBdcomRows(device, "switch", "SN-1");
      device.failRequests();
      HardwareQuery query = BDCOM_LIKE;
      query.failureResult = failureResult;
      DeviceHardwareInfo hw = {};
      EXPECT_EQ(failureResult, ReadScalarHardwareInfo(&device, query, &hw));
      EXPECT_STREQ(L"BDCOM", hw.vendor);
      EXPECT_STREQ(L"", hw.productName);
   }
}

TEST(NddCommonHardware, ConvertsTexts)
{
   struct Case
   {
      HardwareTextConversion conversion;
      const wchar_t *text, *defaultText, *expected;
   } cases[] = {
       {HardwareTextConversion::PLAIN, L" a b ", nullptr, L" a b "},
       {HardwareTextConversion::TRIMMED, L"  v1.2 \t", nullptr, L"v1.2"},
       {HardwareTextConversion::CUT_AT_SPACE, L"1.4.2 build 7", nullptr, L"1.4.2"},
       {HardwareTextConversion::PLANET_PREFIX, L"PLANET,IGS-4215,Industrial switch", nullptr, L"IGS-4215"},
       {HardwareTextConversion::PLANET_PREFIX, L"  GS-5220 managed  ", nullptr, L"GS-5220 managed"},
       {HardwareTextConversion::PLANET_PREFIX, L"planet,x,y", nullptr, L"planet,x,y"},
       {HardwareTextConversion::SECOND_WORD, L"QTECH QSW-2800 software", L"QTECH Switch", L"QSW-2800"},
       {HardwareTextConversion::SECOND_WORD, L"QTECH", L"QTECH Switch", L"QTECH Switch"},
       {HardwareTextConversion::SECOND_WORD_OF_FIRST_PART, L"Origo OS-2 Switch, firmware 1, build 2", nullptr, L"OS-2"},
       {HardwareTextConversion::SECOND_WORD_OF_FIRST_PART, L"Origo, firmware 1", nullptr, L"Origo"},
   };
   for (const Case &c : cases)
      EXPECT_STREQ(c.expected, ConvertHardwareText(String(c.text), c.conversion, c.defaultText).cstr()) << c.text;
}

TEST(NddCommonHardware, ReadsMacFlatOnlyFromOctetStrings)
{
   HardwareQuery query = {
       L"EtherWan",
       {{SNMP_ObjectId::parse(L"1.3.6.1.4.1.2736.1.1.1.9.0"), HardwareField::SERIAL_NUMBER, 128, HardwareTextConversion::MAC_FLAT}}};
   TableDevice device;
   device.add(".1.3.6.1.4.1.2736.1.1.1.9.0 x 00 e0 b3 0a 1b 2c");
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(ReadScalarHardwareInfo(&device, query, &hw));
   EXPECT_STREQ(L"00E0B30A1B2C", hw.serialNumber);

   TableDevice numeric;
   numeric.add(".1.3.6.1.4.1.2736.1.1.1.9.0 i 5");
   DeviceHardwareInfo untouched = {};
   EXPECT_TRUE(ReadScalarHardwareInfo(&numeric, query, &untouched));
   EXPECT_STREQ(L"", untouched.serialNumber);
}

TEST(NddCommonBitmap, DecodesPortsMostSignificantBitFirst)
{
   const uint8_t bitmap[] = {0x80, 0x01};
   VlanInfo byNumber(10, VLAN_PRM_BPORT);
   DecodePortBitmap(bitmap, sizeof(bitmap), &byNumber, BitmapPortForm::NUMBER, false);
   ASSERT_EQ(2, byNumber.getNumPorts());
   EXPECT_EQ(1u, byNumber.getPort(0)->portId);
   EXPECT_EQ(16u, byNumber.getPort(1)->portId);

   // Added again with another flag: still one entry per port, the new flag.
   const uint8_t again[] = {0x80};
   DecodePortBitmap(again, sizeof(again), &byNumber, BitmapPortForm::NUMBER, true);
   ASSERT_EQ(2, byNumber.getNumPorts());
   EXPECT_TRUE(byNumber.getPort(0)->flag);
   EXPECT_FALSE(byNumber.getPort(1)->flag);

   VlanInfo byLocation(10, VLAN_PRM_PHYLOC);
   DecodePortBitmap(bitmap, sizeof(bitmap), &byLocation, BitmapPortForm::LOCATION, true);
   ASSERT_EQ(2, byLocation.getNumPorts());
   EXPECT_EQ(16u, byLocation.getPort(1)->location.port);
   EXPECT_EQ(0u, byLocation.getPort(1)->location.chassis);

   VlanInfo empty(10, VLAN_PRM_BPORT);
   DecodePortBitmap(bitmap, 0, &empty, BitmapPortForm::NUMBER, false);
   EXPECT_EQ(0, empty.getNumPorts());
}
TEST(NddCommonPortRange, AddsBothEndsAndCutsHugeRanges)
{
   struct Case
   {
      uint32_t first, last;
      size_t count;
      uint32_t lastAdded;
   } cases[] = {
       {1, 4, 4, 4},
       {7, 7, 1, 7},
       {9, 3, 0, 0},
       {1, 4096, 4096, 4096},
       {1, 4097, 4096, 4096},
       {1, 4000000000u, 4096, 4096},
       {UINT32_MAX - 1, UINT32_MAX, 2, UINT32_MAX},
   };
   for (const Case &c : cases)
   {
      std::vector<uint32_t> ports;
      ForEachPortInRange(c.first, c.last, L"ndd.test", [&ports](uint32_t port) { ports.push_back(port); });
      EXPECT_EQ(c.count, ports.size()) << c.first << "-" << c.last;
      if (!ports.empty())
      {
         EXPECT_EQ(c.first, ports.front()) << c.first << "-" << c.last;
         EXPECT_EQ(c.lastAdded, ports.back()) << c.first << "-" << c.last;
      }
   }
}
} // namespace
