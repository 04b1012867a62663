// The "inventory" skill through its table on a node served by the test
// agent: its hardware components and software packages as the agent gave
// them to the node, a filter on name and description, the node's
// interfaces, and the answers for nodes without inventory or access.
#include "aikit-fixture.h"
#include "registration.h"
#include "test-agent.h"

#include <ovcore-classes-interface.h>
#include <ovcore-nodes-node-flags.h>

#include <csignal>

namespace
{
// Scans the table from the start and returns the handler of the first entry with this name. A miss
// is recorded as a non-fatal failure, so the search still has to return something callable.
AssistantFunctionHandler InventoryHandler(const char *name)
{
   for (const AssistantFunction &function : InventoryFunctions())
      if (function.name == name)
         return function.handler;
   ADD_FAILURE() << "no function " << name;
   // Ignores its arguments and answers with fixed text, so a test that goes on after the failed
   // lookup gets a mismatch it can report.
   return [](json_t *, uint32_t) { return std::string("(no function)"); };
}

// Keeps the array's order, so callers compare order as well as content. A null or non-array value
// has size 0 and gives an empty list; each element must hold a string "name", because a null
// pointer can't initialise a std::string.
std::vector<std::string> PackageNames(json_t *packages)
{
   std::vector<std::string> names;
   for (size_t i = 0; i < json_array_size(packages); i++)
      names.push_back(json_string_value(json_object_get(json_array_get(packages, i), "name")));
   return names;
}
} // namespace

class InventoryTest : public AIKitTest
{
 protected:
   void SetUp() override
   {
      AIKitTest::SetUp();
      // Writing to a socket whose peer has closed raises SIGPIPE, which by default would end the
      // whole test process.
      signal(SIGPIPE, SIG_IGN);
      agent.config().options["packages"] = "described";
      // A failure here leaves SetUp and skips the test body, but TearDown still runs, so stop() is
      // also reached after a failed start.
      ASSERT_TRUE(agent.start());
      user = NewUser();
      node = Insert(std::make_shared<Node>(L"inventory-host", InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      node->setAgentPort(agent.port());
      // Only this user is given access here; another user made by a test has no grant on the node.
      node->setUserAccess(user, OBJECT_ACCESS_READ);
   }
   void TearDown() override
   {
      agent.stop();
      AIKitTest::TearDown();
   }

   TestAgent agent;
   uint32_t user = 0;
   std::shared_ptr<Node> node;
   // These initialisers run when the fixture object is constructed, before SetUp, and again for
   // each test.
   AssistantFunctionHandler hardware = InventoryHandler("get-node-hardware-components");
   AssistantFunctionHandler interfaces = InventoryHandler("get-node-interfaces");
   AssistantFunctionHandler software = InventoryHandler("get-node-software-packages");
};

TEST_F(InventoryTest, HardwareAndSoftwareAreWhatTheAgentReported)
{
   // Must precede the two updates below: inventory never collected gives an error, not an empty
   // list.
   EXPECT_EQ(Call(hardware, R"({"object": "inventory-host"})", user), "Error: No hardware component information available for this node");
   EXPECT_EQ(Call(software, R"({"object": "inventory-host"})", user), "Error: No software package information available for this node");
   ASSERT_TRUE(node->updateHardwareComponents(nullptr, 0));
   ASSERT_TRUE(node->updateSoftwarePackages(nullptr, 0));

   JsonDocument components = CallJson(hardware, R"({"object": "inventory-host"})", user);
   ASSERT_TRUE(json_is_array(components.get()));
   // Without this, two empty arrays would pass the equality check below.
   ASSERT_GT(json_array_size(components.get()), 0u);
   json_t *expected = node->getHardwareComponentsAsJSON();
   EXPECT_TRUE(json_equal(components.get(), expected));
   json_decref(expected);

   // A filter that is a number, not a string, is expected to leave all three packages in the list.
   JsonDocument all = CallJson(software, R"({"object": "inventory-host", "filter": 7})", user);
   EXPECT_EQ(PackageNames(all.get()), (std::vector<std::string>{"curl", "libssl3", "vim"}));
   EXPECT_EQ(Text(json_array_get(all.get(), 2), "description"), "Vi IMproved, an enhanced vi editor");
   // "socket" is only in a description, and in another letter case.
   JsonDocument filtered = CallJson(software, R"({"object": "inventory-host", "filter": "SOCKETS"})", user);
   EXPECT_EQ(PackageNames(filtered.get()), (std::vector<std::string>{"libssl3"}));
   // Inventory exists but nothing matches, so the answer is an empty array and not the error seen
   // before the updates.
   EXPECT_EQ(Call(software, R"({"object": "inventory-host", "filter": "no-such-package"})", user), "[]");
}

TEST_F(InventoryTest, InterfacesAreTheNodesOwnInTheirFullForm)
{
   // Unlike hardware and software, a node without interfaces answers with an empty list.
   EXPECT_EQ(Call(interfaces, R"({"object": "inventory-host"})", user), "[]");
   auto first = Insert(std::make_shared<Interface>(L"eth0", node->getId(), 0));
   NetObj::linkObjects(node, first);
   auto second = Insert(std::make_shared<Interface>(L"eth1", node->getId(), 0));
   NetObj::linkObjects(node, second);
   JsonDocument list = CallJson(interfaces, R"({"object": "inventory-host"})", user);
   ASSERT_EQ(json_array_size(list.get()), 2u);
   EXPECT_EQ(Text(json_array_get(list.get(), 0), "name"), "eth0");
   EXPECT_EQ(Text(json_array_get(list.get(), 1), "name"), "eth1");
   json_t *full = first->toJson(2);
   EXPECT_TRUE(json_equal(json_array_get(list.get(), 0), full));
   json_decref(full);
}

TEST_F(InventoryTest, OnlyReadableNodesAnswer)
{
   uint32_t stranger = NewUser();
   auto container = Insert(std::make_shared<Container>(L"inventory-group"));
   // With read access granted, the refusal below comes from the object not being a node, not from
   // missing rights.
   container->setUserAccess(user, OBJECT_ACCESS_READ);
   std::string containerId = R"({"object": )" + std::to_string(container->getId()) + "}";
   for (const AssistantFunctionHandler *handler : {&hardware, &interfaces, &software})
   {
      EXPECT_EQ(Call(*handler, R"({"object": "inventory-host"})", stranger), "Error: Access denied");
      EXPECT_EQ(Call(*handler, containerId.c_str(), user), "Error: Node not found");
      // Leaving out "object" gets the same answer as naming an object of another class.
      EXPECT_EQ(Call(*handler, "{}", user), "Error: Node not found");
   }
}
