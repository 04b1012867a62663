// The device access methods of the script class "Node" against real peers:
// agent actions, metrics, lists and tables of the test agent on 127.0.0.1,
// SSH commands and interactive sessions on the throw-away sshd (its shell
// and its device console) with the test agent as SSH proxy, NETCONF
// operations on the agent's canned devices and on a netconfd behind that
// sshd (each change read back through ncclient), and configurations read
// by a device driver; each with its rights, argument errors and audit records.
// The agent and driver server functions run against the same peers.
#include "netobj-script-fixture.h"

#include "audit-recorder.h"
#include "log-capture.h"
#include "netconfd-peer.h"
#include "network-namespace.h"
#include "process-agent-pool.h"
#include "sshd-peer.h"
#include "test-agent.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>

#include <ovbytestream.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrvagent.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvndd.h>
#include <ovtext.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// Runs scripts against a node "host" on loopback whose agent, SSH server, NETCONF device and
// driver all belong to the test, and compares the script's result with what the peer received and
// what was audited. A test sets the agent's options first and then calls startAgent, which gives
// the node the port the agent got. Check judges one table row by result, security line and audit
// record. Where the request itself matters, the test reads it back from the agent's received
// messages. The NETCONF device fixture adds a netconfd whose datastores are read without going
// through a script.
constexpr uint32_t SSH_KEY_ID = 1;
// The log and the audit records are searched for this text, so it must not occur in them for
// another reason.
constexpr wchar_t SECRET_PASSWORD[] = L"pa55-not-for-logs";

// A switch's command line with paging to turn off, its configuration read
// back as the driver knows it.
class SwitchDriver : public NetworkDeviceDriver
{
 public:
   // Tests turn these two off to make the driver fail. The driver is a member of the fixture,
   // which is constructed anew for each test, so a changed value does not reach the next one.
   bool backupSupported = true;
   bool delivers = true;

   const wchar_t *getName() const override { return L"SCRIPT-TEST-SWITCH"; }
   // The hints steer interactive sessions. The paging command is the first line that the device's
   // history shows in the session tests, and the prompt pattern takes "Password:" or "password:"
   // with optional blanks up to the end of the text.
   void getSSHDriverHints(SSHDriverHints *hints) const override
   {
      hints->enableCommand = "enable";
      hints->enablePromptPattern = "[Pp]assword:\\s*$";
      hints->paginationDisableCommand = "terminal length 0";
   }
   bool hasMetrics() override { return true; }
   // One name is known and the others return DCE_NOT_SUPPORTED, which the script gets as null. The
   // copy is bounded by the caller's size and ends with a terminator.
   uint32_t getMetric(DeviceContext *, NObject *, DriverData *, const wchar_t *name, wchar_t *buffer, size_t size) override
   {
      if (wcscmp(name, L"Temperature") != 0)
         return DCE_NOT_SUPPORTED;
      wcslcpy(buffer, L"37", size);
      return DCE_SUCCESS;
   }
   bool isConfigBackupSupported() override { return backupSupported; }
   // The accented letters are written as UTF-8 bytes, two for each letter, and the script has to
   // return them as single characters. The "t" after the second escape is no hex digit, so the
   // escape ends where it should.
   bool getRunningConfig(DeviceContext *, ByteStream *output) override { return writeConfig(output, "hostname sw1\nrunning \xC3\xA9t\xC3\xA9\n"); }
   bool getStartupConfig(DeviceContext *, ByteStream *output) override { return writeConfig(output, "hostname sw1\nstartup\n"); }

 private:
   // With delivers off nothing is written and false is returned. Otherwise the text goes out
   // without its terminating zero.
   bool writeConfig(ByteStream *output, const char *text) const
   {
      if (!delivers)
         return false;
      output->write(text, strlen(text));
      return true;
   }
};

struct DeviceCase
{
   const char *what;
   ScriptUser user;
   // A string object and not a pointer, because some rows put the source together from the sshd's
   // user and the key number.
   std::wstring source;
   const wchar_t *expected;
   const wchar_t *audit;      // the record's text, or null for none
   // Only rows whose recorded action fails need to name this; it has no effect where audit is
   // null.
   bool auditSuccess = true;
};

// Adds to the tree a node that is its own SSH and NETCONF proxy, so the requests for it reach the
// one test agent, where they can be inspected. The node holds a plain pointer to the driver
// member: driver is declared before host and so outlives the fixture's own reference to the node.
class NodeDeviceScriptTest : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      NetObjScriptTest::SetUp();
      // A peer that closes its end while the process still writes would raise SIGPIPE, whose
      // default action ends the whole test program. Ignored, it becomes an ordinary write error.
      signal(SIGPIPE, SIG_IGN);
      g_agentConnectionThreadPool = ProcessAgentPool();
      // A login to sshd through the agent may take long on a busy machine.
      g_agentCommandTimeout = 4000;
      // The agent knows the private key under its number, here "ssh.key.1", so a request has to
      // carry only the number and not the key.
      agent.config().options["ssh.key." + std::to_string(SSH_KEY_ID)] = SshdPeer::get().keyFile();
      agent.config().options["netconf.127.0.0.1.capabilities"] = "urn:ietf:params:netconf:base:1.0";
      host = Insert(std::make_shared<Node>(L"host", InetAddress::LOOPBACK, 0));
      // No poll runs on this node, so the capabilities that a poll would find are entered by hand.
      host->setCapabilities(NC_IS_NATIVE_AGENT | NC_IS_SSH | NC_IS_NETCONF);
      host->setProxy(ProxyKind::SSH, host->getId());
      host->setProxy(ProxyKind::NETCONF, host->getId());
      host->setSshPort(SshdPeer::get().port());
      // The password is empty, so the key set on the next line is what the login rests on.
      host->setSshCredentials(SshdPeer::get().user().c_str(), L"");
      host->setSshKeyId(SSH_KEY_ID);
      host->setDriver(&driver);
      // The base fixture granted rights on its own six objects only; this node was inserted later
      // and needs entries of its own.
      host->setUserAccess(s_operator, UINT64_MAX);
      host->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
   }
   void TearDown() override
   {
      // The node is let go before the object store is reset, and the agent stops last. Some tests
      // have stopped the agent already and a skipped one never started it, so stop() is also
      // called in those states.
      host.reset();
      NetObjScriptTest::TearDown();
      agent.stop();
   }

   // Starts the agent once the test has set its options.
   void startAgent()
   {
      // The port is known only once the agent listens, so the node gets it afterwards.
      ASSERT_TRUE(agent.start());
      host->setAgentPort(agent.port());
   }

   std::wstring RunOnHost(const std::wstring &source, ScriptUser user = ScriptUser::NONE) { return Run(source.c_str(), host, user); }

   // The result, the security line exactly when the viewer is refused, and
   // the audit records: none, or one of the script's user with the text.
   void Check(const DeviceCase &c)
   {
      // Both observers exist before the script runs and end with this call, so a row sees only its
      // own records. Unlike CheckCase, Check does not rebuild the tree: changed rights, proxies or
      // drivers stay in force for the rows that follow.
      AuditRecorder recorder;
      LogCapture log(7);
      std::wstring result = RunOnHost(c.source, c.user);
      EXPECT_EQ(result, c.expected) << c.what;
      // The same rule as in CheckCase: a viewer who gets a value, such as a driver metric, or an
      // argument error must leave no security line.
      bool refused = (c.user == ScriptUser::VIEWER) && ((result == L"false") || (result == L"null"));
      EXPECT_EQ(log.contains(SECURITY_LINE), refused) << c.what;
      std::vector<std::shared_ptr<OVCPMessage>> records = recorder.records();
      if (c.audit == nullptr)
      {
         EXPECT_TRUE(records.empty()) << c.what << "\n" << recorder.dump();
         return;
      }
      // Without this check records[0] could be read from an empty list. A failed ASSERT leaves
      // only this helper, so the rows after it still run.
      ASSERT_EQ(records.size(), 1u) << c.what << "\n" << recorder.dump();
      // Only the operator and the viewer are told apart here, so a row that expects an audit
      // record has to run as one of them.
      uint32_t user = (c.user == ScriptUser::OPERATOR) ? s_operator : s_viewer;
      // The whole line is compared: subsystem, outcome, user number and text. An action that fails
      // with code 5 gives "[OBJECTS] failure user N: Executed agent action Test.Output on node
      // host by script".
      EXPECT_EQ(AuditRecorder::line(*records[0]), std::wstring(L"[OBJECTS] ") + (c.auditSuccess ? L"success" : L"failure") + L" user " +
                                                      std::to_wstring(user) + L": " + c.audit)
          << c.what;
   }

   TestAgent agent;
   SwitchDriver driver;
   std::shared_ptr<Node> host;
};

// NETCONF on a real device: a netconfd of this test behind the test sshd's
// "netconf" subsystem, with the test agent as NETCONF proxy.
class NodeNetconfDeviceScriptTest : public NodeDeviceScriptTest
{
 protected:
   // The order matters: netconfd has to run before its socket can be named in the agent's options,
   // and the agent starts last. When the tools are missing, the skip leaves this method early and
   // the test body does not run, but TearDown still does.
   void SetUp() override
   {
      NodeDeviceScriptTest::SetUp();
      std::string missing = NetconfdPeer::missing();
      if (!missing.empty())
         GTEST_SKIP() << "no NETCONF device to test against: " << missing;
      REQUIRE_SSHD_PEER();
      netconfd = std::make_unique<NetconfdPeer>();
      ASSERT_TRUE(netconfd->ready()) << "netconfd did not start; its log:\n" << netconfd->log();
      agent.config().options["netconf.127.0.0.1.netconfd"] = netconfd->socket();
      // NETCONF is a subsystem of the same sshd, so the node's NETCONF port is the sshd's port.
      host->setNetconfPort(SshdPeer::get().port());
      startAgent();
   }
   void TearDown() override
   {
      // After a skipped setup the pointer is still null, and reset() then does nothing.
      netconfd.reset();
      NodeDeviceScriptTest::TearDown();
   }

   // A plain text search without parsing XML. A pattern with tags, such as "<name>eth7</name>",
   // matches only if the document has no blanks between tags and text; a bare "eth7" matches
   // wherever it stands.
   static bool Holds(const std::string &document, const char *text) { return document.find(text) != std::string::npos; }

   std::unique_ptr<NetconfdPeer> netconfd;
};

// An interface in the form the device's model asks, its type included.
std::wstring InterfaceConfig(const wchar_t *name, const wchar_t *description)
{
   // Name and description go in unescaped, and callers put the result between single quotes in a
   // script. Both therefore have to be free of markup characters and single quotes; the attributes
   // use double quotes for the same reason.
   return std::wstring(L"<interfaces xmlns=\"urn:ietf:params:xml:ns:yang:ietf-interfaces\"><interface><name>") + name +
          L"</name><description>" + description +
          L"</description><type xmlns:ianaift=\"urn:ietf:params:xml:ns:yang:iana-if-type\">ianaift:ethernetCsmacd</type></interface>"
          L"</interfaces>";
}

std::wstring Field(const OVCPMessage &message, uint32_t id)
{
   // Values are read through a buffer of 4096 characters, and the return value becomes a string
   // object before that buffer goes out of scope.
   wchar_t buffer[4096];
   return message.getFieldAsString(id, buffer, 4096);
}
} // namespace

TEST_F(NodeDeviceScriptTest, AgentActionsRunWithTheirArgumentsAndOutputAndAreAudited)
{
   startAgent();
   // Test.Output takes its first argument as the result code, so 0 succeeds and 5 or 7 fails. The
   // remaining arguments are its output: 'one ', 2.5 and true come back as "one 2.5true", while a
   // failing action gives null even when it printed something. The viewer gets false for a call
   // without arguments, not error 12, because the right is checked first. Without a user the
   // action runs and leaves no record.
   const DeviceCase cases[] = {
       {"a good action", ScriptUser::OPERATOR, L"return $object->executeAgentCommand('Test.Output', 0, 'ignored');", L"true",
        L"Executed agent action Test.Output on node host by script"},
       {"a failing action", ScriptUser::OPERATOR, L"return $object->executeAgentCommand('Test.Output', 5);", L"false",
        L"Executed agent action Test.Output on node host by script", false},
       {"an unknown action", ScriptUser::OPERATOR, L"return $object->executeAgentCommand('No.Such.Action');", L"false",
        L"Executed agent action No.Such.Action on node host by script", false},
       {"output", ScriptUser::OPERATOR, L"return $object->executeAgentCommandWithOutput('Test.Output', '0', 'one ', 2.5, true);",
        L"one 2.5true", L"Executed agent action Test.Output on node host by script"},
       {"output of a failing action", ScriptUser::OPERATOR, L"return $object->executeAgentCommandWithOutput('Test.Output', '7', 'partial');",
        L"null", L"Executed agent action Test.Output on node host by script", false},
       {"no context", ScriptUser::NONE, L"return $object->executeAgentCommand('Test.Output');", L"true", nullptr},
       {"the viewer", ScriptUser::VIEWER, L"return $object->executeAgentCommand('Test.Output');", L"false", nullptr},
       {"the viewer, before the arguments", ScriptUser::VIEWER, L"return $object->executeAgentCommand();", L"false", nullptr},
       {"the viewer, output", ScriptUser::VIEWER, L"return $object->executeAgentCommandWithOutput('Test.Output', '0', 'x');", L"null",
        nullptr},
       {"no arguments", ScriptUser::OPERATOR, L"return $object->executeAgentCommand();", L"error 12", nullptr},
       {"no arguments, output", ScriptUser::OPERATOR, L"return $object->executeAgentCommandWithOutput();", L"error 12", nullptr},
       {"an array argument", ScriptUser::OPERATOR, L"return $object->executeAgentCommand('Test.Output', [1]);", L"error 17", nullptr},
       {"a hash map argument", ScriptUser::OPERATOR, L"return $object->executeAgentCommandWithOutput('Test.Output', 0, {1: 2});", L"error 17",
        nullptr},
       {"a null action", ScriptUser::OPERATOR, L"return $object->executeAgentCommandWithOutput(null);", L"error 17", nullptr},
   };
   for (const DeviceCase &c : cases)
      Check(c);
}

TEST_F(NodeDeviceScriptTest, AnActionGetsAtMost127ArgumentsAndAnUnreachableAgentRunsNothing)
{
   startAgent();
   // The script passes 0 to 199 as arguments, which makes 200. Since they start at 0, the argument
   // at index i has the value i, and the check of index 126 also shows that none was skipped or
   // moved.
   std::wstring source = L"return $object->executeAgentCommand('Test.Output', 0";
   for (int i = 1; i < 200; i++)
      source += L", " + std::to_wstring(i);
   // The call still succeeds: arguments over the limit are dropped and do not make it fail.
   EXPECT_EQ(RunOnHost(source + L");"), L"true");
   std::shared_ptr<OVCPMessage> action = agent.lastReceived(CMD_ACTION);
   ASSERT_NE(action, nullptr);
   EXPECT_EQ(action->getFieldAsUInt32(VID_NUM_ARGS), 127u);
   EXPECT_EQ(Field(*action, VID_LIST_BASE + 126), L"126");

   // A call with the action's name alone has to send a count of 0, so nothing of the long call
   // before it is carried over.
   EXPECT_EQ(RunOnHost(L"return $object->executeAgentCommand('Test.Output');"), L"true");
   action = agent.lastReceived(CMD_ACTION);
   EXPECT_EQ(action->getFieldAsUInt32(VID_NUM_ARGS), 0u);

   // Nothing reached the agent, so nothing is audited.
   agent.stop();
   Check({"a stopped agent", ScriptUser::OPERATOR, L"return $object->executeAgentCommand('Test.Output');", L"false", nullptr});
   Check({"a stopped agent, output", ScriptUser::OPERATOR, L"return $object->executeAgentCommandWithOutput('Test.Output');", L"null",
          nullptr});
}

TEST_F(NodeDeviceScriptTest, AgentMetricsListsTablesAndDriverMetricsAreReadUnderTheirRights)
{
   // The option makes the agent answer this one list with an error code, which the script sees as
   // null, not as an empty array.
   agent.config().options["list:Refused.List"] = std::to_string(ERR_ACCESS_DENIED);
   startAgent();
   // None of these reads leaves an audit record. The viewer's right to read the node is not enough
   // for data from the agent but is enough for the driver's metric. An array as name shows the
   // order of checks: the operator gets error 17, the viewer null.
   const DeviceCase cases[] = {
       {"a metric", ScriptUser::OPERATOR, L"return $object->readAgentParameter('System.Hostname');", L"test-host", nullptr},
       {"an unknown metric", ScriptUser::OPERATOR, L"return $object->readAgentParameter('No.Such.Metric');", L"null", nullptr},
       {"a list", ScriptUser::OPERATOR, L"l = $object->readAgentList('Net.ArpCache'); return l->size .. ' ' .. l[0];",
        L"4 0A0B0C0D0E0F 10.0.0.1 2", nullptr},
       {"a refused list", ScriptUser::OPERATOR, L"return $object->readAgentList('Refused.List');", L"null", nullptr},
       {"a table", ScriptUser::OPERATOR,
        L"t = $object->readAgentTable('Net.Interfaces'); return t->rowCount .. ' ' .. t->get(2, 'NAME');", L"3 eth0", nullptr},
       {"an unknown table", ScriptUser::OPERATOR, L"return $object->readAgentTable('No.Such.Table');", L"null", nullptr},
       {"the viewer, metric", ScriptUser::VIEWER, L"return $object->readAgentParameter('System.Hostname');", L"null", nullptr},
       {"the viewer, list", ScriptUser::VIEWER, L"return $object->readAgentList('Net.ArpCache');", L"null", nullptr},
       {"the viewer, table", ScriptUser::VIEWER, L"return $object->readAgentTable('Net.Interfaces');", L"null", nullptr},
       {"the viewer, before the argument", ScriptUser::VIEWER, L"return $object->readAgentParameter([1]);", L"null", nullptr},
       {"an array name", ScriptUser::OPERATOR, L"return $object->readAgentParameter([1]);", L"error 17", nullptr},
       {"a null list name", ScriptUser::OPERATOR, L"return $object->readAgentList(null);", L"error 17", nullptr},
       {"an array table name", ScriptUser::OPERATOR, L"return $object->readAgentTable([]);", L"error 17", nullptr},
       {"no name", ScriptUser::OPERATOR, L"return $object->readAgentParameter();", L"error 12", nullptr},
       // The driver's metrics need no right.
       {"a driver metric", ScriptUser::VIEWER, L"return $object->readDriverParameter('Temperature');", L"37", nullptr},
       {"an unknown driver metric", ScriptUser::OPERATOR, L"return $object->readDriverParameter('Humidity');", L"null", nullptr},
       {"an array driver metric", ScriptUser::OPERATOR, L"return $object->readDriverParameter([1]);", L"error 17", nullptr},
   };
   for (const DeviceCase &c : cases)
      Check(c);

   // The metric is the one that the first row read as "test-host", so the null comes from the
   // stopped agent alone.
   agent.stop();
   EXPECT_EQ(RunOnHost(L"return $object->readAgentParameter('System.Hostname');"), L"null") << "an agent that cannot be reached";
}

TEST_F(NodeDeviceScriptTest, AgentFunctionsCheckArgumentsBeforeRightsAndShareTheMethodsRequests)
{
   startAgent();
   // The functions take the node as first argument and check in the opposite order to the methods:
   // a viewer who passes null gets error 17, not false, and so no security line is expected. A
   // value that is no object gives 14 as node and a missing argument gives 12. An action that
   // prints nothing returns an empty string, which typeof tells apart from the null of a failure.
   // The long metric keeps 255 characters.
   const DeviceCase cases[] = {
       {"an action", ScriptUser::OPERATOR, L"return AgentExecuteCommand($object, 'Test.Output', 0, 'ignored');", L"true",
        L"Executed agent action Test.Output on node host by script"},
       {"a refused action", ScriptUser::OPERATOR, L"return AgentExecuteCommand($object, 'Test.Output', 5);", L"false",
        L"Executed agent action Test.Output on node host by script", false},
       {"output", ScriptUser::OPERATOR, L"return AgentExecuteCommandWithOutput($object, 'Test.Output', '0', 'one ', 2.5);", L"one 2.5",
        L"Executed agent action Test.Output on node host by script"},
       {"no output is an empty string", ScriptUser::OPERATOR, L"return typeof(AgentExecuteCommandWithOutput($object, 'Test.Output', 0));",
        L"string", L"Executed agent action Test.Output on node host by script"},
       {"the viewer", ScriptUser::VIEWER, L"return AgentExecuteCommand($object, 'Test.Output');", L"false", nullptr},
       {"the viewer, output", ScriptUser::VIEWER, L"return AgentExecuteCommandWithOutput($object, 'Test.Output');", L"null", nullptr},
       {"the viewer, a null argument", ScriptUser::VIEWER, L"return AgentExecuteCommand($object, 'Test.Output', null);", L"error 17", nullptr},
       {"no action", ScriptUser::OPERATOR, L"return AgentExecuteCommand($object);", L"error 12", nullptr},
       {"an array as node", ScriptUser::OPERATOR, L"return AgentExecuteCommand([1], 'Test.Output');", L"error 14", nullptr},
       {"a metric", ScriptUser::OPERATOR, L"return AgentReadParameter($object, 'System.Hostname');", L"test-host", nullptr},
       {"a long metric is cut to its buffer", ScriptUser::OPERATOR, L"return AgentReadParameter($object, 'Test.Long')->length;", L"255",
        nullptr},
       {"an unknown metric", ScriptUser::OPERATOR, L"return AgentReadParameter($object, 'No.Such.Metric');", L"null", nullptr},
       {"a list", ScriptUser::OPERATOR, L"l = AgentReadList($object, 'Net.ArpCache'); return l->size .. ' ' .. l[0];",
        L"4 0A0B0C0D0E0F 10.0.0.1 2", nullptr},
       {"a table", ScriptUser::OPERATOR, L"t = AgentReadTable($object, 'Net.Interfaces'); return classof(t) .. ' ' .. t->rowCount;", L"Table 3",
        nullptr},
       {"an unknown table", ScriptUser::OPERATOR, L"return AgentReadTable($object, 'No.Such.Table');", L"null", nullptr},
       {"the viewer, metric", ScriptUser::VIEWER, L"return AgentReadParameter($object, 'System.Hostname');", L"null", nullptr},
       {"the viewer, list", ScriptUser::VIEWER, L"return AgentReadList($object, 'Net.ArpCache');", L"null", nullptr},
       {"the viewer, table", ScriptUser::VIEWER, L"return AgentReadTable($object, 'Net.Interfaces');", L"null", nullptr},
       {"the viewer, an array name", ScriptUser::VIEWER, L"return AgentReadParameter($object, [1]);", L"error 17", nullptr},
       {"a string as node", ScriptUser::OPERATOR, L"return AgentReadList('host', 'Net.ArpCache');", L"error 14", nullptr},
       {"one argument", ScriptUser::OPERATOR, L"return AgentReadTable($object);", L"error 12", nullptr},
       {"a driver metric under read", ScriptUser::VIEWER, L"return DriverReadParameter($object, 'Temperature');", L"37", nullptr},
       {"an unknown driver metric", ScriptUser::OPERATOR, L"return DriverReadParameter($object, 'Humidity');", L"null", nullptr},
   };
   for (const DeviceCase &c : cases)
      Check(c);

   // The port is a tree object but not a node, so it passes the check for an object and fails the
   // one for the class, which gives 21 where the array and the string above gave 14.
   for (const wchar_t *source : {L"return AgentExecuteCommand($other, 'Test.Output');", L"return AgentReadParameter($other, 'System.Hostname');",
                                 L"return DriverReadParameter($other, 'Temperature');"})
      EXPECT_EQ(Run(source, host, ScriptUser::NONE, port), L"error 21") << "an interface: " << source;
   // The entry is replaced by 0, which takes away even read, the one right that the driver's
   // metric needs. The log line names that right as the lowest bit.
   host->setUserAccess(s_viewer, 0);
   // The capture starts after the table's runs, so the line found below belongs to this one
   // script.
   LogCapture log(7);
   EXPECT_EQ(RunOnHost(L"return DriverReadParameter($object, 'Temperature');", ScriptUser::VIEWER), L"null") << "without read";
   EXPECT_TRUE(log.contains(L"OVSL access validation failed (subsystem=0 requiredAccess=0000000000000001)")) << log.dump();
}

TEST_F(NodeDeviceScriptTest, AnActionFunctionPassesAt126ArgumentsAndAnUnreachableAgentIsNotAudited)
{
   startAgent();
   // 130 arguments: the node, the action and 128 more.
   std::wstring source = L"return AgentExecuteCommand($object, 'Test.Output', 0";
   for (int i = 1; i < 128; i++)
      source += L", " + std::to_wstring(i);
   EXPECT_EQ(RunOnHost(source + L");"), L"true");
   std::shared_ptr<OVCPMessage> action = agent.lastReceived(CMD_ACTION);
   ASSERT_NE(action, nullptr);
   // The function passes one argument fewer than the method. The script gives 0 to 127 after the
   // action, so the last two are dropped and index 125 still holds 125.
   EXPECT_EQ(action->getFieldAsUInt32(VID_NUM_ARGS), 126u);
   EXPECT_EQ(Field(*action, VID_LIST_BASE + 125), L"125");

   // With the agent gone the functions behave like the methods: false or null comes back and no
   // record is written, though the operator has every right.
   agent.stop();
   Check({"a stopped agent", ScriptUser::OPERATOR, L"return AgentExecuteCommand($object, 'Test.Output');", L"false", nullptr});
   Check({"a stopped agent, output", ScriptUser::OPERATOR, L"return AgentExecuteCommandWithOutput($object, 'Test.Output');", L"null", nullptr});
   Check({"a stopped agent, metric", ScriptUser::OPERATOR, L"return AgentReadParameter($object, 'System.Hostname');", L"null", nullptr});
}

TEST_F(NodeDeviceScriptTest, SSHCommandsRunThroughTheProxyAgentAndAreAudited)
{
   REQUIRE_SSHD_PEER();
   startAgent();
   // The exit code of the remote command does not decide the outcome: "exit 3" still returns the
   // line printed before it, and its record says success. The viewer is refused before the
   // argument is looked at, so an array gives null and not error 17.
   const DeviceCase cases[] = {
       {"two lines", ScriptUser::OPERATOR, L"return $object->executeSSHCommand('echo one; echo two')->join('|');", L"one|two",
        L"Executed SSH command \"echo one; echo two\" on node host by script"},
       {"a failing command", ScriptUser::OPERATOR, L"return $object->executeSSHCommand('echo half; exit 3')->join('|');", L"half",
        L"Executed SSH command \"echo half; exit 3\" on node host by script"},
       {"the viewer", ScriptUser::VIEWER, L"return $object->executeSSHCommand('echo one');", L"null", nullptr},
       {"the viewer, before the argument", ScriptUser::VIEWER, L"return $object->executeSSHCommand([1]);", L"null", nullptr},
       {"an array command", ScriptUser::OPERATOR, L"return $object->executeSSHCommand([1]);", L"error 17", nullptr},
       {"no command", ScriptUser::OPERATOR, L"return $object->executeSSHCommand();", L"error 12", nullptr},
   };
   for (const DeviceCase &c : cases)
      Check(c);

   // The login, password and key travel in fields of their own.
   std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_EXECUTE_SSH_COMMAND);
   ASSERT_NE(request, nullptr);
   EXPECT_EQ(Field(*request, VID_USER_NAME), SshdPeer::get().user());
   EXPECT_EQ(request->getFieldAsUInt32(VID_SSH_KEY_ID), SSH_KEY_ID);
   // The command travelled as a request of its own; had it been sent as a list request, the agent
   // would have counted one.
   EXPECT_EQ(agent.countReceived(CMD_GET_LIST), 0u);
}

// The test sshd takes keys only, so a password login fails: the record says
// so, and the password shows in no log line.
TEST_F(NodeDeviceScriptTest, AFailedSSHLoginIsAuditedAndItsPasswordNeverLogged)
{
   REQUIRE_SSHD_PEER();
   startAgent();
   host->setSshCredentials(L"script-password-user", SECRET_PASSWORD);
   // Key number 0 takes the key away, so the login can only try the password.
   host->setSshKeyId(0);
   AuditRecorder recorder;
   // Level 9 instead of the 7 that Check uses takes in more detailed lines as well, where a
   // request's fields would be most likely to show.
   LogCapture log(9);
   EXPECT_EQ(RunOnHost(L"return $object->executeSSHCommand('echo never');", ScriptUser::OPERATOR), L"null");
   // The command did reach the agent and failed at the login there, so one failure is recorded,
   // unlike the case where no proxy node exists.
   ASSERT_EQ(recorder.records().size(), 1u);
   EXPECT_EQ(AuditRecorder::line(*recorder.last()),
             L"[OBJECTS] failure user " + std::to_wstring(s_operator) + L": Executed SSH command \"echo never\" on node host by script");
   std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_EXECUTE_SSH_COMMAND);
   ASSERT_NE(request, nullptr);
   // The password has to arrive at the agent. This shows that it was really in use, without which
   // its absence from log and records would prove nothing.
   EXPECT_EQ(Field(*request, VID_PASSWORD), SECRET_PASSWORD);
   EXPECT_FALSE(log.contains(SECRET_PASSWORD)) << log.dump();
   EXPECT_FALSE(recorder.contains(SECRET_PASSWORD));
}

// A proxy agent reached in clear on another interface could be read by the
// network: it gets no password, so the command is not sent at all.
TEST_F(NodeDeviceScriptTest, APasswordGoesToNoProxyAgentReachedInClear)
{
   REQUIRE_SSHD_PEER();
   // This host's end of a veth pair of the test's own is a link beside loopback.
   NetworkNamespace own("ovnds", PeerNetwork());
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   InetAddress external = own.hostEnd();
   startAgent();
   TestAgent remote;
   // The second agent listens on the address of the host's end of the pair, so the server reaches
   // it by an address other than loopback, although both run on one machine.
   remote.config().listenAddress = external.getAddressV4();
   ASSERT_TRUE(remote.start());
   auto remoteProxy = Insert(std::make_shared<Node>(L"remote-proxy", external, 0));
   remoteProxy->setAgentPort(remote.port());
   remoteProxy->setCapabilities(NC_IS_NATIVE_AGENT);
   // This replaces the node as its own proxy; the first agent keeps running but is no longer the
   // one asked.
   host->setProxy(ProxyKind::SSH, remoteProxy->getId());
   host->setSshCredentials(SshdPeer::get().user().c_str(), SECRET_PASSWORD);
   AuditRecorder recorder;
   LogCapture log(9);
   EXPECT_EQ(RunOnHost(L"return $object->executeSSHCommand('echo never');", ScriptUser::OPERATOR), L"null");
   // Neither of the two ways to run a command may reach the agent: not the SSH request and not the
   // action used for agents that lack it.
   EXPECT_EQ(remote.countReceived(CMD_EXECUTE_SSH_COMMAND), 0u);
   EXPECT_EQ(remote.countReceived(CMD_ACTION), 0u);
   // The refused sending still counts as a failed command, so the operator's attempt is recorded
   // although nothing went out.
   EXPECT_TRUE(recorder.contains(L"failure user " + std::to_wstring(s_operator) + L": Executed SSH command \"echo never\" on node host by script"))
       << recorder.dump();
   EXPECT_FALSE(log.contains(SECRET_PASSWORD)) << log.dump();
   remote.stop();
}

// An agent without the SSH command request runs the command as its
// "SSH.Command" action.
TEST_F(NodeDeviceScriptTest, AnOlderAgentRunsTheCommandAsItsAction)
{
   REQUIRE_SSHD_PEER();
   // The agent now answers this request as unknown. The server has to notice that and try the
   // action within the same script call.
   agent.config().unknownCommands.insert(CMD_EXECUTE_SSH_COMMAND);
   startAgent();
   EXPECT_EQ(RunOnHost(L"return $object->executeSSHCommand('echo one; echo two')->join('|');"), L"one|two");
   // The script's result is the same on both ways, so only the message that the agent got tells
   // which one was taken.
   std::shared_ptr<OVCPMessage> action = agent.lastReceived(CMD_ACTION);
   ASSERT_NE(action, nullptr);
   EXPECT_EQ(Field(*action, VID_ACTION_NAME), L"SSH.Command");
}

TEST_F(NodeDeviceScriptTest, WithoutAnSSHProxyNodeNoCommandRunsAndNothingIsAudited)
{
   startAgent();
   // A node is made and deleted to get a number that did belong to a node and no longer does.
   // Together with 0 this covers a proxy that was never set and one that has vanished.
   auto gone = Insert(std::make_shared<Node>(L"gone", InetAddress::LOOPBACK, 0));
   uint32_t goneId = gone->getId();
   gone->deleteObject();
   gone.reset();
   for (uint32_t proxyId : {0u, goneId})
   {
      host->setProxy(ProxyKind::SSH, proxyId);
      Check({"no proxy node", ScriptUser::OPERATOR, L"return $object->executeSSHCommand('echo one');", L"null", nullptr});
   }
   // The node's own agent was running the whole time. The count of 0 shows that it is not used in
   // place of the missing proxy.
   EXPECT_EQ(agent.countReceived(CMD_EXECUTE_SSH_COMMAND), 0u);
}

TEST_F(NodeDeviceScriptTest, AnInteractiveSessionRunsCommandsOnTheDeviceUntilClosed)
{
   REQUIRE_SSHD_PEER();
   // The sshd has a second port with a device's command line instead of a shell, which the
   // interactive sessions need.
   host->setSshPort(SshdPeer::get().consolePort());
   startAgent();
   AuditRecorder recorder;
   // The history starts with the paging command from the driver's hint, which the session sent on
   // opening. The middle part is read before close(): connected, not privileged, last error 0 and
   // the same node. After close() the session reports false and execute returns null instead of
   // raising an error.
   EXPECT_EQ(RunOnHost(L"s = $object->openSSHSession();"
                       L"h = s->execute('show history')->join('|');"
                       L"before = s->connected .. ' ' .. s->privileged .. ' ' .. s->lastError .. ' ' .. (s->nodeId == $object->id);"
                       L"s->close();"
                       L"return h .. ' / ' .. before .. ' / ' .. s->connected .. ' ' .. (s->execute('show history') == null);",
                       ScriptUser::OPERATOR),
             L"terminal length 0\r|show history\r / true false 0 true / false true");
   // One record for the whole script: neither the paging command that the session sent by itself
   // nor the execute after close() is audited.
   ASSERT_EQ(recorder.records().size(), 1u) << recorder.dump();
   EXPECT_EQ(AuditRecorder::line(*recorder.last()), L"[OBJECTS] success user " + std::to_wstring(s_operator) +
                                                        L": Executed SSH command \"show history\" on node host by script (interactive session)");

   // The two runs open separate sessions, so the first one's raised privilege has no effect on the
   // second, where a wrong password simply gives false.
   EXPECT_EQ(RunOnHost(L"s = $object->openSSHSession(); return s->escalatePrivilege('s3cret') .. ' ' .. s->privileged;"), L"true true");
   EXPECT_EQ(RunOnHost(L"return $object->openSSHSession()->escalatePrivilege('wrong');"), L"false");
}

// A command line longer than the session's 4096-byte buffer reaches the
// device as its first 4095 bytes and the session goes on (the terminal's
// own line holds no more either, so this shows no overrun rather than who
// cut), and the enable passwords, right or wrong, are in no log line at
// any level.
TEST_F(NodeDeviceScriptTest, ALongCommandIsCutAndNoEnablePasswordIsLogged)
{
   REQUIRE_SSHD_PEER();
   host->setSshPort(SshdPeer::get().consolePort());
   startAgent();
   LogCapture log(9);
   // The 5000 letters are executed first and the history is read in the same session. A command
   // that broke the session would thus show in the second call.
   std::wstring history = RunOnHost(L"s = $object->openSSHSession(); s->execute('" + std::wstring(5000, L'a') +
                                        L"'); return s->execute('show history')->join('|');",
                                    ScriptUser::OPERATOR);
   // The expected history has three entries: the paging command, the cut line of 4095 letters, one
   // less than the buffer for its terminator, and the history command itself.
   EXPECT_EQ(history, L"terminal length 0\r|" + std::wstring(4095, L'a') + L"\r|show history\r");
   const wchar_t wrongPassword[] = L"n0t-the-enable-pa55";
   // Both attempts use one session, so "false true" also shows that a wrong password leaves it
   // usable for the right one.
   EXPECT_EQ(RunOnHost(std::wstring(L"s = $object->openSSHSession(); return s->escalatePrivilege('") + wrongPassword +
                       L"') .. ' ' .. s->escalatePrivilege('s3cret');"),
             L"false true");
   EXPECT_FALSE(log.contains(wrongPassword)) << log.dump();
   EXPECT_FALSE(log.contains(L"s3cret")) << log.dump();
}

TEST_F(NodeDeviceScriptTest, SessionArgumentsRightsAndFailures)
{
   REQUIRE_SSHD_PEER();
   host->setSshPort(SshdPeer::get().consolePort());
   startAgent();
   // Opening a session is not audited, only commands run on it are, so even the rows that connect
   // expect no record. Text where a number belongs gives error 19, a null or an array where text
   // belongs gives 17, and too many arguments give 12. For the viewer the right comes first, so
   // four arguments give null.
   const DeviceCase cases[] = {
       {"the node's own login", ScriptUser::OPERATOR, L"return $object->openSSHSession()->connected;", L"true", nullptr},
       {"a login and key of the script's", ScriptUser::OPERATOR,
        L"return $object->openSSHSession('" + SshdPeer::get().user() + L"', '', " + std::to_wstring(SSH_KEY_ID) + L")->connected;", L"true",
        nullptr},
       {"an unknown login", ScriptUser::OPERATOR, L"return $object->openSSHSession('nobody-here', 'x', 0);", L"null", nullptr},
       {"the viewer", ScriptUser::VIEWER, L"return $object->openSSHSession();", L"null", nullptr},
       {"the viewer, before the arguments", ScriptUser::VIEWER, L"return $object->openSSHSession(1, 2, 3, 4);", L"null", nullptr},
       {"a key as text", ScriptUser::OPERATOR, L"return $object->openSSHSession('a', 'b', 'five');", L"error 19", nullptr},
       {"a null login", ScriptUser::OPERATOR, L"return $object->openSSHSession(null);", L"error 17", nullptr},
       {"an array password", ScriptUser::OPERATOR, L"return $object->openSSHSession('a', []);", L"error 17", nullptr},
       {"four arguments", ScriptUser::OPERATOR, L"return $object->openSSHSession('a', 'b', 1, 2);", L"error 12", nullptr},
       {"a time-out as text", ScriptUser::OPERATOR, L"return $object->openSSHSession()->execute('show history', 'soon');", L"error 19",
        nullptr},
       {"an array command", ScriptUser::OPERATOR, L"return $object->openSSHSession()->execute([]);", L"error 17", nullptr},
       {"three execute arguments", ScriptUser::OPERATOR, L"return $object->openSSHSession()->execute('a', 1, 2);", L"error 12", nullptr},
   };
   for (const DeviceCase &c : cases)
      Check(c);

   // Check rebuilds nothing, so this change has to come after the table. The script gets null
   // only; the log line is where the cause can be found.
   host->setProxy(ProxyKind::SSH, 0);
   LogCapture log(5);
   EXPECT_EQ(RunOnHost(L"return $object->openSSHSession();"), L"null");
   EXPECT_TRUE(log.contains(L"openSSHSession: cannot open SSH channel to host [" + std::to_wstring(host->getId()) + L"]")) << log.dump();
}

TEST_F(NodeDeviceScriptTest, NetconfOperationsAreBuiltSentAndAudited)
{
   startAgent();
   // This table needs a type of its own because each row also names the RPC that has to reach the
   // agent. Wrong input, such as an unknown datastore or text that does not parse, is caught
   // before sending and leaves its reason in lastErrorMessage. Names are lowered ('Startup'
   // becomes startup) and a null datastore means running. Reading leaves no record, whereas edits,
   // commits, discards and rpc() do. A confirmed commit passes only with a persist element, as the
   // prefixed row shows.
   struct Case
   {
      const char *what;
      std::wstring source;
      const wchar_t *expected;
      const wchar_t *sent;  // the RPC the agent got, or null for none
      const wchar_t *audit; // the record's text, or null for none
   } cases[] = {
       {"get-config of a datastore in capitals", L"n = $object->openNETCONFSession(); return n->getConfig('CANDIDATE') .. '|' .. n->lastErrorMessage;",
        L"|", L"<get-config><source><candidate/></source></get-config>", nullptr},
       {"a subtree filter", L"return $object->openNETCONFSession()->get('<interfaces/>');", L"",
        L"<get><filter type=\"subtree\"><interfaces/></filter></get>", nullptr},
       {"an XPath filter", L"return $object->openNETCONFSession()->getConfig(null, '/interfaces', 'xpath');", L"",
        L"<get-config><source><running/></source><filter type=\"xpath\" select=\"/interfaces\"/></get-config>", nullptr},
       {"an unknown datastore", L"n = $object->openNETCONFSession(); return (n->getConfig('backup') == null) .. ' ' .. n->lastErrorMessage;",
        L"true Invalid datastore name", nullptr, nullptr},
       {"an unknown filter type", L"n = $object->openNETCONFSession(); return (n->get('x', 'regex') == null) .. ' ' .. n->lastErrorMessage;",
        L"true Invalid filter type", nullptr, nullptr},
       {"a subtree that does not parse", L"n = $object->openNETCONFSession(); return (n->get('<a>') == null) .. ' ' .. n->lastErrorMessage;",
        L"true Invalid subtree filter", nullptr, nullptr},
       {"edit-config without default operation", L"return $object->openNETCONFSession()->editConfig('<system/>', 'Startup', null);", L"true",
        L"<edit-config><target><startup/></target><config><system/></config></edit-config>",
        L"NETCONF edit-config on datastore startup of node host executed by script"},
       {"edit-config with one", L"return $object->openNETCONFSession()->editConfig('<system/>', null, 'Replace');", L"true",
        L"<edit-config><target><running/></target><default-operation>replace</default-operation><config><system/></config></edit-config>",
        L"NETCONF edit-config on datastore running of node host executed by script"},
       {"a bad default operation", L"n = $object->openNETCONFSession(); return n->editConfig('<a/>', null, 'delete') .. ' ' .. n->lastErrorMessage;",
        L"false Invalid default operation", nullptr, nullptr},
       {"a bad configuration", L"n = $object->openNETCONFSession(); return n->editConfig('<a>') .. ' ' .. n->lastErrorMessage;",
        L"false Invalid configuration document", nullptr, nullptr},
       {"commit", L"return $object->openNETCONFSession()->commit();", L"true", L"<commit/>", L"NETCONF commit on node host executed by script"},
       {"discard-changes", L"return $object->openNETCONFSession()->discardChanges();", L"true", L"<discard-changes/>",
        L"NETCONF discard-changes on node host executed by script"},
       {"a persistent confirmed commit", L"return $object->openNETCONFSession()->rpc('<nc:commit xmlns:nc=\"x\"><nc:confirmed/><nc:persist>1</nc:persist></nc:commit>');",
        L"<rpc-reply><nc:commit xmlns:nc=\"x\"><nc:confirmed/><nc:persist>1</nc:persist></nc:commit></rpc-reply>",
        L"<nc:commit xmlns:nc=\"x\"><nc:confirmed/><nc:persist>1</nc:persist></nc:commit>", L"NETCONF RPC nc:commit on node host executed by script"},
       {"a confirmed commit", L"n = $object->openNETCONFSession(); return (n->rpc('<commit><confirmed/></commit>') == null) .. ' ' .. n->lastErrorMessage;",
        L"true Session-scoped operations (lock, unlock, kill-session, close-session, non-persistent confirmed commit) are not supported",
        nullptr, nullptr},
       {"a lock", L"return $object->openNETCONFSession()->rpc('<lock><target><running/></target></lock>');", L"null", nullptr, nullptr},
       {"RPC text that does not parse", L"n = $object->openNETCONFSession(); return (n->rpc('<a') == null) .. ' ' .. n->lastErrorMessage;",
        L"true Invalid RPC content", nullptr, nullptr},
       {"too many get arguments", L"return $object->openNETCONFSession()->get('a', 'subtree', 1);", L"error 12", nullptr, nullptr},
       {"an array filter", L"return $object->openNETCONFSession()->getConfig('running', []);", L"error 17", nullptr, nullptr},
       {"no configuration", L"return $object->openNETCONFSession()->editConfig();", L"error 12", nullptr, nullptr},
       {"a null configuration", L"return $object->openNETCONFSession()->editConfig(null);", L"error 17", nullptr, nullptr},
       {"an array RPC", L"return $object->openNETCONFSession()->rpc([]);", L"error 17", nullptr, nullptr},
   };
   for (const Case &c : cases)
   {
      // The agent keeps what it received, so without this a row that must send nothing would find
      // the request of the row before it.
      agent.clearReceived();
      AuditRecorder recorder;
      EXPECT_EQ(RunOnHost(c.source, ScriptUser::OPERATOR), c.expected) << c.what;
      std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_NETCONF_EXECUTE_RPC);
      // The three cases keep a missing request from being read through a null pointer: nothing
      // expected, something expected but absent, and a request whose RPC text is compared.
      if (c.sent == nullptr)
         EXPECT_EQ(request, nullptr) << c.what;
      else if (request == nullptr)
         ADD_FAILURE() << c.what << ": nothing sent";
      else
         EXPECT_EQ(Field(*request, VID_LIST_BASE), c.sent) << c.what;
      if (c.audit == nullptr)
         EXPECT_TRUE(recorder.records().empty()) << c.what << "\n" << recorder.dump();
      else
         EXPECT_TRUE(recorder.contains(L"success user " + std::to_wstring(s_operator) + L": " + c.audit)) << c.what << "\n" << recorder.dump();
   }
}

TEST_F(NodeDeviceScriptTest, NetconfFailuresLeaveTheirReasonAndASuccessClearsIt)
{
   // The option makes RPCs to the loopback device end in this error, although the agent itself can
   // be reached.
   agent.config().options["netconf.127.0.0.1.error"] = std::to_string(ERR_AUTH_FAILED);
   startAgent();
   // The expected wording is taken from the same table of error texts, so a changed text does not
   // break the test.
   std::wstring reason = AgentErrorCodeToText(ERR_AUTH_FAILED);
   AuditRecorder recorder;
   // The result reads in order: get() gave null, the reason, commit() gave false, rpc() gave null,
   // and the session names its node.
   EXPECT_EQ(RunOnHost(L"n = $object->openNETCONFSession(); return (n->get() == null) .. ' ' .. n->lastErrorMessage .. ' ' .. n->commit() .. ' ' .."
                       L"(n->rpc('<get/>') == null) .. ' ' .. (n->nodeId == $object->id);",
                       ScriptUser::OPERATOR),
             L"true " + reason + L" false true true");
   // The operations that are audited on success are audited on failure too, with the outcome
   // "failure".
   EXPECT_TRUE(recorder.contains(L"failure user " + std::to_wstring(s_operator) + L": NETCONF commit on node host executed by script"));
   EXPECT_TRUE(recorder.contains(L"failure user " + std::to_wstring(s_operator) + L": NETCONF RPC get on node host executed by script"));

   // The option is removed while the agent runs, so the next RPC succeeds. The script first leaves
   // "Invalid datastore name" behind and then calls get(), so the empty brackets show that a
   // success wipes the older reason.
   agent.config().options.erase("netconf.127.0.0.1.error");
   EXPECT_EQ(RunOnHost(L"n = $object->openNETCONFSession(); n->getConfig('backup'); n->get(); return '[' .. n->lastErrorMessage .. ']';"),
             L"[]");
   Check({"the viewer", ScriptUser::VIEWER, L"return $object->openNETCONFSession();", L"null", nullptr});
}

// Opening a session takes control; every change of the device's
// configuration also takes uploadDeviceConfig, and a refused change is not sent.
TEST_F(NodeDeviceScriptTest, NetconfChangesNeedTheRightToChangeTheDevicesConfiguration)
{
   startAgent();
   // The viewer gets what it takes to open a session and read through it, but not the right to
   // upload. A refusal below thus comes from the operation and not from opening the session.
   host->setUserAccess(s_viewer, OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL | ACCESS_READ_NETCONF);
   const DeviceCase refused[] = {
       {"edit-config", ScriptUser::VIEWER, L"return $object->openNETCONFSession()->editConfig('<system/>');", L"false", nullptr},
       {"commit", ScriptUser::VIEWER, L"return $object->openNETCONFSession()->commit();", L"false", nullptr},
       {"discard-changes", ScriptUser::VIEWER, L"return $object->openNETCONFSession()->discardChanges();", L"false", nullptr},
       {"an RPC", ScriptUser::VIEWER, L"return $object->openNETCONFSession()->rpc('<get/>');", L"null", nullptr},
   };
   for (const DeviceCase &c : refused)
   {
      agent.clearReceived();
      // The false or null of these rows counts as a refusal, so Check also demands the security
      // line for each of them.
      Check(c);
      EXPECT_EQ(agent.lastReceived(CMD_NETCONF_EXECUTE_RPC), nullptr) << c.what;
   }
   // The whole entry is replaced, so the right to read by NETCONF is gone again: a commit works
   // with control and upload alone. The record then names the viewer as its user.
   host->setUserAccess(s_viewer, OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL | ACCESS_UPLOAD_DEVICE_CONFIG);
   Check({"commit with the right", ScriptUser::VIEWER, L"return $object->openNETCONFSession()->commit();", L"true",
          L"NETCONF commit on node host executed by script"});
}

// A configuration shows the device's secrets: it takes readDeviceConfig
// beside control.
TEST_F(NodeDeviceScriptTest, ConfigurationsComeFromTheDriverUnderControlAndReadDeviceConfig)
{
   startAgent();
   // The accented text has to come back as characters and not as the bytes the driver wrote.
   // Reading a configuration leaves no audit record.
   const DeviceCase cases[] = {
       {"running", ScriptUser::OPERATOR, L"return $object->getRunningConfig();", L"hostname sw1\nrunning \u00E9t\u00E9\n", nullptr},
       {"startup", ScriptUser::OPERATOR, L"return $object->getStartupConfig();", L"hostname sw1\nstartup\n", nullptr},
       {"the viewer", ScriptUser::VIEWER, L"return $object->getRunningConfig();", L"null", nullptr},
   };
   for (const DeviceCase &c : cases)
      Check(c);

   // Either of the two rights alone gives null; only both together return the text.
   const struct
   {
      uint64_t rights;
      const wchar_t *expected;
   } rightCases[] = {
       {OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL, L"null"},
       {OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DEVICE_BACKUP, L"null"},
       {OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL | OBJECT_ACCESS_READ_DEVICE_BACKUP, L"hostname sw1\nstartup\n"},
   };
   for (const auto &c : rightCases)
   {
      // Each call replaces the viewer's earlier entry, so a row does not inherit rights from the
      // one before it.
      host->setUserAccess(s_viewer, c.rights);
      EXPECT_EQ(RunOnHost(L"return $object->getStartupConfig();", ScriptUser::VIEWER), c.expected) << std::hex << c.rights;
   }

   // From here the causes of failure go from the driver outwards: it cannot deliver, it offers no
   // backup, and at last the node has no driver. The script cannot tell them apart, as each gives
   // null.
   driver.delivers = false;
   EXPECT_EQ(RunOnHost(L"return $object->getRunningConfig();"), L"null") << "a driver that fails";
   driver.backupSupported = false;
   EXPECT_EQ(RunOnHost(L"return $object->getStartupConfig();"), L"null") << "a driver without configuration backup";
   host->setDriver(nullptr);
   EXPECT_EQ(RunOnHost(L"return $object->getRunningConfig();"), L"null") << "no driver";
}

TEST_F(NodeNetconfDeviceScriptTest, ScriptsReadTheDevicesDatastoresWithSubtreeAndXPathFilters)
{
   // Each row names one text that must be there and one that must not. Missing "nacm" shows that
   // other parts of the datastore were filtered out, missing "rpc-reply" that only the data and
   // not its envelope is returned, and missing "seeded" that names came without descriptions.
   const struct
   {
      const char *what;
      std::wstring source;
      const wchar_t *present; // text the data holds
      const wchar_t *absent;  // text it must not hold: the filter worked
   } cases[] = {
       {"a subtree filter",
        L"return $object->openNETCONFSession()->get('<interfaces xmlns=\"urn:ietf:params:xml:ns:yang:ietf-interfaces\"><interface>"
        L"<name>eth0</name></interface></interfaces>');",
        L"<description>seeded</description>", L"nacm"},
       {"an XPath filter", L"return $object->openNETCONFSession()->get('/interfaces/interface[name=\"eth0\"]/description', 'xpath');",
        L"seeded", L"nacm"},
       {"running", L"return $object->openNETCONFSession()->getConfig('running');", L"<name>eth0</name>", L"rpc-reply"},
       {"candidate", L"return $object->openNETCONFSession()->getConfig('candidate');", L"<name>eth0</name>", L"rpc-reply"},
       {"candidate, filtered", L"return $object->openNETCONFSession()->getConfig('candidate', '/interfaces/interface/name', 'xpath');",
        L"<name>eth0</name>", L"seeded"},
   };
   for (const auto &c : cases)
   {
      // The scripts run one after another on the same netconfd and only read, so the order of the
      // rows does not matter.
      std::wstring data = RunOnHost(c.source, ScriptUser::OPERATOR);
      EXPECT_NE(data.find(c.present), std::wstring::npos) << c.what << ": " << std::string(data.begin(), data.end());
      EXPECT_EQ(data.find(c.absent), std::wstring::npos) << c.what << ": " << std::string(data.begin(), data.end());
   }
}

// Each operation runs on a session of its own, so this also shows that
// the candidate outlives the session that changed it.
TEST_F(NodeNetconfDeviceScriptTest, AMergeReachesTheCandidateAndACommitRunningWhileDiscardedChangesGo)
{
   AuditRecorder recorder;
   // The configuration is spliced into the script between single quotes. The brackets around the
   // message make an empty one visible in the result.
   EXPECT_EQ(RunOnHost(L"n = $object->openNETCONFSession(); return n->editConfig('" + InterfaceConfig(L"eth7", L"uplink") +
                           L"', 'candidate', 'merge') .. ' [' .. n->lastErrorMessage .. ']';",
                       ScriptUser::OPERATOR),
             L"true []");
   // The datastore is asked directly and not through a script, so a mistake in the script classes
   // cannot hide itself here.
   std::string candidate = netconfd->datastore("candidate");
   EXPECT_TRUE(Holds(candidate, "<name>eth7</name>") && Holds(candidate, "<description>uplink</description>")) << candidate;
   EXPECT_TRUE(Holds(candidate, "<name>eth0</name>")) << "a merge keeps what it does not name\n" << candidate;
   // An edit of the candidate must not show in running before the commit below.
   EXPECT_FALSE(Holds(netconfd->datastore("running"), "eth7"));
   EXPECT_TRUE(recorder.contains(L"success user " + std::to_wstring(s_operator) +
                                 L": NETCONF edit-config on datastore candidate of node host executed by script"))
       << recorder.dump();

   // The script opens a new session object, which commits what the earlier script left in the
   // candidate.
   EXPECT_EQ(RunOnHost(L"return $object->openNETCONFSession()->commit();", ScriptUser::OPERATOR), L"true");
   std::string running = netconfd->datastore("running");
   EXPECT_TRUE(Holds(running, "<name>eth7</name>") && Holds(running, "<name>eth0</name>")) << running;

   // Here the default operation is left out altogether, which is accepted like the null passed in
   // the canned cases.
   EXPECT_EQ(RunOnHost(L"return $object->openNETCONFSession()->editConfig('" + InterfaceConfig(L"eth8", L"spare") + L"', 'candidate');",
                       ScriptUser::OPERATOR),
             L"true");
   // Without this the check after the discard would also pass if the edit had never arrived.
   ASSERT_TRUE(Holds(netconfd->datastore("candidate"), "<name>eth8</name>"));
   EXPECT_EQ(RunOnHost(L"return $object->openNETCONFSession()->discardChanges();", ScriptUser::OPERATOR), L"true");
   // The variable still holds the text from before the commit, so it has to be fetched again. eth7
   // remains because the commit had already put it into running.
   candidate = netconfd->datastore("candidate");
   EXPECT_FALSE(Holds(candidate, "eth8")) << candidate;
   EXPECT_TRUE(Holds(candidate, "<name>eth7</name>")) << "discarding goes back to running\n" << candidate;
}

TEST_F(NodeNetconfDeviceScriptTest, TheDevicesRpcErrorsAndRefusedOperationsLeaveTheDatastoresAlone)
{
   // speed is no leaf of an interface's configuration: the device refuses it.
   const std::wstring badInterface = L"<interfaces xmlns=\"urn:ietf:params:xml:ns:yang:ietf-interfaces\"><interface><name>eth9</name>"
                                     L"<speed>fast</speed></interface></interfaces>";
   // The text parses as XML, so the server sends it; the refusal can only come from the device's
   // model.
   std::wstring outcome = RunOnHost(L"n = $object->openNETCONFSession(); return n->editConfig('" + badInterface + L"', 'candidate') .. ' ' .. "
                                    L"n->lastErrorMessage;",
                                    ScriptUser::OPERATOR);
   // Searching backwards from position 0 compares the beginning of the text only, so this asks for
   // the prefix "false ". What follows it is the device's message, whose wording the test does not
   // fix.
   ASSERT_EQ(outcome.rfind(L"false ", 0), 0u) << std::string(outcome.begin(), outcome.end());
   std::wstring deviceError = outcome.substr(wcslen(L"false "));
   EXPECT_FALSE(deviceError.empty());
   // The same configuration is sent as a raw RPC. Where editConfig() returns only false, rpc()
   // hands back the reply with its error element, and the script puts lastErrorMessage behind a
   // slash.
   std::wstring reply = RunOnHost(L"n = $object->openNETCONFSession(); return n->rpc('<edit-config><target><candidate/></target><config>" +
                                      badInterface + L"</config></edit-config>') .. ' / ' .. n->lastErrorMessage;",
                                  ScriptUser::OPERATOR);
   EXPECT_NE(reply.find(L"<error-message"), std::wstring::npos) << "rpc() gives the whole reply";
   EXPECT_NE(reply.find(deviceError), std::wstring::npos) << "the device's own error-message is kept\n"
                                                          << std::string(reply.begin(), reply.end());
   // With the separator in front, this finds the message in lastErrorMessage and not merely inside
   // the reply.
   EXPECT_NE(reply.find(L" / " + deviceError), std::wstring::npos);
   // A refused edit must leave nothing behind, not even the interface's name, which was valid by
   // itself.
   EXPECT_FALSE(Holds(netconfd->datastore("candidate"), "eth9"));

   // The two edits above did send RPCs, so the list is emptied for the count of 0 to speak of the
   // lock alone.
   agent.clearReceived();
   EXPECT_EQ(RunOnHost(L"n = $object->openNETCONFSession(); return (n->rpc('<lock><target><candidate/></target></lock>') == null) .. ' ' .. "
                       L"n->lastErrorMessage;",
                       ScriptUser::OPERATOR),
             L"true Session-scoped operations (lock, unlock, kill-session, close-session, non-persistent confirmed commit) are not supported");
   EXPECT_EQ(agent.countReceived(CMD_NETCONF_EXECUTE_RPC), 0u) << "a lock would end with the agent's session: it is never sent";

   // The same rights as in the test with canned devices: opening and reading are allowed, changing
   // is not.
   host->setUserAccess(s_viewer, OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL | ACCESS_READ_NETCONF);
   // One session goes through all four ways to change the device and then reads. The last "true"
   // shows that the refusals before it did not spoil the session for reading.
   EXPECT_EQ(RunOnHost(L"n = $object->openNETCONFSession(); return n->editConfig('" + InterfaceConfig(L"eth5", L"sneaked") + L"', 'candidate') .. ' ' .. "
                           L"n->commit() .. ' ' .. n->discardChanges() .. ' ' .. (n->rpc('<commit/>') == null) .. ' ' .. "
                           L"(n->getConfig('candidate') != null);",
                       ScriptUser::VIEWER),
             L"false false false true true")
       << "without uploadDeviceConfig only reading goes";
   // The script's answers alone would not show a change that was made and then reported as
   // refused, so both datastores are searched as well.
   EXPECT_FALSE(Holds(netconfd->datastore("candidate"), "eth5"));
   EXPECT_FALSE(Holds(netconfd->datastore("running"), "eth5"));
}
