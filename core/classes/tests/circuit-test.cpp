// Circuits binding interfaces by filter over a small tree (the fixture's
// nodes, each with "eth0" and "wan0"): the binding poll as one table, its
// events, the interfaces scripts see, what a circuit keeps of the data
// collection containers' behaviour and what it does not, and its three
// forms (message, JSON, the rows saved by the syncer and loaded by a
// restart of the object store) on SQLite and PostgreSQL.
#include "automatic-rules-fixture.h"
#include "persist-test-object.h"
#include "posted-event-parameters.h"
#include "store-restart.h"

#include <ovcore-classes-circuit.h>
#include <ovcore-events-codes.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-script-objects-netobj.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsl-array.h>
#include <ovsl-vm.h>

#include <jansson.h>

#include <memory>
#include <string>

namespace
{
const uint32_t BIND_ONLY = 1;
const wchar_t WAN_FILTER[] = L"return $object.link == \"wan\";";

class CircuitTest : public AutomaticRulesTest
{
 protected:
   void SetUp() override
   {
      AutomaticRulesTest::SetUp();
      db = Insert(std::make_shared<Node>(L"db1", Address(L"10.8.0.3"), 0));
      for (const std::shared_ptr<Node> &node : {web, db})
      {
         for (const wchar_t *name : {L"eth0", L"wan0"})
         {
            bool isWan = (wcscmp(name, L"wan0") == 0);
            auto iface = Insert(std::make_shared<Interface>(name, node->getId(), 0));
            EXPECT_TRUE(NetObj::linkObjects(node, iface));
            iface->setCustomAttribute(L"link", SharedString(isWan ? L"wan" : L"lan"), 0, StateChange::SET);
            (isWan ? wans : lans).push_back(iface);
         }
      }
   }

   void poll(const std::shared_ptr<Circuit> &circuit)
   {
      session.messages.clear();
      std::unique_ptr<PollerInfo> poller(RegisterPoller(PollType::AUTOBIND, circuit));
      circuit->autobindPoll(poller.get(), &session, 1);
   }

   std::vector<PostedEvent> eventsSince(size_t earlier, uint32_t code)
   {
      std::vector<PostedEvent> all = events.events();
      std::vector<PostedEvent> selected;
      for (size_t i = earlier; i < all.size(); i++)
      {
         if (all[i].code == code)
            selected.push_back(all[i]);
      }
      return selected;
   }

   std::shared_ptr<Node> db;
   std::vector<std::shared_ptr<Interface>> wans;
   std::vector<std::shared_ptr<Interface>> lans;
};

std::wstring Hex(uint32_t id)
{
   wchar_t text[16];
   swprintf(text, 16, L"0x%08X", id);
   return text;
}
} // namespace

TEST_F(CircuitTest, BindsTheMatchingInterfacesOfEveryNodeOnceEach)
{
   auto circuit = Insert(std::make_shared<Circuit>(L"leased line"));
   circuit->setAutoBindFilter(0, WAN_FILTER);
   circuit->setAutoBindFlags(BIND_ONLY);
   size_t earlier = events.events().size();

   poll(circuit);

   for (const std::shared_ptr<Interface> &wan : wans)
   {
      EXPECT_TRUE(circuit->isDirectChild(wan->getId()));
      EXPECT_TRUE(wan->isDirectParent(wan->getParentNodeId())) << "the interface stays its node's child";
      EXPECT_TRUE(reported(L"   Binding interface wan0\r\n"));
   }
   for (const std::shared_ptr<Interface> &lan : lans)
      EXPECT_FALSE(circuit->isDirectChild(lan->getId()));
   std::vector<PostedEvent> bound = eventsSince(earlier, SYS_CIRCUIT_AUTOBIND);
   ASSERT_EQ(bound.size(), 2u);
   for (const PostedEvent &event : bound)
   {
      EXPECT_EQ(ParameterNames(event),
                (std::vector<std::wstring>{L"interfaceId", L"interfaceName", L"circuitId", L"circuitName", L"nodeId", L"nodeName"}));
      EXPECT_EQ(event.sourceObjectId, g_dwMgmtNode);
      EXPECT_EQ(Parameter(event, L"interfaceName"), L"wan0");
      EXPECT_EQ(Parameter(event, L"circuitId"), Hex(circuit->getId()));
      EXPECT_EQ(Parameter(event, L"circuitName"), L"leased line");
      auto iface = std::static_pointer_cast<Interface>(FindObjectById(std::stoul(Parameter(event, L"interfaceId"), nullptr, 16), -1));
      ASSERT_NE(iface, nullptr);
      EXPECT_EQ(Parameter(event, L"nodeId"), Hex(iface->getParentNodeId()));
      EXPECT_EQ(Parameter(event, L"nodeName"), iface->getParentNodeName().cstr());
   }

   earlier = events.events().size();
   poll(circuit);
   EXPECT_TRUE(eventsSince(earlier, SYS_CIRCUIT_AUTOBIND).empty()) << "a second poll binds nothing new";
   EXPECT_EQ(circuit->getChildrenCount(OBJECT_INTERFACE), 2);
   EXPECT_NE(circuit->getPollState(7).getLastCompleted(), 0) << "the poll's time is recorded";
}

// An interface the filter no longer matches, as one table.
TEST_F(CircuitTest, UnbindsOnlyWhileBothBitsAreSet)
{
   struct Case
   {
      const char *description;
      const wchar_t *filter;
      uint32_t flags;
      bool staysMember;
      const wchar_t *line; // one the requester sees
   };
   const Case cases[] = {
       {"bind bit only", L"return false;", BIND_ONLY, true, nullptr},
       {"both bits", L"return false;", BIND_AND_UNBIND, false, L"   Removing interface wan0\r\n"},
       {"unbind bit alone", L"return false;", 2, true, L"Automatic object binding is disabled\r\n"},
       {"no decision", L"return null;", BIND_AND_UNBIND, true, nullptr},
       {"a failing filter", L"return no_such_function();", BIND_AND_UNBIND, true, nullptr},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.description);
      auto circuit = Insert(std::make_shared<Circuit>(L"line"));
      ASSERT_TRUE(NetObj::linkObjects(circuit, wans[0]));
      circuit->setAutoBindFilter(0, c.filter);
      circuit->setAutoBindFlags(c.flags);
      size_t earlier = events.events().size();

      poll(circuit);

      EXPECT_EQ(circuit->isDirectChild(wans[0]->getId()), c.staysMember);
      EXPECT_EQ(eventsSince(earlier, SYS_CIRCUIT_AUTOUNBIND).size(), c.staysMember ? 0u : 1u);
      EXPECT_TRUE(eventsSince(earlier, SYS_CIRCUIT_AUTOBIND).empty());
      if (c.line != nullptr)
      {
         EXPECT_TRUE(reported(c.line));
      }
      if (c.flags == 2)
      {
         EXPECT_EQ(session.messages.size(), 1u) << "nothing but the disabled line";
      }
      NetObj::unlinkObjects(circuit, wans[0]);
      circuit->deleteObject(nullptr);
   }
}

TEST_F(CircuitTest, ScriptsSeeOnlyItsInterfacesAndItsFilter)
{
   auto circuit = Insert(std::make_shared<Circuit>(L"line"));
   ASSERT_TRUE(NetObj::linkObjects(circuit, wans[1]));
   ASSERT_TRUE(NetObj::linkObjects(circuit, db));
   ASSERT_TRUE(NetObj::linkObjects(circuit, lans[0]));
   circuit->setAutoBindFilter(0, WAN_FILTER);
   circuit->setAutoBindFlags(2);

   OVSL_VM vm;
   OVSL_Value *value = circuit->getInterfacesForOVSL(&vm);
   OVSL_Array *array = value->getValueAsArray();
   ASSERT_EQ(array->size(), 2);
   EXPECT_EQ(OVSL_NetObjClass::objectOf(array->get(0)->getValueAsObject()), wans[1]);
   EXPECT_EQ(OVSL_NetObjClass::objectOf(array->get(1)->getValueAsObject()), lans[0]);
   vm.releaseValue(value);

   OVSL_Value *object = circuit->createOVSLObject(&vm);
   OVSL_Object *scriptObject = object->getValueAsObject();
   EXPECT_STREQ(scriptObject->getClass()->getName(), L"Circuit");
   struct Attribute
   {
      const char *name;
      const wchar_t *text;
   } attributes[] = {{"autoBindScript", WAN_FILTER}, {"isAutoBindEnabled", L"false"}, {"isAutoUnbindEnabled", L"false"}};
   for (const Attribute &a : attributes)
   {
      OVSL_Value *attribute = scriptObject->getClass()->getAttr(scriptObject, OVSL_Identifier(a.name));
      ASSERT_NE(attribute, nullptr) << a.name;
      EXPECT_STREQ(attribute->getValueAsCString(), a.text) << a.name;
      vm.releaseValue(attribute);
   }
   vm.releaseValue(object);
}

// Unlike the data collection containers, a circuit keeps its items'
// status, passes no maintenance to its members and is no container object.
TEST_F(CircuitTest, ItKeepsItsItemsStatusAndPassesNoMaintenance)
{
   auto circuit = Insert(std::make_shared<Circuit>(L"line"));
   ASSERT_TRUE(NetObj::linkObjects(circuit, wans[0]));
   EXPECT_FALSE(circuit->isContainerObject());
   EXPECT_TRUE(circuit->showThresholdSummary());
   EXPECT_EQ(circuit->getAdditionalMostCriticalStatus(nullptr), STATUS_UNKNOWN) << "the target's answer without items";
   circuit->enterMaintenanceMode(0, L"works");
   EXPECT_TRUE(circuit->isInMaintenanceMode());
   EXPECT_FALSE(web->isInMaintenanceMode());
   EXPECT_FALSE(wans[0]->isInMaintenanceMode());
   circuit->leaveMaintenanceMode(0);
}

namespace
{
class CircuitPersistenceTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override
   {
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"nodes", L"interfaces", L"dc_targets", L"object_containers", L"container_members",
                   L"auto_bind_target"});
   }
};
} // namespace

TEST_F(CircuitPersistenceTest, ItsMessageJsonAndRowsCarryItsFilterAndMembers)
{
   ASSERT_TRUE(RestartObjectStore());
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   auto node = Insert(std::make_shared<Node>(L"edge", Address(L"10.9.0.1"), 0));
   std::vector<std::shared_ptr<Interface>> wans;
   for (const wchar_t *name : {L"wan0", L"wan1"})
   {
      wans.push_back(Insert(std::make_shared<Interface>(name, node->getId(), 0)));
      ASSERT_TRUE(NetObj::linkObjects(node, wans.back()));
   }
   auto circuit = Insert(std::make_shared<Circuit>(L"leased line"));
   OVCPMessage change;
   change.setField(VID_AUTOBIND_FLAGS, BIND_AND_UNBIND);
   change.setField(VID_AUTOBIND_FILTER, WAN_FILTER);
   ASSERT_EQ(circuit->modifyFromMessage(change, nullptr), RCC_SUCCESS);
   for (const std::shared_ptr<Interface> &wan : wans)
      ASSERT_TRUE(NetObj::linkObjects(circuit, wan));

   OVCPMessage shown;
   circuit->fillMessage(&shown, 0, true);
   EXPECT_EQ(shown.getFieldAsUInt32(VID_AUTOBIND_FLAGS), BIND_AND_UNBIND);
   auto copy = std::make_shared<Circuit>(L"copy");
   ASSERT_EQ(copy->modifyFromMessage(shown, nullptr), RCC_SUCCESS);
   EXPECT_EQ(copy->getAutoBindFlags(), BIND_AND_UNBIND);
   ASSERT_NE(copy->getAutoBindFilterSource(0), nullptr);
   EXPECT_STREQ(copy->getAutoBindFilterSource(0)->cstr(), WAN_FILTER);

   json_t *json = circuit->toJson(0);
   json_t *filter = json_array_get(json_object_get(json, "autoBindFilters"), 0);
   EXPECT_EQ(String(json_string_value(json_object_get(filter, "source"))), String(WAN_FILTER));
   EXPECT_TRUE(json_is_true(json_object_get(filter, "autoBind")));
   EXPECT_TRUE(json_is_true(json_object_get(filter, "autoUnbind")));
   EXPECT_STREQ(json_string_value(json_object_get(json, "name")), "leased line");
   json_decref(json);

   uint32_t id = circuit->getId();
   SaveEverything();
   circuit.reset();
   EXPECT_EQ(QueryValue((L"SELECT object_class FROM object_containers WHERE id=" + std::to_wstring(id)).c_str()), L"30");
   EXPECT_EQ(CountRows(L"container_members", L"container_id", id), 2);
   ASSERT_TRUE(RestartObjectStore());
   auto loaded = std::dynamic_pointer_cast<Circuit>(FindObjectById(id, OBJECT_CIRCUIT));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(g_idxCircuitById.get(id), loaded);
   EXPECT_STREQ(loaded->getName(), L"leased line");
   EXPECT_EQ(loaded->getChildrenCount(OBJECT_INTERFACE), 2);
   EXPECT_EQ(loaded->getAutoBindFlags(), BIND_AND_UNBIND);
   ASSERT_NE(loaded->getAutoBindFilterSource(0), nullptr);
   EXPECT_STREQ(loaded->getAutoBindFilterSource(0)->cstr(), WAN_FILTER);
   EXPECT_EQ(loaded->getModified(), 0u) << "loading marks nothing modified";

   loaded->deleteObject(nullptr);
   SaveEverything();
   EXPECT_EQ(CountRows(L"object_containers", L"id", id), 0);
   EXPECT_EQ(CountRows(L"container_members", L"container_id", id), 0);
   EXPECT_EQ(CountRows(L"auto_bind_target", L"object_id", id), 0);
   for (const std::shared_ptr<Interface> &wan : wans)
      EXPECT_NE(FindObjectById(wan->getId(), OBJECT_INTERFACE), nullptr) << "its members stay with their node";
}
