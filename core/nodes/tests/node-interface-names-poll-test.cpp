// The interface names poll of a node on the test snmpd, whose loopback
// interface (ifIndex 1, "lo") gets an ifAlias written with snmpset through
// the write community, and is given back its empty alias afterwards.
#include "topology-fixture.h"

#include <cstdlib>
#include <string>

namespace
{
class InterfaceNamesPollTest : public TopologyTest
{
 protected:
   void SetUp() override
   {
      TopologyTest::SetUp();
      if (HasFatalFailure())
         return;
      node = snmpNode(L"host", NC_IS_SNMP | NC_HAS_IFXTABLE, &driver);
      loopback = addInterface(node, 1, 1);
      loopback->setName(L"lo");
      loopback->setIfName(L"lo");
      loopback->setDescription(L"lo");
   }
   void TearDown() override
   {
      setDeviceAlias("");
      ConfigCache().store(L"Objects.Interfaces.UseAliases", L"0");
      TopologyTest::TearDown();
   }

   static void setDeviceAlias(const char *alias)
   {
      std::string command = "snmpset -v2c -c private -r 2 -t 2 127.0.0.1:" + std::to_string(SnmpPeer::get().agentPort()) +
                            " .1.3.6.1.2.1.31.1.1.1.18.1 s '" + alias + "' >/dev/null";
      ASSERT_EQ(0, system(command.c_str())) << command;
   }

   void poll()
   {
      log.messages.clear();
      node->updateInterfaceNames(&log, 1);
   }

   NetworkDeviceDriver driver;
   std::shared_ptr<TopologyNode> node;
   std::shared_ptr<Interface> loopback;
};
} // namespace

TEST_F(InterfaceNamesPollTest, ObjectNameAndAliasFollowTheDeviceAlias)
{
   struct Case
   {
      const wchar_t *useAliases;
      const char *deviceAlias;
      const wchar_t *objectName;
   } cases[] = {{L"2", "uplink", L"uplink (lo)"}, {L"3", "uplink", L"lo (uplink)"}, {L"2", "", L"lo"}, {L"3", "", L"lo"}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(std::string("UseAliases ") + (c.useAliases[0] == L'2' ? "2" : "3") + ", alias '" + c.deviceAlias + "'");
      ConfigCache().store(L"Objects.Interfaces.UseAliases", c.useAliases);
      ASSERT_NO_FATAL_FAILURE(setDeviceAlias(c.deviceAlias));
      poll();
      EXPECT_STREQ(c.objectName, loopback->getName());
      std::wstring alias(c.deviceAlias, c.deviceAlias + strlen(c.deviceAlias));
      EXPECT_EQ(alias, std::wstring(loopback->getIfAlias().cstr()));
      EXPECT_EQ(alias, std::wstring(loopback->getAlias().cstr())) << "the object alias had followed the device";
   }
}

TEST_F(InterfaceNamesPollTest, AnAliasOfTheUsersOwnStaysWhenTheDeviceAliasChanges)
{
   loopback->setAlias(L"core uplink");
   ASSERT_NO_FATAL_FAILURE(setDeviceAlias("uplink"));
   poll();
   EXPECT_STREQ(L"core uplink", loopback->getAlias().cstr());
   EXPECT_STREQ(L"uplink", loopback->getIfAlias().cstr());
   EXPECT_EQ(0, log.count(L"   Alias of interface 1 changed"));
   EXPECT_EQ(1, log.count(L"\x7Fw   SNMP alias of interface 1 changed to uplink\r\n"));

   poll();
   EXPECT_EQ((std::vector<std::wstring>{L"Starting interface names poll of node host\r\n", L"   Checking interface 1 (lo)\r\n",
                                        L"Finished interface names poll of node host\r\n"}),
             log.messages)
       << "nothing changed";
}

TEST_F(InterfaceNamesPollTest, AnUnmanagedNodeIsNotPolled)
{
   node->setMgmtStatus(false);
   poll();
   EXPECT_EQ(std::vector<std::wstring>{L"\x7FwNode host is unmanaged, interface names poll aborted\r\n"}, log.messages);
}
