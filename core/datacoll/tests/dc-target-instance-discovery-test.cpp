// Instance discovery on the nodes of an empty object store: when the poll
// is due, what a forced poll tells its session, the items each method's
// instances make (a library script, the test agent's lists through a
// source node that must trust the target, SNMP walks of the test snmpd, a
// module's internal table), how vanished instances go through their grace
// period to deletion, and how the console shows a running poll.
#include "dc-test-fixture.h"
#include "kernel/config-internal.h"
#include "snmp-peer.h"
#include "test-agent.h"

#include <ovcore-classes-collector.h>
#include <ovcore-classes-sensor.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-nodes-pollers.h>
#include <ovcore-objects-status.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>

#include <ovjson.h>
#include <ovsl-library.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvbufferconsole.h>
#include <ovstrlist.h>
#include <ovtable.h>
#include <ovtext.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// The agent list "Test.Instances" answers what the test last put here.
std::mutex s_agentInstancesLock;
// Shared by the tests and the agent's handler, so each access takes the lock above.
// AgentInstanceTest::SetUp refills it, so a test that changes it leaves nothing behind for the
// next one.
std::vector<std::wstring> s_agentInstances;

// An empty list is still a success. Discovery treats that as "no instances left", unlike a failed
// request, which leaves the known instances alone.
uint32_t AgentInstances(TestAgentSession &, const std::wstring &, StringList *lines)
{
   std::lock_guard<std::mutex> guard(s_agentInstancesLock);
   for (const std::wstring &instance : s_agentInstances)
      lines->add(instance.c_str());
   return ERR_SUCCESS;
}

// Fills the single-value slot of the two families below, which answer as lists and have no value
// to give.
uint32_t NoAgentMetric(TestAgentSession &, const std::wstring &, std::wstring *)
{
   return ERR_UNKNOWN_METRIC;
}

TestAgentMetricFamilyRegistration s_instanceList(L"Test.Instances", {NoAgentMetric, AgentInstances});

// Instances of a Windows performance object, which the list's name carries.
uint32_t PerformanceObjectInstances(TestAgentSession &, const std::wstring &name, StringList *lines)
{
   // The object name is Processor "x". As a quoted argument its inner quotes must arrive doubled;
   // any other spelling gets an error here, and the winperf prototype would find no instances.
   if (name != L"PDH.ObjectInstances(\"Processor \"\"x\"\"\")")
      return ERR_UNKNOWN_METRIC;
   lines->add(L"0");
   lines->add(L"_Total");
   return ERR_SUCCESS;
}

TestAgentMetricFamilyRegistration s_performanceObjects(L"PDH.ObjectInstances", {NoAgentMetric, PerformanceObjectInstances});

// Rows of a module's internal table "Test.Volumes": the instance column
// MOUNT and the column LABEL, empty for the second row.
int VolumeTable(DataCollectionTarget *, const wchar_t *name, Table **result)
{
   if (wcscmp(name, L"Test.Volumes") != 0)
      return DCE_NOT_SUPPORTED;
   auto table = new Table();
   // The last argument marks MOUNT as the instance column, whose cell becomes the instance key.
   table->addColumn(L"MOUNT", Table::STRING_DATA_TYPE, L"Mount", true);
   table->addColumn(L"LABEL");
   table->addRow();
   table->set(0, L"/");
   table->set(1, L"root");
   table->addRow();
   // LABEL stays unset in this row, so a prototype that names its instances by LABEL has to fall
   // back to the key "/var".
   table->set(0, L"/var");
   *result = table;
   return DCE_SUCCESS;
}

// Stands in for the console user who forces a poll: it gathers the poll's messages into one
// string, whatever the request id, for the tests to search. It is registered with the server for
// exactly as long as it exists.
class PollerSession : public ClientSession
{
 public:
   PollerSession() { RegisterClientSession(this); }
   ~PollerSession() override { UnregisterClientSession(this); }

   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t requestId, const wchar_t *text) override
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_messages += text;
   }
   bool told(const std::wstring &text)
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_messages.find(text) != std::wstring::npos;
   }
   // Drops what earlier polls said, so that a following told() can be satisfied by the next poll
   // alone.
   void forget()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_messages.clear();
   }

 private:
   std::mutex m_lock;
   std::wstring m_messages;
};

// A node that has passed its configuration poll, which instance discovery
// waits for.
class ConfiguredNode : public Node
{
 public:
   ConfiguredNode(const wchar_t *name, const InetAddress &address) : Node(name, address, 0)
   {
      m_runtimeFlags |= ODF_CONFIGURATION_POLL_PASSED;
   }
   // Replaces the whole flag word, so 0 clears what an earlier call set. setUnreachable adds one
   // bit to the state instead and has no counterpart here, so a test uses it as its last step.
   void setObjectFlags(uint32_t flags) { m_flags = flags; }
   void setUnreachable() { m_state |= DCSF_UNREACHABLE; }
};

// Base for the discovery tests: a node ready for polling, a session that listens, and helpers that
// define a prototype, run a poll and read back the instance items. A test usually changes the
// source of the instances between two polls and compares the lists.
class InstanceDiscoveryTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      // Writing to a connection the other end has closed would otherwise raise SIGPIPE and end the
      // whole test process.
      signal(SIGPIPE, SIG_IGN);
      DataCollectionTest::SetUp();
      // No database: deleted instance items terminate no alarms.
      ConfigCache().store(L"DataCollection.OnDCIDelete.TerminateRelatedAlarms", L"0");
      target = Insert(std::make_shared<ConfiguredNode>(L"target", Address(L"10.7.0.2")));
      // Days a vanished instance is kept when its prototype sets no retention of its own.
      g_instanceRetentionTime = 7;
   }

   void TearDown() override
   {
      // The library, the module list and the server flags are global and outlive the fixture, so
      // whatever a test put there is taken out again. The scripts were also given the address of
      // m_env, a member of this fixture, and have to go before it does.
      for (uint32_t id : m_scripts)
         GetServerScriptLibrary()->deleteScript(id);
      g_moduleList.clear();
      ClearServerFlag(AF_CHECK_TRUSTED_OBJECTS);
      target.reset();
      DataCollectionTest::TearDown();
   }

   // The library script "instances" returns what source gives.
   void instancesScript(const wchar_t *source)
   {
      // The old script goes first because the name stays the same, while the id is new for each
      // call: 3000, 3001 and so on. Ids of replaced scripts stay in m_scripts, so TearDown may ask
      // for some that are already gone.
      GetServerScriptLibrary()->deleteScript(L"instances");
      uint32_t id = 3000 + static_cast<uint32_t>(m_scripts.size());
      GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(id, uuid::generate(), L"instances", MemCopyStringW(source), &m_env));
      m_scripts.push_back(id);
   }

   // A prototype on the owner from the members of a JSON definition.
   std::shared_ptr<DCObject> prototype(const std::shared_ptr<DataCollectionTarget> &owner, const char *definition)
   {
      // The name takes the instance's key and the description its display name, so a test can tell
      // the two apart: key "d" with name "Data" gives "Disk d free" and "Disk Data". The first
      // prototype of a test has id 9001.
      auto item = new DCItem(++m_lastId, L"Disk {instance} free", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT,
                                           nullptr, DCI_RETENTION_DEFAULT, nullptr, owner, L"Disk {instance-name}");
      json_t *json = json_loads(definition, 0, nullptr);
      // Lays the members of the definition over the constructor's defaults, so a definition needs
      // to name just what its test is about.
      EXPECT_EQ(item->updateFromJSON(json, false), static_cast<uint32_t>(RCC_SUCCESS)) << definition;
      json_decref(json);
      EXPECT_TRUE(owner->addDCObject(item, false, false));
      return owner->getDCObjectById(item->getId(), 0);
   }

   // A forced poll skips the due check, so tests can poll several times in a row although
   // lockForInstanceDiscoveryPoll would refuse right after the first. They read the items as soon
   // as this returns and so rely on the poll having run to its end.
   void poll(const std::shared_ptr<DataCollectionTarget> &polled)
   {
      polled->doForcedInstanceDiscoveryPoll(RegisterPoller(PollType::INSTANCE_DISCOVERY, polled), &session, 7);
   }

   // The prototype's instance items as "key=name/status" in key order.
   static std::vector<std::wstring> instances(const DataCollectionTarget &owner, const DCObject &prototype)
   {
      // An instance item points back to its origin by two ids, the owner as template and the
      // prototype as template item. That keeps the instances of two prototypes on one owner apart,
      // even when their keys are equal.
      std::vector<std::wstring> found;
      for (const auto &item : owner.getDCObjectsByFilter(
              [&](DCObject *i) { return (i->getTemplateId() == owner.getId()) && (i->getTemplateItemId() == prototype.getId()); }, 0))
         found.push_back(std::wstring(item->getInstanceDiscoveryData().cstr()) + L"=" + item->getInstanceName().cstr() + L"/" +
                         std::to_wstring(item->getStatus()));
      // Sorted as whole strings, so expected lists are in text order and do not depend on the
      // order in which the poll created the items.
      std::sort(found.begin(), found.end());
      return found;
   }

   static std::shared_ptr<DCObject> instanceItem(const DataCollectionTarget &owner, const wchar_t *key)
   {
      // Compares the key alone, across all items of the owner and whatever the prototype. A
      // prototype holds its own discovery data in the same field, so a key such as "instances"
      // would match it too. The result is null when nothing matches.
      return owner.getDCObjectByFilter([key](DCObject *i) { return wcscmp(i->getInstanceDiscoveryData().cstr(), key) == 0; }, 0);
   }

   std::shared_ptr<ConfiguredNode> target;
   PollerSession session;

 private:
   OVSL_ServerEnv m_env;
   std::vector<uint32_t> m_scripts;
   uint32_t m_lastId = 9000;
};
} // namespace

TEST_F(InstanceDiscoveryTest, TheDueCheckTakesThePollOnceWhenItIsDue)
{
   auto bare = Insert(std::make_shared<Node>(L"unconfigured", Address(L"10.7.0.3"), 0));
   EXPECT_FALSE(bare->lockForInstanceDiscoveryPoll()) << "no configuration poll passed yet";

   target->setObjectFlags(DCF_DISABLE_CONF_POLL);
   EXPECT_FALSE(target->lockForInstanceDiscoveryPoll()) << "polls disabled";
   target->setObjectFlags(0);
   target->setMgmtStatus(false);
   EXPECT_FALSE(target->lockForInstanceDiscoveryPoll()) << "unmanaged";
   target->setMgmtStatus(true);

   // The check also claims the poll: a true result marks it pending, which is why the same call
   // fails straight afterwards. Running the poll clears the mark and records the completion time.
   EXPECT_TRUE(target->lockForInstanceDiscoveryPoll()) << "never polled";
   EXPECT_FALSE(target->lockForInstanceDiscoveryPoll()) << "already pending";
   target->doInstanceDiscoveryPoll(RegisterPoller(PollType::INSTANCE_DISCOVERY, target));
   EXPECT_FALSE(target->getPollState(2).isPending());
   EXPECT_NE(target->getPollState(2).getLastCompleted(), 0);
   EXPECT_FALSE(target->lockForInstanceDiscoveryPoll()) << "polled just now";

   // A change makes the poll due at once, even just after the last one. Taking the lock uses the
   // change up, so it causes one extra poll and not a series of them.
   target->onInstanceDiscoveryChange();
   EXPECT_TRUE(target->lockForInstanceDiscoveryPoll()) << "pending change";
   EXPECT_FALSE(target->isInstanceDiscoveryPending());
}

// A registered poll is on the console until its record is deleted.
TEST_F(InstanceDiscoveryTest, TheConsoleListsARunningPoll)
{
   StringBufferConsole console;
   // The record has to exist while both listings are written; deleting it is what takes the poll
   // off the console and brings the count back to 0.
   PollerInfo *poller = RegisterPoller(PollType::INSTANCE_DISCOVERY, target);
   poller->setStatus(L"instance discovery");
   ShowPollers(&console);
   ShowPollerSummary(&console);
   delete poller;
   std::wstring output = console.getOutput().cstr();
   // The id is right-aligned in nine columns: an id of 123 gets six blanks in front.
   EXPECT_NE(output.find(L"INST | " + std::to_wstring(target->getId()).insert(0, 9 - std::to_wstring(target->getId()).size(), L' ') +
                         L" | target                         | instance discovery\n"),
             std::wstring::npos)
       << output;
   EXPECT_NE(output.find(L"Instance discovery .. 1\n"), std::wstring::npos) << output;
   EXPECT_EQ(GetPollerCount(), 0);
}

TEST_F(InstanceDiscoveryTest, AnUnmanagedOrUnreachableTargetIsNotDiscovered)
{
   // The script would yield an instance, so the empty list at the end is owed to the aborted polls
   // and not to a lack of instances.
   instancesScript(L"return [\"c\"];");
   auto disks = prototype(target, R"({"instanceDiscoveryMethod": "script", "instanceDiscoveryData": "instances"})");

   target->setMgmtStatus(false);
   poll(target);
   EXPECT_TRUE(session.told(L"\x7FwNode target is unmanaged, instance discovery  poll aborted\r\n"));
   // An aborted poll still counts as completed and is no longer pending; otherwise the target
   // would stay locked against later polls.
   EXPECT_NE(target->getPollState(2).getLastCompleted(), 0);
   EXPECT_FALSE(target->getPollState(2).isPending());
   target->setMgmtStatus(true);

   target->setUnreachable();
   poll(target);
   EXPECT_TRUE(session.told(L"\x7FwNode is marked as unreachable, instance discovery poll aborted\r\n"));
   EXPECT_TRUE(instances(*target, *disks).empty());
}

// Instance keys and names from a script; a vanished instance is disabled
// for the retention, found again it is the same item, still missing after
// it, the item goes.
TEST_F(InstanceDiscoveryTest, ScriptInstancesLiveThroughTheirGracePeriod)
{
   // A map gives keys with display names; an array, as in other tests, gives keys that serve as
   // names as well.
   instancesScript(L"return %{\"c\": \"System\", \"d\": \"Data\"};");
   auto disks = prototype(target, R"({"instanceDiscoveryMethod": "script", "instanceDiscoveryData": "instances"})");
   poll(target);
   EXPECT_TRUE(session.told(L"Starting instance discovery poll of Node target\r\n"));
   EXPECT_TRUE(session.told(L"      Creating new DCO for instance \"d\"\r\n"));
   EXPECT_EQ(instances(*target, *disks), (std::vector<std::wstring>{L"c=System/0", L"d=Data/0"}));
   std::shared_ptr<DCObject> dataDisk = instanceItem(*target, L"d");
   ASSERT_NE(dataDisk, nullptr);
   EXPECT_STREQ(dataDisk->getName().cstr(), L"Disk d free");
   EXPECT_STREQ(dataDisk->getDescription().cstr(), L"Disk Data");
   // The created item is an ordinary one. If it kept the prototype's method, the next poll would
   // try to discover instances from it in turn.
   EXPECT_EQ(dataDisk->getInstanceDiscoveryMethod(), IDM_NONE);
   uint32_t dataDiskId = dataDisk->getId();

   // One poll covers two changes: "c" gets a new display name and "d" is gone. The item of "d"
   // stays but turns to status 1, disabled.
   instancesScript(L"return %{\"c\": \"Windows\"};");
   poll(target);
   EXPECT_TRUE(session.told(L"      Existing instance \"d\" not found, grace period started\r\n"));
   EXPECT_EQ(instances(*target, *disks), (std::vector<std::wstring>{L"c=Windows/0", L"d=Data/1"}));
   EXPECT_STREQ(instanceItem(*target, L"c")->getDescription().cstr(), L"Disk Windows") << "a new name follows the prototype";

   instancesScript(L"return %{\"c\": \"Windows\", \"d\": \"Data\"};");
   poll(target);
   EXPECT_EQ(instances(*target, *disks), (std::vector<std::wstring>{L"c=Windows/0", L"d=Data/0"}));
   // The same id shows that the item was enabled again and not created anew, which would have cut
   // it off from the values collected under the old id.
   EXPECT_EQ(instanceItem(*target, L"d")->getId(), dataDiskId);

   instancesScript(L"return %{\"c\": \"Windows\"};");
   // This poll starts a new grace period for "d"; its start is then moved back by hand. Seven days
   // are 604800 seconds: begun 604740 seconds ago it still has a minute left, begun 604801 seconds
   // ago it is over.
   poll(target);
   instanceItem(*target, L"d")->setInstanceGracePeriodStart(time(nullptr) - 7 * 86400 + 60);
   poll(target);
   EXPECT_EQ(instances(*target, *disks).size(), 2u) << "inside the retention";
   instanceItem(*target, L"d")->setInstanceGracePeriodStart(time(nullptr) - 7 * 86400 - 1);
   session.forget();
   poll(target);
   EXPECT_TRUE(session.told(L"      Existing instance \"d\" not found and will be deleted\r\n"));
   EXPECT_EQ(instances(*target, *disks), (std::vector<std::wstring>{L"c=Windows/0"}));
}

TEST_F(InstanceDiscoveryTest, WithoutRetentionAVanishedInstanceGoesAtOnce)
{
   instancesScript(L"return [\"c\", \"d\"];");
   // The prototype's own retention of 0 wins over the 7 days set in SetUp, so "d" goes in the
   // first poll that misses it, with no disabled stage between.
   auto disks = prototype(target, R"({"instanceDiscoveryMethod": "script", "instanceDiscoveryData": "instances", "instanceRetentionTime": 0})");
   poll(target);
   instancesScript(L"return [\"c\"];");
   poll(target);
   EXPECT_EQ(instances(*target, *disks), (std::vector<std::wstring>{L"c=c/0"}));
}

TEST_F(InstanceDiscoveryTest, AnUnsupportedPrototypeIsDiscoveredADisabledOneIsNot)
{
   instancesScript(L"return [\"c\"];");
   const char *definition = R"({"instanceDiscoveryMethod": "script", "instanceDiscoveryData": "instances"})";
   // Both prototypes come from the same definition, so their status alone accounts for the
   // different outcome.
   auto unsupported = prototype(target, definition);
   unsupported->setStatus(ITEM_STATUS_NOT_SUPPORTED, false, false);
   auto disabled = prototype(target, definition);
   disabled->setStatus(ITEM_STATUS_DISABLED, false, true);
   poll(target);
   EXPECT_EQ(instances(*target, *unsupported), (std::vector<std::wstring>{L"c=c/0"}));
   EXPECT_TRUE(instances(*target, *disabled).empty());
   // The poll marks a prototype busy while working on it and has to release it, or later polls
   // would pass it over.
   EXPECT_FALSE(unsupported->isBusy());
}

TEST_F(InstanceDiscoveryTest, AFailedListOrFilterLeavesTheInstancesAsTheyAre)
{
   instancesScript(L"return [\"c\"];");
   // The filter works for "c", where the left side is true and the unknown function is not
   // reached. For "x" the right side is evaluated and the filter fails while running. So one
   // prototype serves both the good first poll and the failing last one.
   auto disks = prototype(target, R"({"instanceDiscoveryMethod": "script", "instanceDiscoveryData": "instances",
                                      "instanceFilter": "return $1 != \"x\" || no_such_function();"})");
   poll(target);
   instancesScript(L"return no_such_function();");
   poll(target);
   // The literal is split because "e" is a hexadecimal digit and would be read as part of the
   // escape. The "w" of the warnings above is none, so they need no split.
   EXPECT_TRUE(session.told(L"\x7F"
                            L"e      Failed to get instance list\r\n"));
   instancesScript(L"return [\"x\"];");
   poll(target);
   EXPECT_TRUE(session.told(L"\x7F"
                            L"e      Error while filtering instance list\r\n"));
   // The key "c" was in neither later result, yet it is still enabled: a failure says nothing
   // about which instances exist, so no grace period may start.
   EXPECT_EQ(instances(*target, *disks), (std::vector<std::wstring>{L"c=c/0"}));
}

TEST_F(InstanceDiscoveryTest, InternalTableInstancesAreKeyedByRowAndNamedByTheColumn)
{
   // The module entry gets just a name and the table hook; TearDown empties the list, so the hook
   // does not answer in other tests.
   OVMODULE *module = g_moduleList.addPlaceholder();
   wcslcpy(module->name, L"TESTMOD", MAX_MODULE_NAME);
   module->pfGetInternalTable = VolumeTable;
   auto named = prototype(target, R"({"instanceDiscoveryMethod": "internalTable", "instanceDiscoveryData": "Test.Volumes:LABEL"})");
   auto unnamed = prototype(target, R"({"instanceDiscoveryMethod": "internalTable", "instanceDiscoveryData": "Test.Volumes"})");
   poll(target);
   EXPECT_EQ(instances(*target, *named), (std::vector<std::wstring>{L"/=root/0", L"/var=/var/0"}));
   // With no column given the key is also the name: "/=//0" reads as key "/", name "/" and status
   // 0.
   EXPECT_EQ(instances(*target, *unnamed), (std::vector<std::wstring>{L"/=//0", L"/var=/var/0"}));
}

TEST_F(InstanceDiscoveryTest, TheTableNameEndsAtTheLastColonPastTheArguments)
{
   struct Case
   {
      const wchar_t *definition, *table, *column;
   };
   // A colon between the parentheses belongs to the arguments, so "Tab(p:q)" has no column while
   // "Tab(p:q):Col" has one. Without parentheses the last colon decides: "A:B:C" is table "A:B"
   // and column "C". A colon at the very end gives an empty column.
   const Case cases[] = {{L"Tab(p:q):Col", L"Tab(p:q)", L"Col"},
                         {L"Tab(p:q)", L"Tab(p:q)", L""},
                         {L"Tab", L"Tab", L""},
                         {L"A:B:C", L"A:B", L"C"},
                         {L"Tab(a):", L"Tab(a)", L""}};
   for (const Case &c : cases)
   {
      wchar_t table[256], column[256];
      DataCollectionTarget::parseInstanceDiscoveryTableName(c.definition, table, column);
      EXPECT_STREQ(table, c.table) << c.definition;
      EXPECT_STREQ(column, c.column) << c.definition;
   }
}

class AgentInstanceTest : public InstanceDiscoveryTest
{
 protected:
   void SetUp() override
   {
      InstanceDiscoveryTest::SetUp();
      // A fatal failure here ends SetUp and Google Test skips the test body, but TearDown still
      // runs.
      ASSERT_TRUE(agent.start());
      source = Insert(std::make_shared<Node>(L"source", Address(L"127.0.0.1"), 0));
      // No configuration poll runs on this node to find its agent, so the capability and the test
      // agent's port are set by hand.
      source->setCapabilities(NC_IS_NATIVE_AGENT);
      source->setAgentPort(agent.port());
      std::lock_guard<std::mutex> guard(s_agentInstancesLock);
      s_agentInstances = {L"eth0", L"eth1"};
   }
   void TearDown() override
   {
      // The source node is let go and the base class cleans up before the agent stops, so the
      // agent outlasts the objects that talk to it.
      source.reset();
      InstanceDiscoveryTest::TearDown();
      agent.stop();
   }

   std::string fromSource(const char *method, const char *data)
   {
      // The data goes into the JSON text unescaped, so a caller has to escape quotes itself, as
      // the winperf test does.
      return std::string("{\"instanceDiscoveryMethod\": \"") + method + "\", \"instanceDiscoveryData\": \"" + data +
             "\", \"sourceNode\": " + std::to_string(source->getId()) + "}";
   }

   TestAgent agent;
   std::shared_ptr<Node> source;
};

// A node and a generic target read the list through the source node's
// agent, and only once the source node trusts them.
TEST_F(AgentInstanceTest, AnAgentListIsReadThroughASourceNodeThatTrustsTheTarget)
{
   auto collector = Insert(std::make_shared<Collector>(L"collector"));
   const std::vector<std::shared_ptr<DataCollectionTarget>> targets = {target, collector};
   SetServerFlag(AF_CHECK_TRUSTED_OBJECTS);
   for (const auto &owner : targets)
   {
      auto interfaces = prototype(owner, fromSource("agentList", "Test.Instances").c_str());
      // The first poll has to come back empty although the agent would answer: the source node
      // does not trust the owner yet. The second differs in the trust alone.
      poll(owner);
      EXPECT_TRUE(instances(*owner, *interfaces).empty()) << owner->getName();

      IntegerArray<uint32_t> trusted;
      trusted.add(owner->getId());
      source->setTrustedObjects(trusted);
      poll(owner);
      EXPECT_EQ(instances(*owner, *interfaces), (std::vector<std::wstring>{L"eth0=eth0/0", L"eth1=eth1/0"})) << owner->getName();
   }
}

// A sensor reads through its gateway, which lends itself without naming
// the sensor trusted; any other source node must trust it.
TEST_F(AgentInstanceTest, ASensorReadsThroughItsGatewayWithoutBeingTrusted)
{
   SetServerFlag(AF_CHECK_TRUSTED_OBJECTS);
   json_t *request = json_pack("{s:i}", "gatewayNode", static_cast<int>(source->getId()));
   auto sensor = Insert(std::make_shared<Sensor>(L"meter", request));
   json_decref(request);
   // This node leads to the same agent and port as the gateway, so the agent is within reach and
   // missing trust is what leaves the second prototype without instances.
   auto other = Insert(std::make_shared<Node>(L"other", Address(L"127.0.0.1"), 0));
   other->setCapabilities(NC_IS_NATIVE_AGENT);
   other->setAgentPort(agent.port());
   // No source node is named, so the request goes through the sensor's gateway.
   auto throughGateway = prototype(sensor, R"({"instanceDiscoveryMethod": "agentList", "instanceDiscoveryData": "Test.Instances"})");
   std::string otherSource = R"({"instanceDiscoveryMethod": "agentList", "instanceDiscoveryData": "Test.Instances", "sourceNode": )" +
                             std::to_string(other->getId()) + "}";
   auto throughOther = prototype(sensor, otherSource.c_str());
   poll(sensor);
   EXPECT_EQ(instances(*sensor, *throughGateway), (std::vector<std::wstring>{L"eth0=eth0/0", L"eth1=eth1/0"}));
   EXPECT_TRUE(instances(*sensor, *throughOther).empty());
}

TEST_F(AgentInstanceTest, AgentTablesAndPerformanceObjectsListInstances)
{
   auto volumes = prototype(target, fromSource("agentTable", "FileSystem.Volumes:LABEL").c_str());
   // The C++ literal leaves a backslash before each inner quote for the JSON parser, which turns
   // the data into Processor "x". The agent handler above then expects those quotes doubled.
   auto processors = prototype(target, fromSource("winperf", "Processor \\\"x\\\"").c_str());
   poll(target);
   EXPECT_EQ(instances(*target, *volumes), (std::vector<std::wstring>{L"/=root/0", L"/var=/var/0"}));
   EXPECT_EQ(instances(*target, *processors), (std::vector<std::wstring>{L"0=0/0", L"_Total=_Total/0"}));
}

TEST_F(AgentInstanceTest, AnEmptyListPutsEveryInstanceIntoGrace)
{
   auto interfaces = prototype(target, fromSource("agentList", "Test.Instances").c_str());
   poll(target);
   {
      // The inner block releases the lock before the poll. The agent's handler takes the same
      // lock, so holding it here would leave the poll waiting for an answer that cannot come.
      std::lock_guard<std::mutex> guard(s_agentInstancesLock);
      s_agentInstances.clear();
   }
   poll(target);
   EXPECT_EQ(instances(*target, *interfaces), (std::vector<std::wstring>{L"eth0=eth0/1", L"eth1=eth1/1"}));
}

// Only a null element is no instance: an empty line of the list is one.
TEST_F(AgentInstanceTest, AnEmptyListElementIsAnInstance)
{
   {
      std::lock_guard<std::mutex> guard(s_agentInstancesLock);
      s_agentInstances = {L"eth0", L""};
   }
   auto interfaces = prototype(target, fromSource("agentList", "Test.Instances").c_str());
   poll(target);
   // "=/0" is the item with empty key, empty name and status 0. It sorts first because "=" comes
   // before "e".
   EXPECT_EQ(instances(*target, *interfaces), (std::vector<std::wstring>{L"=/0", L"eth0=eth0/0"}));
}

TEST_F(AgentInstanceTest, AMissingSourceNodeGivesNoList)
{
   // No object has the id 99999. That counts as a failure to get the list, which the session is
   // told, and not as an empty list.
   auto interfaces = prototype(target, R"({"instanceDiscoveryMethod": "agentList", "instanceDiscoveryData": "Test.Instances", "sourceNode": 99999})");
   poll(target);
   EXPECT_TRUE(session.told(L"Failed to get instance list"));
   EXPECT_TRUE(instances(*target, *interfaces).empty());
}

// The physical entities of the snmpd's fixture switch (ENTITY-MIB).
TEST_F(InstanceDiscoveryTest, SnmpWalksGiveValuesOrIndexesAsInstances)
{
   target->setPrimaryIPAddress(Address(L"127.0.0.1"));
   target->setSnmpPort(SnmpPeer::get().agentPort());
   target->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   // The column walked is entPhysicalName. Here its value is the key, which the filter sees as $1.
   // The second prototype takes the row's index as key and the value as name, so its filter has to
   // test $2 to pick the same three ports.
   auto values = prototype(target, R"({"instanceDiscoveryMethod": "snmpWalkValues", "instanceDiscoveryData": ".1.3.6.1.2.1.47.1.1.1.1.7",
                                       "instanceFilter": "return $1 like \"Port*\";"})");
   auto indexes = prototype(target, R"({"instanceDiscoveryMethod": "snmpWalkOids", "instanceDiscoveryData": ".1.3.6.1.2.1.47.1.1.1.1.7",
                                        "instanceFilter": "return $2 like \"Port*\";"})");
   poll(target);
   EXPECT_EQ(instances(*target, *values), (std::vector<std::wstring>{L"Port 1/1=Port 1/1/0", L"Port 1/2=Port 1/2/0", L"Port 1/mgmt=Port 1/mgmt/0"}));
   // "5=Port 1/1/0" is index 5, name "Port 1/1" and status 0; the last slash belongs to the test's
   // own format.
   EXPECT_EQ(instances(*target, *indexes), (std::vector<std::wstring>{L"5=Port 1/1/0", L"6=Port 1/2/0", L"9=Port 1/mgmt/0"}));
}
