// A node's hardware inventory read from the test agent on 127.0.0.1: the
// first read is kept without events, a later one posts an event for every
// component that appeared or disappeared; the list is stored with the node
// and searched by serial number. SQLite and the PostgreSQL test server.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "test-agent.h"

#include <ovcore-events-builder.h>
#include <ovcore-events-codes.h>
#include <ovcore-objects.h>

#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

namespace
{
class NodeHardwareInventory : public testing::Test
{
 protected:
   // The agent starts before its port is read for the node. The last step drops events posted
   // while the node was set up, so a test sees only those its own reads cause.
   void SetUp() override
   {
      // A write to a connection whose other end has closed would otherwise end the whole test
      // process.
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ASSERT_TRUE(agent.start());
      node = Insert(std::make_shared<Node>(L"server", Address(L"127.0.0.1"), 0));
      node->setAgentPort(agent.port());
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      TakeEvents();
   }
   // Also called by hand between the cases of one test, so it must leave a state from which SetUp
   // can run again.
   void TearDown() override
   {
      agent.stop();
      node.reset();
      ResetObjectStore();
      TakeEvents();
   }

   // "code category model serial" of every event posted so far, in order.
   static std::vector<std::wstring> TakeEvents(std::map<std::wstring, std::wstring> *lastParameters = nullptr)
   {
      std::vector<std::wstring> events;
      // The drain ends at the first wait that brings no event, so each call also costs that last
      // wait. Events taken here are gone for later calls.
      while (Event *event = g_eventQueue.getOrBlock(100))
      {
         std::map<std::wstring, std::wstring> parameters;
         for (int i = 0; i < event->getParameters().size(); i++)
            parameters[event->getParameters().getName(i)] = event->getParameters().getValue(i);
         // A parameter the event lacks reads as an empty string and, through operator[], also gets
         // an empty entry in the map.
         events.push_back(std::to_wstring(event->getCode()) + L" " + parameters[L"category"] + L" " + parameters[L"model"] + L" " +
                          parameters[L"serialNumber"]);
         // Overwritten for each event, so the caller is left with the parameters of the last one;
         // with no events the map stays as it was.
         if (lastParameters != nullptr)
            *lastParameters = parameters;
         // The queue hands the event over, so it is freed here.
         delete event;
      }
      return events;
   }

   // "category/index serial" of the node's inventory, in its order.
   static std::vector<std::string> Inventory(const Node &n)
   {
      std::vector<std::string> components;
      json_t *list = n.getHardwareComponentsAsJSON();
      if (list == nullptr)
         return components;
      size_t i;
      json_t *c;
      // c is borrowed from the list and must not be released on its own; the json_decref below
      // frees the whole list.
      json_array_foreach(list, i, c)
      {
         components.push_back(std::to_string(json_integer_value(json_object_get(c, "category"))) + "/" +
                              std::to_string(json_integer_value(json_object_get(c, "index"))) + " " +
                              json_string_value(json_object_get(c, "serialNumber")));
      }
      json_decref(list);
      return components;
   }

   TestAgent agent;
   std::shared_ptr<Node> node;
};
} // namespace

TEST_F(NodeHardwareInventory, LaterReadsPostTheAddedAndRemovedComponents)
{
   // Sets the inventory that the later reads are compared with.
   ASSERT_TRUE(node->updateHardwareComponents(nullptr, 0));
   EXPECT_EQ(TakeEvents(), std::vector<std::wstring>()) << "the first read has nothing to compare with";
   const std::vector<std::string> first = {
       "1/0 BB-1", "2/4 CPU-1", "3/16 MEM-1", "3/17 MEM-2", "4/0 DISK-1", "4/1 DISK-2", "6/0 00:1B:21:00:00:01", "6/1 00:1B:21:00:00:02"};
   EXPECT_EQ(Inventory(*node), first);

   ASSERT_TRUE(node->updateHardwareComponents(nullptr, 0));
   EXPECT_EQ(TakeEvents(), std::vector<std::wstring>()) << "the same inventory again";

   agent.config().options["hardware"] = "replaced";
   std::map<std::wstring, std::wstring> last;
   ASSERT_TRUE(node->updateHardwareComponents(nullptr, 0));
   // Code 98 is a component that appeared, 99 one that disappeared. All additions come before the
   // removals, and components are matched by serial, so a new index alone posts nothing.
   EXPECT_EQ(TakeEvents(&last),
             (std::vector<std::wstring>{L"98 Processor Xeon E-2236 CPU-2", L"98 Storage SSD 980 DISK-3", L"99 Processor Xeon E-2236 CPU-1",
                                        L"99 Memory DIMM MEM-2", L"99 Storage SSD 970 DISK-1"}))
       << "the disk that moved and the renumbered adapters keep their serials and MAC addresses";
   // The last event is the removal of DISK-1, so its values come from the kept inventory, not from
   // the new read. Values the component lacks are posted as empty strings.
   EXPECT_EQ(last, (std::map<std::wstring, std::wstring>{{L"category", L"Storage"},
                                                         {L"type", L"SSD"},
                                                         {L"vendor", L"Samsung"},
                                                         {L"model", L"SSD 970"},
                                                         {L"location", L""},
                                                         {L"partNumber", L""},
                                                         {L"serialNumber", L"DISK-1"},
                                                         {L"capacity", L"512110190592"},
                                                         {L"description", L""}}));

   String vendor, model;
   EXPECT_TRUE(node->getComponentIdentification(L"DISK-3", &vendor, &model));
   EXPECT_STREQ(vendor.cstr(), L"Samsung");
   EXPECT_STREQ(model.cstr(), L"SSD 980");
   // The search covers the current list only, so the removed disk is no longer found.
   EXPECT_FALSE(node->getComponentIdentification(L"DISK-1", &vendor, &model));
}

// One read refused with the code, then the next poll, against the kept
// inventory; "replaced" changes the processor, a memory module and the disks.
TEST_F(NodeHardwareInventory, ACategoryWhoseReadFailedKeepsItsComponents)
{
   // refused is the agent option naming the table or metric to fail, code the error it answers. An
   // empty events list also means that the inventory must stay as it was.
   struct Case
   {
      const char *refused;
      uint32_t code;
      bool replaced;
      std::vector<std::wstring> events;
   };
   // In the fifth case everything is replaced but the storage read fails: the processor and memory
   // events are posted, while those for DISK-3 and DISK-1 are held back.
   const Case cases[] = {
       {"table:Hardware.StorageDevices", ERR_REQUEST_TIMEOUT, false, {}},
       {"table:Hardware.Processors", ERR_INTERNAL_ERROR, false, {}},
       {"table:Hardware.MemoryDevices", ERR_NOT_CONNECTED, false, {}},
       {"metric:Hardware.Baseboard.SerialNumber", ERR_REQUEST_TIMEOUT, false, {}},
       {"table:Hardware.StorageDevices",
        ERR_REQUEST_TIMEOUT,
        true,
        {L"98 Processor Xeon E-2236 CPU-2", L"99 Processor Xeon E-2236 CPU-1", L"99 Memory DIMM MEM-2"}},
       // A table the agent does not have is an answer: nothing of its kind.
       {"table:Hardware.NetworkAdapters",
        ERR_UNKNOWN_METRIC,
        false,
        {L"99 NetworkAdapter I350 00:1B:21:00:00:01", L"99 NetworkAdapter I350 00:1B:21:00:00:02"}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(std::string(c.refused) + " " + std::to_string(c.code));
      // Gives every case a new node, whose first read again has nothing to compare with. The
      // framework's own TearDown then ends the last case.
      TearDown();
      SetUp();
      ASSERT_TRUE(node->updateHardwareComponents(nullptr, 0));
      std::vector<std::string> kept = Inventory(*node);
      agent.config().options[c.refused] = std::to_string(c.code);
      if (c.replaced)
         agent.config().options["hardware"] = "replaced";
      // One refused category does not fail the whole read, unlike an agent that answers nothing at
      // all.
      ASSERT_TRUE(node->updateHardwareComponents(nullptr, 0));
      EXPECT_EQ(TakeEvents(), c.events);
      if (c.events.empty())
         EXPECT_EQ(Inventory(*node), kept);
      agent.config().options.erase(c.refused);
      ASSERT_TRUE(node->updateHardwareComponents(nullptr, 0));
      // Had the failed read dropped the components, this read would post them as added.
      if (c.events.empty())
         EXPECT_EQ(TakeEvents(), std::vector<std::wstring>()) << "the next good read finds what was kept";
      // Where events were expected, the good read may post more, such as the disks held back
      // before; they are dropped unchecked.
      TakeEvents();
   }
}

TEST_F(NodeHardwareInventory, AnAgentThatAnswersNothingLeavesTheKeptList)
{
   ASSERT_TRUE(node->updateHardwareComponents(nullptr, 0));
   size_t kept = Inventory(*node).size();
   // The node keeps its port and capability, so the next read tries an agent that is gone.
   agent.stop();
   EXPECT_FALSE(node->updateHardwareComponents(nullptr, 0));
   EXPECT_EQ(Inventory(*node).size(), kept);
   EXPECT_EQ(TakeEvents(), std::vector<std::wstring>());

   // This node never gets the agent capability, so its read fails with no list kept from before.
   auto withoutAgent = Insert(std::make_shared<Node>(L"no agent", Address(L"127.0.0.2"), 0));
   EXPECT_FALSE(withoutAgent->updateHardwareComponents(nullptr, 0));
   EXPECT_TRUE(Inventory(*withoutAgent).empty());
}

TEST_F(NodeHardwareInventory, TheInventoryIsStoredAndLoadedWithTheNode)
{
   ASSERT_TRUE(node->updateHardwareComponents(nullptr, 0));
   std::vector<std::string> read = Inventory(*node);
   ASSERT_TRUE(SaveInTransaction(*node));
   // One row is stored per component.
   EXPECT_EQ(CountRows(L"hardware_inventory", L"node_id", node->getId()), static_cast<int>(read.size()));

   // A second object, so the comparison is with what the database holds and not with the list in
   // memory.
   auto loaded = std::make_shared<Node>();
   {
      PooledConnection hdb;
      StatementCache cache;
      ASSERT_TRUE(loaded->loadFromDatabase(hdb, node->getId(), cache.slots));
   }
   EXPECT_EQ(Inventory(*loaded), read);
   // Null outputs are allowed when only the presence of the serial matters.
   EXPECT_TRUE(loaded->getComponentIdentification(L"BB-1", nullptr, nullptr));

   // Deleting the node must take its inventory rows along.
   ASSERT_TRUE(DeleteInTransaction(*node));
   EXPECT_EQ(CountRows(L"hardware_inventory", L"node_id", node->getId()), 0);
}
