// The new-node procedure: the record read from a creation request, the
// refusal of an address the zone already knows, and where the new node is
// linked, with zoning on and off.
#include "lookup-tree.h"

#include <ovcore-nodes-newnode.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>

#include <ovrcc.h>

#include <gtest/gtest.h>

namespace
{
struct JsonDocument
{
   explicit JsonDocument(const char *text) : value(json_loads(text, 0, nullptr)) {}
   ~JsonDocument() { json_decref(value); }
   json_t *value;
};

class NewNodeTest : public ZonedStoreTest
{
 protected:
   void SetUp() override
   {
      ZonedStoreTest::SetUp();
      Insert(std::make_shared<Zone>(7, L"branch"));
      subnet = Insert(std::make_shared<Subnet>(L"office", Address(L"10.5.0.0", 16), 0));
      existing = Insert(std::make_shared<Node>(L"existing", Address(L"10.5.9.9"), 0));
   }

   std::shared_ptr<Node> create(const char *request, const InetAddress &address, uint32_t *rcc,
                                const std::shared_ptr<Cluster> &cluster = nullptr)
   {
      JsonDocument json(request);
      NewNodeData data(json.value, address);
      data.cluster = cluster;
      return PollNewNode(&data, rcc);
   }

   std::shared_ptr<Subnet> subnet;
   std::shared_ptr<Node> existing;
};
} // namespace

TEST_P(NewNodeTest, MakesTheNodeBelowTheSubnetOfItsAddressOrRefusesAKnownAddress)
{
   struct Case
   {
      const char *request;
      const wchar_t *address;
      int maskBits;
      uint32_t rcc;
      const wchar_t *name;
      bool belowSubnet;
   } cases[] = {
       {R"({"name":"edge"})", L"10.5.1.1", 16, RCC_SUCCESS, L"edge", true},
       {R"({"name":42})", L"192.168.7.1", 0, RCC_SUCCESS, L"192.168.7.1", false},
       {R"({})", L"127.0.0.1", 0, RCC_SUCCESS, L"127.0.0.1", false},
       {R"({"name":"twin"})", L"10.5.9.9", 0, RCC_ADDRESS_IN_USE, nullptr, false},
       {R"({"name":"network"})", L"10.5.0.0", 0, RCC_ADDRESS_IN_USE, nullptr, false},
   };
   for (const Case &c : cases)
   {
      uint32_t rcc = 0xFFFFFFFF;
      std::shared_ptr<Node> node = create(c.request, Address(c.address, c.maskBits), &rcc);
      EXPECT_EQ(rcc, c.rcc) << c.address;
      if (c.rcc != RCC_SUCCESS)
      {
         EXPECT_EQ(node, nullptr) << c.address;
         continue;
      }
      ASSERT_NE(node, nullptr) << c.address;
      EXPECT_STREQ(node->getName(), c.name);
      EXPECT_EQ(node->getPrimaryIpAddress().getMaskBits(), 0) << c.address;
      EXPECT_EQ(FindObjectById(node->getId(), OBJECT_NODE), node) << c.address;
      EXPECT_EQ(subnet->isDirectChild(node->getId()), c.belowSubnet) << c.address;
      EXPECT_EQ(node->getParentsCount(-1), c.belowSubnet ? 1 : 0) << c.address;
   }
   EXPECT_EQ(FindNodeByIP(0, Address(L"10.5.9.9")), existing);
   EXPECT_NE(FindNodeByIP(0, Address(L"10.5.1.1")), nullptr);
}

TEST_P(NewNodeTest, AnAddressIsKnownOnlyInItsOwnZoneWhenZoningIsOn)
{
   uint32_t rcc = 0xFFFFFFFF;
   std::shared_ptr<Node> node = create(R"({"zoneUIN":7})", Address(L"10.5.9.9"), &rcc);
   if (GetParam())
   {
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(rcc, RCC_SUCCESS);
      EXPECT_EQ(node->getZoneUIN(), 7);
      EXPECT_EQ(node->getParentsCount(-1), 0);
      EXPECT_EQ(FindNodeByIP(7, Address(L"10.5.9.9")), node);
   }
   else
   {
      EXPECT_EQ(node, nullptr);
      EXPECT_EQ(rcc, RCC_ADDRESS_IN_USE);
   }
   EXPECT_EQ(FindNodeByIP(0, Address(L"10.5.9.9")), existing);
}

TEST_P(NewNodeTest, ANodeForAClusterJoinsItAndItsSubnet)
{
   auto cluster = Insert(std::make_shared<Cluster>(L"db", 0));
   std::shared_ptr<Node> node = create(R"({"name":"db-1"})", Address(L"10.5.3.1"), nullptr, cluster);
   ASSERT_NE(node, nullptr);
   EXPECT_TRUE(cluster->isDirectChild(node->getId()));
   EXPECT_TRUE(subnet->isDirectChild(node->getId()));
   EXPECT_EQ(node->getParentsCount(-1), 2);
}

TEST_P(NewNodeTest, TheDuplicateCheckCanBeSkipped)
{
   uint32_t rcc = 0xFFFFFFFF;
   std::shared_ptr<Node> node = create(R"({"creationFlags":"0x100"})", Address(L"10.5.0.0"), &rcc);
   ASSERT_NE(node, nullptr);
   EXPECT_EQ(rcc, RCC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Zoning, NewNodeTest, testing::Bool(), ZoningName);
