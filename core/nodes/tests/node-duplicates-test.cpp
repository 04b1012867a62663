// Two nodes for one device: the address match, the SNMP identity read from
// the test snmpd through the test agent as the candidate's SNMP proxy, the
// choice of the node that stays, and the merge.
#include "ovcore-nodes-duplicates.h"
#include "reconcile-fixture.h"
#include "snmp-peer.h"
#include "test-agent.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-template.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-events-codes.h>
#include <ovcore-datacoll-template-updates.h>
#include <ovcp-codes.h>

#include <set>
#include <thread>

namespace
{
// No node has this id: an SNMP node that names it as proxy gets no
// transport, so its duplicate test matches by address alone.
constexpr uint32_t MISSING_PROXY = 0xFFFFFF00;

// Builds nodes that share an address and runs the duplicate check, the merge and the deletion on
// them. Most tests start from makePair() and change one thing; the table tests call TearDown() and
// SetUp() for every row, so both have to work repeatedly within one test.
class Duplicates : public ReconcileTest
{
 public:
   void TearDown() override
   {
      // Whoever takes a task off the queue has to delete it. A null from get() means the queue is
      // empty; a task left here would be met by a later test that reads the queue.
      for (TemplateUpdateTask *task = g_templateUpdateQueue.get(); task != nullptr; task = g_templateUpdateQueue.get())
         delete task;
      // One test points this at a node of its own, and the identifier must not outlive that node.
      g_dwMgmtNode = 0;
      ReconcileTest::TearDown();
   }

   // A node on the address with one interface holding the addresses.
   std::shared_ptr<Node> nodeAt(const wchar_t *name, const wchar_t *address, std::initializer_list<const wchar_t *> interfaceAddresses)
   {
      auto node = Insert(std::make_shared<Node>(name, Address(address), 0));
      InetAddressList list;
      for (const wchar_t *a : interfaceAddresses)
         list.add(Address(a, 24));
      // The index is fixed at 1, which the tests rely on when they look the interface up with
      // findInterfaceByIndex(1).
      auto iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", L"eth0", 1, list, 6, 0));
      NetObj::linkObjects(node, iface);
      return node;
   }

   // a on 10.99.0.1, b on 10.99.0.2 with a's address on its interface.
   void makePair()
   {
      a = nodeAt(L"a", L"10.99.0.1", {L"10.99.0.1"});
      b = nodeAt(L"b", L"10.99.0.2", {L"10.99.0.2", L"10.99.0.1"});
   }

   // b answers SNMP as the test snmpd does, through the agent as its proxy.
   void reachSnmpdThroughAgent(TestAgent &agent)
   {
      auto proxy = agentNode(L"proxy", agent.port());
      agent.config().options["snmp.redirect.10.99.0.2"] = "127.0.0.1";
      a->setCapabilities(NC_IS_SNMP);
      b->setCapabilities(NC_IS_SNMP);
      b->setProxy(ProxyKind::SNMP, proxy->getId());
      b->setSnmpPort(SnmpPeer::get().agentPort());
      b->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   }

   // Template id 0 leaves the item as the node's own; any other value marks it as coming from that
   // template, with the item's own id reused as the id within the template.
   DCItem *addItem(const std::shared_ptr<Node> &node, uint32_t itemId, const wchar_t *name, uint32_t templateId = 0)
   {
      auto item = new DCItem(itemId, name, DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                             nullptr, node, name);
      if (templateId != 0)
         item->setTemplateId(templateId, itemId);
      EXPECT_TRUE(node->addDCObject(item, false, false));
      return item;
   }

   static std::set<std::wstring> itemNames(const Node &node)
   {
      // A set makes the comparison independent of order, but two items of the same name would
      // count as one.
      std::set<std::wstring> names;
      std::unique_ptr<SharedObjectArray<DCObject>> items(node.getAllDCObjects(0));
      for (int i = 0; i < items->size(); i++)
         names.insert(items->get(i)->getName().cstr());
      return names;
   }

   std::shared_ptr<Node> a;
   std::shared_ptr<Node> b;
   wchar_t reason[1024] = L"";
};

TEST_F(Duplicates, OnlyAUsablePrimaryAddressOnTheOthersInterfaceMatches)
{
   // Each change runs after makePair() and so acts on the nodes of its own row. The second row
   // puts a new node in t.b; the old b stays in the store with a's address, but isDuplicateOf()
   // looks only at the node it is given. With SNMP on one side there are no two identities to
   // compare, so the address decides.
   struct Case
   {
      const char *what;
      std::function<void(Duplicates &)> change;
      bool duplicate;
   } cases[] = {
       {"address on the other's interface", [](Duplicates &) {}, true},
       {"not on the other's interface", [](Duplicates &t) { t.b = t.nodeAt(L"c", L"10.99.0.3", {L"10.99.0.3"}); }, false},
       {"this node an external gateway", [](Duplicates &t) { t.a->setExternalGateway(true); }, false},
       {"the other an external gateway", [](Duplicates &t) { t.b->setExternalGateway(true); }, false},
       {"one side with SNMP only", [](Duplicates &t) { t.a->setCapabilities(NC_IS_SNMP); }, true},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      // The framework has already run SetUp() for the first row, hence the teardown first; the
      // SetUp() of the last row is matched by the framework's own TearDown().
      TearDown();
      SetUp();
      makePair();
      c.change(*this);
      EXPECT_EQ(a->isDuplicateOf(b.get(), reason, 1024), c.duplicate);
   }
   // The buffer is shared by all rows. The last row is a match, so the text names the nodes
   // created for that row, which a and b still hold.
   EXPECT_STREQ(reason, (L"Primary IP address 10.99.0.1 of node a [" + std::to_wstring(a->getId()) +
                         L"] found on interface eth0 of node b [" + std::to_wstring(b->getId()) + L"]")
                            .c_str());
}

TEST_F(Duplicates, ASysNameThatDiffersIsNoDuplicateAnEmptyOneDoesNotBlock)
{
   REQUIRE_SNMP_PEER();
   // The stored name belongs to a and is compared with the one read from the test snmpd for b. An
   // empty stored name gives nothing to compare, so the address match stands.
   struct Case
   {
      const wchar_t *storedSysName;
      bool duplicate;
   } cases[] = {{L"another-device", false}, {L"ovtest-agent", true}, {L"", true}};
   for (const Case &c : cases)
   {
      TearDown();
      SetUp();
      // A new agent for each row keeps the request count checked below to that row alone.
      TestAgent agent;
      ASSERT_TRUE(agent.start());
      makePair();
      reachSnmpdThroughAgent(agent);
      a->setSysName(c.storedSysName);
      EXPECT_EQ(a->isDuplicateOf(b.get(), reason, 1024), c.duplicate) << std::wstring(c.storedSysName).c_str();
      // The address alone would also give true in the last two rows, so the request count is what
      // proves that SNMP was tried.
      EXPECT_GT(agent.countReceived(CMD_SNMP_REQUEST), 0u) << "the candidate was asked";
   }
}

TEST_F(Duplicates, TheChoiceKeepsTheReachableTheAgentTheSnmpThenTheOlderNode)
{
   // With nothing to tell the nodes apart the result is already 2, since a has the lower
   // identifier. The row that gives b an agent is the one that turns the choice to 1, and so shows
   // that an agent outranks age.
   struct Case
   {
      const char *what;
      std::function<void(Duplicates &)> change;
      int result; // of a->checkForDuplicates: 1 a goes, 2 b goes
   } cases[] = {
       {"the other unmanaged", [](Duplicates &t) { t.b->setMgmtStatus(false); }, 2},
       {"this one unmanaged does not count", [](Duplicates &t) { t.a->setMgmtStatus(false); }, 2},
       {"the other with an agent", [](Duplicates &t) { t.b->setCapabilities(NC_IS_NATIVE_AGENT); }, 1},
       {"this one with SNMP",
        [](Duplicates &t)
        {
           t.a->setCapabilities(NC_IS_SNMP);
           t.a->setProxy(ProxyKind::SNMP, MISSING_PROXY);
        },
        2},
       {"alike: the lower id stays", [](Duplicates &) {}, 2},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      TearDown();
      SetUp();
      makePair();
      c.change(*this);
      std::shared_ptr<Node> duplicate;
      EXPECT_EQ(a->checkForDuplicates(&duplicate, reason, 1024), c.result);
      // The other node is handed back whichever of the two has to go; the result code alone tells
      // which.
      EXPECT_EQ(duplicate, b);
   }
}

// The candidates are the nodes of the zone whose interfaces hold the
// address as they hold it now: added or taken away after the insert, on an
// interface excluded from topology, shared by several nodes (the lowest
// identifier is met first); a node of another zone is never met.
TEST_F(Duplicates, EveryNodeOfTheZoneWhoseInterfaceHoldsTheAddressNowIsACandidate)
{
   // The order of insertion matters: b gets a lower identifier than c and is therefore met first
   // whenever both hold the address.
   a = nodeAt(L"a", L"10.99.0.1", {L"10.99.0.1"});
   b = nodeAt(L"b", L"10.99.0.2", {L"10.99.0.2"});
   std::shared_ptr<Node> c = nodeAt(L"c", L"10.99.0.3", {L"10.99.0.3", L"10.99.0.1"});
   std::shared_ptr<Interface> bInterface = b->findInterfaceByIndex(1);
   std::shared_ptr<Interface> cInterface = c->findInterfaceByIndex(1);
   // Node d holds the same address for the whole test, but in zone 7, set on both the node and its
   // interface.
   auto otherZone = Insert(std::make_shared<Node>(L"d", Address(L"10.99.0.4"), 7));
   InetAddressList held;
   held.add(Address(L"10.99.0.1", 24));
   NetObj::linkObjects(otherZone, Insert(std::make_shared<Interface>(L"eth0", L"eth0", L"eth0", 1, held, 6, 7)));

   // The steps build on each other and cannot be reordered. With c alone holding the address c is
   // found, adding it to b moves the answer to b, and taking it away brings c back. After the last
   // step only d holds it, so finding nothing shows that zones are kept apart.
   struct Step
   {
      const char *what;
      std::function<void()> change;
      std::shared_ptr<Node> found;
   } steps[] = {
       {"on c's interface", [] {}, c},
       {"added to b's interface", [&] { bInterface->addIpAddress(Address(L"10.99.0.1", 24)); }, b},
       {"taken from b's interface", [&] { bInterface->deleteIpAddress(Address(L"10.99.0.1", 24)); }, c},
       {"c's interface excluded from topology", [&] { cInterface->setFlags(cInterface->getFlags() | IF_EXCLUDE_FROM_TOPOLOGY); }, c},
       {"b's only address replaced by it", [&] { bInterface->setIpAddress(Address(L"10.99.0.1", 24)); }, b},
       {"b's and c's addresses cleared",
        [&]
        {
           bInterface->clearIpAddresses();
           cInterface->clearIpAddresses();
        },
        nullptr},
   };
   for (const Step &step : steps)
   {
      SCOPED_TRACE(step.what);
      step.change();
      std::shared_ptr<Node> duplicate;
      // Result 0 means no duplicate was found; otherwise a stays with 2, being older than b and c.
      EXPECT_EQ(a->checkForDuplicates(&duplicate, reason, 1024), (step.found != nullptr) ? 2 : 0);
      EXPECT_EQ(duplicate, step.found);
   }
}

TEST_F(Duplicates, TheSurvivorTakesOwnItemsAndManualTemplatesAndTheDuplicateGoes)
{
   makePair();
   addItem(a, 101, L"CPU");
   addItem(b, 201, L"Load");
   // Differs from a's item only in case. Names are matched without regard to case, so this one is
   // not taken over while "Load" is.
   addItem(b, 202, L"cpu");
   // An item that comes from a template is not copied; it would arrive through the template
   // itself.
   addItem(b, 203, L"FromTemplate", 77);
   auto manual = Insert(std::make_shared<Template>(L"manual"));
   auto automatic = Insert(std::make_shared<Template>(L"automatic"));
   automatic->setAutoBindMode(0, true, false);
   NetObj::linkObjects(manual, b);
   NetObj::linkObjects(automatic, b);

   a->reconcileWithDuplicateNode(b.get());
   EXPECT_EQ(itemNames(*a), (std::set<std::wstring>{L"CPU", L"Load"}));
   // The merge does not apply the manual template directly: it queues a task that names the
   // template and the surviving node.
   TemplateUpdateTask *task = g_templateUpdateQueue.get();
   ASSERT_NE(task, nullptr);
   EXPECT_EQ(task->source, manual);
   EXPECT_EQ(task->targetId, a->getId());
   delete task;
   EXPECT_EQ(g_templateUpdateQueue.get(), nullptr) << "the automatic template applies itself";

   // The event's source: the server's own node.
   auto server = Insert(std::make_shared<Node>(L"server", InetAddress::LOOPBACK, 0));
   g_dwMgmtNode = server->getId();
   // Clears away what has been posted so far, so that the count below covers the deletion alone.
   takeEvents();
   DeleteDuplicateNode(new DuplicateNodeDeletionTask{a, b, String(L"same device")});
   EXPECT_TRUE(b->isDeleted());
   std::vector<SeenEvent> deleted = eventsWithCode(SYS_DUPLICATE_NODE_DELETED);
   ASSERT_EQ(deleted.size(), 1u);
   EXPECT_EQ(deleted[0].parameters[L"originalNodeName"], L"a");
   EXPECT_EQ(deleted[0].parameters[L"duplicateNodeName"], L"b");
   EXPECT_EQ(deleted[0].parameters[L"reason"], L"same device");
}

TEST_F(Duplicates, BothSidesCheckedAtOnceBothFinish)
{
   // If each check held its own node while waiting for the other, the joins below would never
   // return.
   makePair();
   // Each node's address on both interfaces: each side finds the other.
   auto iface = a->findInterfaceByIndex(1);
   iface->addIpAddress(Address(L"10.99.0.2", 24));
   // Neither thread's result can be mistaken for a real one before it is written, as the check
   // returns 0, 1 or 2.
   int resultA = -1, resultB = -1;
   std::thread first(
       [&]
       {
          std::shared_ptr<Node> other;
          // Each thread writes to a buffer of its own; the fixture's reason would be written by
          // both at once.
          wchar_t text[1024];
          resultA = a->checkForDuplicates(&other, text, 1024);
       });
   std::thread second(
       [&]
       {
          std::shared_ptr<Node> other;
          wchar_t text[1024];
          resultB = b->checkForDuplicates(&other, text, 1024);
       });
   first.join();
   second.join();
   // The two answers agree on one survivor: 2 from a and 1 from b both mean that b goes. Two equal
   // results would delete both nodes or neither.
   EXPECT_EQ(resultA, 2) << "a has the lower id and stays";
   EXPECT_EQ(resultB, 1);
}
} // namespace
