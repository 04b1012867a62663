// How the Cisco drivers rate and recognise devices: the ratings of object
// ids around Cisco's product prefix and the 2900XL model list, the stack MIB
// probes of the Catalyst driver and the VTP test of the generic driver,
// against recorded devices.
#include "cisco.h"
#include "driver-test-context.h"

#include <ovsnmp-oid.h>

namespace
{
TEST(CiscoDetection, RatesObjectIdsUnderCiscoProducts)
{
   CatalystDriver catalyst;
   Cat2900Driver cat2900;
   GenericCiscoDriver generic;
   struct Case
   {
      const wchar_t *oid;
      int catalyst, cat2900, generic;
   } cases[] = {
       {L".1.3.6.1.4.1.9.1", 250, 0, 127},         // the prefix itself: no ninth element for the model
       {L".1.3.6.1.4.1.9.1.217", 250, 200, 127},   // a 2900XL model
       {L".1.3.6.1.4.1.9.1.560", 250, 200, 127},   // the last model of the list
       {L".1.3.6.1.4.1.9.1.216", 250, 0, 127},     // next to a model, not one
       {L".1.3.6.1.4.1.9.1.217.3", 250, 200, 127}, // below a model
       {L".1.3.6.1.4.1.9", 0, 0, 0},               // shorter than the prefix
       {L".1.3.6.1.4.1.9.2.217", 0, 0, 0},         // beside the prefix
       {L".1.3.6.1.4.1.8.1.217", 0, 0, 0},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.catalyst, catalyst.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.cat2900, cat2900.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.generic, generic.isPotentialDevice(oid)) << c.oid;
   }
}

TEST(CiscoDetection, RecognisesDevicesByTheirTables)
{
   REQUIRE_SNMP_PEER();
   struct Case
   {
      const char *device;
      bool catalyst, generic;
   } cases[] = {
       {"cisco-catalyst-scalar", true, false}, // the stack MIB's scalar
       {"cisco-catalyst", true, false},        // only its port table, found by GET-NEXT
       {"cisco-bare", false, false},           // GET-NEXT ends at endOfMibView
       {"cisco-generic", false, true},         // GET-NEXT lands beyond the port table; a VTP table
   };
   const SNMP_ObjectId oid = SNMP_ObjectId::parse(L".1.3.6.1.4.1.9.1.1208");
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      EXPECT_EQ(c.catalyst, CatalystDriver().isDeviceSupported(&context, oid)) << c.device;
      EXPECT_EQ(c.generic, GenericCiscoDriver().isDeviceSupported(&context, oid)) << c.device;
      EXPECT_TRUE(Cat2900Driver().isDeviceSupported(&context, oid)) << c.device;
   }
}

TEST(CiscoDetection, WithoutSnmpNothingIsRecognised)
{
   DriverTestContext context;
   const SNMP_ObjectId oid = SNMP_ObjectId::parse(L".1.3.6.1.4.1.9.1.1208");
   EXPECT_FALSE(CatalystDriver().isDeviceSupported(&context, oid));
   EXPECT_FALSE(GenericCiscoDriver().isDeviceSupported(&context, oid));
}
} // namespace
