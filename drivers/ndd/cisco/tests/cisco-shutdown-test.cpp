// A forwarding database read that the process's shutdown ends while it
// walks the VLANs: the walk's SNMP_ERR_ABORTED drops the whole database, and
// the transport gets its own community or context back. Shutdown cannot be
// undone, so CTest runs this alone in a process of its own.
#include "cisco.h"
#include "driver-test-context.h"

#include <ovshutdown.h>
#include <test-object.h>

namespace
{
// Shutdown begins once the VLANs are known, before their tables are walked.
class ShutdownAfterVlans : public GenericCiscoDriver
{
 public:
   VlanList *getVlans(DeviceContext *context, NObject *node, DriverData *driverData) override
   {
      VlanList *vlans = GenericCiscoDriver::getVlans(context, node, driverData);
      InitiateProcessShutdown();
      return vlans;
   }
};

std::wstring VtpName(SNMP_Transport *transport, const wchar_t *oid)
{
   wchar_t text[64] = L"";
   SnmpGetEx(transport, oid, nullptr, 0, text, sizeof(text), SG_STRING_RESULT);
   return text;
}
// Shutdown also ends the generic walk that comes first, so each version
// has a process of its own.
void ExpectDroppedAndAccessRestored(SNMP_Transport *transport)
{
   ShutdownAfterVlans driver;
   auto node = TestObject::create(21);
   DriverTestContext context(transport);
   EXPECT_EQ(nullptr, driver.getForwardingDatabase(&context, node.get(), nullptr));
   EXPECT_EQ(L"users", VtpName(transport, L".1.3.6.1.4.1.9.9.46.1.3.1.1.4.1.20"));
}

TEST(CiscoForwardingDatabase, IsDroppedAfterShutdownV2c)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("cisco-vlans");
   ExpectDroppedAndAccessRestored(transport.get());
   EXPECT_STREQ("cisco-vlans", transport->getSecurityContext()->getCommunity());
}

TEST(CiscoForwardingDatabase, IsDroppedAfterShutdownV3)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDeviceV3("cisco-vlans");
   ExpectDroppedAndAccessRestored(transport.get());
   EXPECT_STREQ("cisco-vlans", transport->getSecurityContext()->getContextName());
}
} // namespace
