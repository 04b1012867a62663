// The hardware component tree read from the test snmpd's switch: inventory in position order,
// texts the agent lacks left empty, ports with their interface index, and a silent device.
#include "snmp-peer.h"

#include <ovsnmp.h>
#include <ovsrv-component.h>

#include <gtest/gtest.h>

#include <string>

// The fixture switch: chassis 1 holding slot 1 (ports 5, 6, 9 and CPU 7),
// power supply 3, fan 4 and sensor 8.
TEST(BuildComponentTree, ReadsTheSwitchInventoryOrderedByPosition)
{
   REQUIRE_SNMP_PEER();
   auto transport = SnmpPeer::get().community(SNMP_VERSION_2C);
   std::shared_ptr<ComponentTree> tree = BuildComponentTree(transport.get(), L"fixture-switch");
   ASSERT_NE(nullptr, tree);

   const Component *chassis = tree->root;
   EXPECT_EQ(1u, chassis->index);
   EXPECT_STREQ(L"Chassis", chassis->name);
   EXPECT_STREQ(L"FX-1000", chassis->model);
   EXPECT_EQ(-1, chassis->position);
   ASSERT_EQ(4, chassis->children.size());
   const uint32_t topLevel[] = {2, 3, 4, 8};
   for (int i = 0; i < 4; i++)
      EXPECT_EQ(topLevel[i], chassis->children.get(i)->index);

   const Component *fan = chassis->children.get(2);
   EXPECT_EQ(7u, fan->componentClass);
   EXPECT_STREQ(L"", fan->serial) << "a text the agent lacks is empty";
   EXPECT_STREQ(L"", fan->firmware);

   const Component *slot = chassis->children.get(0);
   EXPECT_EQ(63u, wcslen(slot->serial));
   EXPECT_EQ(std::wstring(L"LC-0002-ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789-abcdefghijklmnopq"), slot->serial);
   ASSERT_EQ(4, slot->children.size());
   struct
   {
      uint32_t index;
      uint32_t ifIndex;
   } ports[] = {{5, 1001}, {6, 1002}, {7, 0}, {9, 0}};
   for (int i = 0; i < 4; i++)
   {
      EXPECT_EQ(ports[i].index, slot->children.get(i)->index);
      EXPECT_EQ(ports[i].ifIndex, slot->children.get(i)->ifIndex) << "component " << ports[i].index;
   }
   EXPECT_TRUE(InterfacePhysicalLocationFromEntityMib(slot->children.get(1)).equals({0, 1, 0, 2}));

   std::shared_ptr<ComponentTree> again = BuildComponentTree(transport.get(), L"fixture-switch");
   ASSERT_NE(nullptr, again);
   EXPECT_TRUE(tree->equals(again.get()));
}

TEST(BuildComponentTree, DeviceThatDoesNotAnswerGivesNoTree)
{
   REQUIRE_SNMP_PEER();
   uint32_t savedTimeout = SnmpGetDefaultTimeout();
   int savedRetries = SnmpGetDefaultRetryCount();
   SnmpSetDefaultTimeout(300);
   SnmpSetDefaultRetryCount(1);
   auto silent = SnmpPeer::get().community(SNMP_VERSION_2C, "no-such-community");
   EXPECT_EQ(nullptr, BuildComponentTree(silent.get(), L"silent"));
   SnmpSetDefaultTimeout(savedTimeout);
   SnmpSetDefaultRetryCount(savedRetries);
}
