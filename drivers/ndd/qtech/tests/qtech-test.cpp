// The QTECH drivers: ratings, OLT units as interfaces with names, texts
// and states from the unit table, switch ports placed by name, and the
// switch's hardware identity.
#include "qtech.h"
#include "driver-test-context.h"

#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
TEST(Qtech, RatesObjectIds)
{
   QtechOLTDriver olt;
   QtechSWDriver sw;
   struct Case
   {
      const wchar_t *oid;
      int olt, sw;
   } cases[] = {
       {L".1.3.6.1.4.1.27514.1.10.4.1", 254, 0},
       {L".1.3.6.1.4.1.27514.1.10.4.1.1", 0, 0}, // the OLT's id only as it is
       {L".1.3.6.1.4.1.27514.1.1.2.7", 0, 127},
       {L".1.3.6.1.4.1.27514.1.1.1", 0, 127},
       {L".1.3.6.1.4.1.27514.1.1.10.3", 0, 127},
       {L".1.3.6.1.4.1.30019.1.1.10.1", 0, 127},
       {L".1.3.6.1.4.1.27514.1.1", 0, 0},
       {L".1.3.6.1.4.1.27514.1.1.3", 0, 0},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.olt, olt.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.sw, sw.isPotentialDevice(oid)) << c.oid;
   }
}

TEST(Qtech, OltUnitsBecomeInterfaces)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("qtech-olt");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(61);
   QtechOLTDriver driver;
   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   std::map<uint32_t, std::tuple<std::wstring, std::wstring, std::wstring, uint32_t, uint32_t, uint32_t, bool>> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      seen[f->index] = {f->name, f->description, f->alias, f->type, f->location.module, f->location.port, f->isPhysicalPort};
   }
   typedef std::tuple<std::wstring, std::wstring, std::wstring, uint32_t, uint32_t, uint32_t, bool> Row;
   EXPECT_EQ((std::map<uint32_t, Row>{{1, Row{L"ge0/1", L"ge0/1", L"", 6, 0, 0, false}},
                                      {1003, Row{L"onu1/3", L"ONU of the office", L"office", 250, 1, 3, true}},
                                      {2005, Row{L"onu2/5", L"", L"", 250, 2, 5, true}},
                                      {3007, Row{L"", L"", L"", 1, 3, 7, true}}}),
             seen);

   struct Case
   {
      uint32_t ifIndex;
      InterfaceAdminState admin;
      InterfaceOperState oper;
   } states[] = {
       {1, IF_ADMIN_STATE_UP, IF_OPER_STATE_DOWN}, // the OLT's own interface: the standard tables
       {1003, IF_ADMIN_STATE_UP, IF_OPER_STATE_DOWN},
       {2005, IF_ADMIN_STATE_UP, IF_OPER_STATE_UP},
       {3007, IF_ADMIN_STATE_UP, IF_OPER_STATE_UNKNOWN},
       {4009, IF_ADMIN_STATE_UP, IF_OPER_STATE_DOWN}, // no row reads as 0
   };
   for (const Case &c : states)
   {
      InterfaceAdminState admin = IF_ADMIN_STATE_UNKNOWN;
      InterfaceOperState oper = IF_OPER_STATE_TESTING;
      uint64_t speed = 0;
      driver.getInterfaceState(&context, node.get(), nullptr, c.ifIndex, L"", 250, 0, nullptr, &admin, &oper, &speed);
      EXPECT_EQ(c.admin, admin) << c.ifIndex;
      EXPECT_EQ(c.oper, oper) << c.ifIndex;
   }
}

TEST(Qtech, SwitchPortsAndHardware)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("qtech-sw");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(62);
   QtechSWDriver driver;
   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, node.get(), nullptr, false));
   ASSERT_NE(nullptr, interfaces);
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      seen[f->name] = {f->isPhysicalPort, f->location.chassis, f->location.module, f->location.port};
   }
   EXPECT_EQ((std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>>{{L"Mg0", {true, 1, 0, 0}},
                                                                                    {L"Gi1/5", {true, 1, 1, 5}},
                                                                                    {L"TF2/0/3", {true, 2, 0, 3}},
                                                                                    {L"Mg3/0", {true, 3, 0, 0}},
                                                                                    {L"MG4/0", {true, 4, 0, 0}},
                                                                                    {L"Vlan1", {false, 0, 0, 0}}}),
             seen);

   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(driver.getHardwareInformation(&context, node.get(), nullptr, &hw));
   EXPECT_STREQ(L"Qtech", hw.vendor);
   EXPECT_STREQ(L"QSW-4610-28T-AC", hw.productCode);
   EXPECT_STREQ(L"QSW-4610-28T-AC", hw.productName);
   EXPECT_STREQ(L"7.0.3.5", hw.productVersion);
   EXPECT_STREQ(L"G1PD1234", hw.serialNumber);

   auto oneWord = RecordedDevice("qtech-sw-oneword");
   DriverTestContext oneWordContext(oneWord.get());
   DeviceHardwareInfo named = {};
   EXPECT_TRUE(driver.getHardwareInformation(&oneWordContext, node.get(), nullptr, &named));
   EXPECT_STREQ(L"QTECH Switch", named.productName);
}
} // namespace
