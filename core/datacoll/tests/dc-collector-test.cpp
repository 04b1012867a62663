// The collector at work: the poller of a started server queues the due items
// of test nodes, workers collect them (internal metrics, the test agent on
// 127.0.0.1, a closed port) and the values and errors reach the items. Also
// what decides the collecting object, the reactions to each result, the
// connectivity checks and the entry of pushed values. A table item is
// polled from the test agent.
#include "collector-environment.h"
#include "dc-test-fixture.h"
#include "kernel/config-internal.h"
#include "server/server-internal.h"
#include "log-capture.h"
#include "snmp-peer.h"
#include "test-agent.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-collector.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll.h>
#include <ovcore-datacoll-value.h>

#include <ovshutdown.h>
#include <ovtable.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace
{
// Tests put items on nodes and then watch them from the test thread until collection on other
// threads has left a value, an error count, a status or a deferral behind. Only the pushed-value
// test hands its samples over itself. The environment registered here is set up once before the
// first test and torn down after the last, so the tests share one running server. Whatever a
// collection depends on, such as ports, capabilities, flags and columns, is therefore set before
// the item is added.
testing::Environment *const s_environment = testing::AddGlobalTestEnvironment(new CollectorEnvironment());

// Checks the condition before the deadline, so one that already holds returns at once. A timeout
// only returns false; the caller's ASSERT_TRUE or EXPECT_TRUE turns it into a failure.
bool WaitFor(const std::function<bool()> &condition)
{
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
   while (!condition())
   {
      if (std::chrono::steady_clock::now() > deadline)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   return true;
}

// A cache of placeholders (timestamp 1) has no value yet.
std::wstring LastValue(DCItem &item)
{
   std::unique_ptr<ItemValue> value = item.getInternalLastValue();
   return ((value != nullptr) && (value->getTimestamp().asMilliseconds() > 1)) ? std::wstring(value->getString()) : L"<none>";
}

class CollectorTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      DataCollectionTest::SetUp();
      // Half of these 60 seconds is the 30-second deferral that the connectivity test expects.
      g_statusPollingInterval = 60;
   }

   // A string item, due at once; it is polled from the moment it is added.
   std::shared_ptr<DCItem> addItem(const std::shared_ptr<DataCollectionTarget> &owner, const wchar_t *name, int origin,
                                   uint32_t sourceNode = 0, uint32_t flags = 0)
   {
      uint32_t id = ++m_lastItemId;
      auto created = new DCItem(id, name, origin, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_CUSTOM, L"1", DCI_RETENTION_DEFAULT, nullptr, owner);
      // Source node and flags must be in place before addDCObject: the running poller may take the
      // item as soon as the owner has it.
      created->setSourceNode(sourceNode);
      created->setFlags(flags);
      // ASSERT_TRUE cannot stand here, as it returns without a value and this function returns a
      // pointer.
      EXPECT_TRUE(owner->addDCObject(created, false, false));
      // The owner took over the raw pointer, so the shared one is fetched from it by id; a second
      // shared_ptr made from the raw pointer would delete the item twice.
      return std::static_pointer_cast<DCItem>(owner->getDCObjectById(id, 0));
   }

   // A poll time alone could be read while the item is still being worked on, so the item must
   // also be idle before its status and errors are judged.
   static bool polled(const DCObject &item) { return (item.getLastPollTime() != 0) && !item.isBusy(); }

   // Tables count from 6001 and items from 5001, afresh in each test, so ids could meet only in a
   // test that adds a table and more than 1000 items.
   uint32_t m_lastTableId = 6000;

 private:
   uint32_t m_lastItemId = 5000;
};

TEST_F(CollectorTest, DueItemsArePolledAndTheirValuesReachTheItem)
{
   std::shared_ptr<DCItem> status = addItem(node, L"Status", DCI_ORIGIN_INTERNAL);
   std::shared_ptr<DCItem> dummy = addItem(node, L"Dummy", DCI_ORIGIN_INTERNAL);
   ASSERT_TRUE(WaitFor([&] { return LastValue(*status) != L"<none>" && LastValue(*dummy) != L"<none>"; }));
   EXPECT_EQ(LastValue(*dummy), L"0");
   EXPECT_EQ(status->getStatus(), ITEM_STATUS_ACTIVE);
   EXPECT_NE(dummy->getLastValueTimestamp(), 0);
   // The value can be visible before the poll is finished, so the end of the poll is waited for
   // separately.
   EXPECT_TRUE(WaitFor([&] { return polled(*dummy); }));
}

// More due items than the poller queues in one step: none is left behind.
TEST_F(CollectorTest, EveryDueItemOfALargeTargetIsPolled)
{
   std::vector<std::shared_ptr<DCItem>> items;
   for (int i = 0; i < 5000; i++)
      items.push_back(addItem(node, L"Dummy", DCI_ORIGIN_INTERNAL));
   // With a one-second interval early items fall due again while later ones still wait, so each
   // item has to be idle only at the moment it is looked at.
   EXPECT_TRUE(WaitFor([&] { return std::all_of(items.begin(), items.end(), [](const auto &item) { return polled(*item); }); }));
}

TEST_F(CollectorTest, AnAgentAnswersThroughTheNodeAndAClosedPortCountsACommunicationError)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto reachable = Insert(std::make_shared<Node>(L"agent-host", Address(L"127.0.0.1"), 0));
   reachable->setCapabilities(NC_IS_NATIVE_AGENT);
   reachable->setAgentPort(agent.port());
   std::shared_ptr<DCItem> version = addItem(reachable, L"Agent.Version", DCI_ORIGIN_AGENT);

   // Starting and stopping a second agent yields a port nobody listens on, so the connection is
   // refused quickly; a made-up number could belong to another process.
   TestAgent gone;
   ASSERT_TRUE(gone.start());
   uint16_t closedPort = gone.port();
   gone.stop();
   auto silent = Insert(std::make_shared<Node>(L"silent-host", Address(L"127.0.0.1"), 0));
   silent->setCapabilities(NC_IS_NATIVE_AGENT);
   silent->setAgentPort(closedPort);
   std::shared_ptr<DCItem> ping = addItem(silent, L"Agent.Version", DCI_ORIGIN_AGENT);

   ASSERT_TRUE(WaitFor([&] { return LastValue(*version) == L"3.1.0"; }));
   ASSERT_TRUE(WaitFor([&] { return ping->getErrorCount() > 0; }));
   // A communication error is counted but leaves the item active and without a value, unlike an
   // unsupported metric, which changes the status.
   EXPECT_EQ(ping->getLastCollectionError(), DCE_COMM_ERROR);
   EXPECT_EQ(LastValue(*ping), L"<none>");
   EXPECT_EQ(ping->getStatus(), ITEM_STATUS_ACTIVE);
}

// A table item is polled as single values are: its table reaches the item
// normalised to its columns, and becomes its last value.
TEST_F(CollectorTest, ATableItemIsPolledFromTheNodesAgent)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto host = Insert(std::make_shared<Node>(L"table-host", Address(L"127.0.0.1"), 0));
   host->setCapabilities(NC_IS_NATIVE_AGENT);
   host->setAgentPort(agent.port());
   // Built by hand because addItem makes only single-value items. The column is added before the
   // host gets the table, as polling may start right then.
   auto created = new DCTable(++m_lastTableId, L"Net.Interfaces", DCI_ORIGIN_AGENT, DCI_SCHEDULE_CUSTOM, L"1", DCI_RETENTION_NONE, nullptr,
                              host, L"Interfaces");
   created->addColumn(DCTableColumn(L"INDEX", DCI_DATA_TYPE_INT32 | TCF_INSTANCE_COLUMN));
   ASSERT_TRUE(host->addDCObject(created, false, false));
   auto item = std::static_pointer_cast<DCTable>(host->getDCObjectById(m_lastTableId, 0));

   ASSERT_TRUE(WaitFor([&] { return item->getLastValue() != nullptr; }));
   std::shared_ptr<Table> value = item->getLastValue();
   EXPECT_STREQ(value->getColumnName(0), L"INDEX");
   // The instance flag was given together with the data type in one argument, and the title in the
   // constructor; both must show up in the collected table.
   EXPECT_TRUE(value->getColumnDefinition(0)->isInstanceColumn());
   EXPECT_STREQ(value->getTitle(), L"Interfaces");
   EXPECT_GT(value->getNumRows(), 0);
   EXPECT_EQ(item->getErrorCount(), 0u);
}

// Each result as the worker applies it, on items whose collection answers it.
TEST_F(CollectorTest, ResultsChangeStatusAndErrorsAsTheirCodeSays)
{
   // Both items ask for the same unknown metric and differ only in UNSUPPORTED_AS_ERROR: without
   // it the status changes and no error is counted, with it the error is counted and the status
   // stays active.
   std::shared_ptr<DCItem> unknown = addItem(node, L"No.Such.Metric", DCI_ORIGIN_INTERNAL);
   std::shared_ptr<DCItem> counted = addItem(node, L"No.Such.Metric", DCI_ORIGIN_INTERNAL, 0, DCObject::UNSUPPORTED_AS_ERROR);
   ASSERT_TRUE(WaitFor([&] { return polled(*unknown) && counted->getErrorCount() > 0; }));
   EXPECT_EQ(unknown->getStatus(), ITEM_STATUS_NOT_SUPPORTED);
   EXPECT_EQ(unknown->getErrorCount(), 0u);
   EXPECT_EQ(counted->getStatus(), ITEM_STATUS_ACTIVE);
   EXPECT_EQ(counted->getLastCollectionError(), DCE_COLLECTION_ERROR);
}

TEST_F(CollectorTest, ASourceNodeCollectsOnlyForTargetsItTrusts)
{
   // The flag holds for the whole server, so the test clears it as its last step.
   SetServerFlag(AF_CHECK_TRUSTED_OBJECTS);
   auto source = Insert(std::make_shared<Node>(L"source", Address(L"10.7.0.2"), 0));
   std::shared_ptr<DCItem> refused = addItem(node, L"Dummy", DCI_ORIGIN_INTERNAL, source->getId());
   // No node has this id, so the item names a source that cannot be found; the outcome is the same
   // as for a source that does not trust the target.
   std::shared_ptr<DCItem> missing = addItem(node, L"Dummy", DCI_ORIGIN_INTERNAL, source->getId() + 1000);
   ASSERT_TRUE(WaitFor([&] { return polled(*refused) && polled(*missing); }));
   EXPECT_EQ(refused->getStatus(), ITEM_STATUS_NOT_SUPPORTED);
   EXPECT_EQ(missing->getStatus(), ITEM_STATUS_NOT_SUPPORTED);
   EXPECT_EQ(LastValue(*refused), L"<none>");

   IntegerArray<uint32_t> trusted;
   trusted.add(node->getId());
   source->setTrustedObjects(trusted);
   // A new item shows the effect of the trusted list, since the earlier two are already marked as
   // not supported.
   std::shared_ptr<DCItem> allowed = addItem(node, L"Status", DCI_ORIGIN_INTERNAL, source->getId());
   ASSERT_TRUE(WaitFor([&] { return LastValue(*allowed) != L"<none>"; }));
   EXPECT_EQ(allowed->getStatus(), ITEM_STATUS_ACTIVE);
   // Collecting for another node adds no items to the source. The returned array belongs to the
   // caller, hence the unique_ptr.
   EXPECT_EQ(std::unique_ptr<SharedObjectArray<DCObject>>(source->getAllDCObjects(0))->size(), 0);
   ClearServerFlag(AF_CHECK_TRUSTED_OBJECTS);
}

// Required connectivity: an SNMP item of a node without SNMP waits half a
// status poll; the agent item of the same node still goes to its agent.
TEST_F(CollectorTest, WithConnectivityRequiredUnreachableProtocolsWaitHalfAStatusPoll)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto host = Insert(std::make_shared<Node>(L"checked-host", Address(L"127.0.0.1"), 0));
   host->setAgentPort(agent.port());
   host->setCapabilities(NC_IS_NATIVE_AGENT);
   // Set on this host before its items exist, so that their first poll already meets the
   // requirement.
   host->setCustomAttribute(L"SysConfig:DataCollection.Scheduler.RequireConnectivity", SharedString(L"true"), 0, StateChange::IGNORE);
   time_t before = time(nullptr);
   std::shared_ptr<DCItem> snmp = addItem(host, L".1.3.6.1.2.1.1.5.0", DCI_ORIGIN_SNMP);
   std::shared_ptr<DCItem> version = addItem(host, L"Agent.Version", DCI_ORIGIN_AGENT);
   ASSERT_TRUE(WaitFor([&] { return snmp->getPollingDeferredUntil() != 0 && LastValue(*version) == L"3.1.0"; }));
   // The deferral is set at some moment between before and now. If before is 1000 and the item is
   // deferred at 1003, it waits until 1033, which is at least 1030 and at most now + 30.
   EXPECT_GE(snmp->getPollingDeferredUntil(), before + 30);
   EXPECT_LE(snmp->getPollingDeferredUntil(), time(nullptr) + 30);
   // A deferral is not a poll: the poll time stays unset and the item is not left busy.
   EXPECT_EQ(snmp->getLastPollTime(), 0);
   EXPECT_FALSE(snmp->isBusy());
}

TEST_F(CollectorTest, PushedValuesOfDisabledItemsAndRepeatedSamplesArePassedOver)
{
   std::shared_ptr<DCItem> pushed = addItem(node, L"Pushed", DCI_ORIGIN_PUSH);
   Timestamp first = Timestamp::fromMilliseconds(1700000000000);
   EXPECT_TRUE(node->processNewDCValue(pushed, first, L"one", nullptr, false));
   // The repeated timestamp is passed over, yet the call still returns true, so only the last
   // value tells whether a sample was taken.
   EXPECT_TRUE(node->processNewDCValue(pushed, first, L"again", nullptr, false));
   EXPECT_EQ(LastValue(*pushed), L"one");

   pushed->setStatus(ITEM_STATUS_DISABLED, false, true);
   // One second later than the first sample, so it is the disabled status and not a repeated
   // timestamp that keeps the value out.
   EXPECT_TRUE(node->processNewDCValue(pushed, Timestamp::fromMilliseconds(1700000001000), L"two", nullptr, false));
   EXPECT_EQ(LastValue(*pushed), L"one");
}

TEST_F(CollectorTest, AnSnmpItemIsPolledFromTheNodesAgent)
{
   REQUIRE_SNMP_PEER();
   auto device = Insert(std::make_shared<Node>(L"snmp-host", Address(L"127.0.0.1"), 0));
   device->setCapabilities(NC_IS_SNMP);
   // The peer's own port and community are set before the item is added, so the first request can
   // already be answered.
   device->setSnmpPort(SnmpPeer::get().agentPort());
   device->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   std::shared_ptr<DCItem> sysName = addItem(device, L".1.3.6.1.2.1.1.5.0", DCI_ORIGIN_SNMP);
   ASSERT_TRUE(WaitFor([&] { return LastValue(*sysName) == L"ovtest-agent"; }));
   EXPECT_EQ(sysName->getStatus(), ITEM_STATUS_ACTIVE);
}
} // namespace
