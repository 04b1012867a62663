// The script class "Tunnel" on tunnels of test agents through the tunnel listener: what the
// agent reported, binding an unbound inbound tunnel to a node under the node's modify right and
// the right to manage tunnels (refused under the read-only context), with its audit record; an
// outbound tunnel that cannot be bound; and the unbound-tunnel hook script binding "$tunnel".
#include "agent-tunnel-fixture.h"

#include "audit-recorder.h"
#include "log-capture.h"
#include "object-script-run.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-script-objects.h>
#include <ovcore-script-objects-vm.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovcore-comm-tunnel-script.h>

#include <ovsl-library.h>
#include <ovsrv-outbound-tunnel.h>

#include <jansson.h>

#include <future>

namespace
{
// Each value picks the security context that Run() builds. The three user values differ in exactly
// one right, so a refused bind can be traced to the right that is absent.
enum class Runner
{
   // Passes a null context to RunObjectScript, which is enough for the attribute reads.
   NONE,
   READ_ONLY,
   ADMIN,     // modify on the node and the right to manage tunnels
   NODE_ONLY, // modify on the node only
   VIEWER,    // the right to manage tunnels but only read on the node
};

// Runs scripts against a tunnel of the fixture's test agent as different users. The user accounts
// belong to the suite and are created once, while their rights on the node are granted anew for
// each test.
class TunnelScriptTest : public AgentTunnelFixture
{
 protected:
   // Hides the base function of the same name, so the base setup has to be called explicitly, and
   // first.
   static void SetUpTestSuite()
   {
      AgentTunnelFixture::SetUpTestSuite();
      // The static ids outlive one pass over the suite. If the suite is set up again in the same
      // process, as with gtest's repeat option, the accounts are kept and not created a second
      // time.
      if (s_admin != 0)
         return;
      ASSERT_EQ(CreateNewUser(L"tunnel-admin", false, &s_admin), static_cast<uint32_t>(RCC_SUCCESS));
      ASSERT_EQ(CreateNewUser(L"tunnel-node-only", false, &s_nodeOnly), static_cast<uint32_t>(RCC_SUCCESS));
      ASSERT_EQ(CreateNewUser(L"tunnel-viewer", false, &s_viewer), static_cast<uint32_t>(RCC_SUCCESS));
      // s_nodeOnly is left out on purpose: it must not hold the right to manage tunnels.
      for (uint32_t user : {s_admin, s_viewer})
      {
         // The "I" format reads a json_int_t from the variable arguments, so the cast is needed to
         // pass a value of the right width.
         json_t *change = json_pack("{s:I}", "systemRights", static_cast<json_int_t>(SYSTEM_ACCESS_MANAGE_TUNNELS));
         json_t *before = nullptr;
         json_t *after = nullptr;
         ASSERT_EQ(ModifyUserDatabaseObjectFromJson(user, change, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
         json_decref(change);
         // The call hands back the before and after states through the two pointers, and they are
         // released here together with the request. json_decref accepts null, so an unset one does
         // no harm.
         json_decref(before);
         json_decref(after);
      }
   }

   void SetUp() override
   {
      AgentTunnelFixture::SetUp();
      // UINT64_MAX sets every access bit, modify included. The viewer below gets read alone, so
      // its bind can fail only on the node's side.
      node->setUserAccess(s_admin, UINT64_MAX);
      node->setUserAccess(s_nodeOnly, UINT64_MAX);
      node->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
   }

   // The script with "$tunnel" and "$node" (the fixture's node).
   std::wstring Run(const wchar_t *source, const std::shared_ptr<AgentTunnel> &tunnel, Runner runner = Runner::NONE)
   {
      // Stays null for Runner::NONE; the other values each get a new context object per run.
      OVSL_SecurityContext *context = nullptr;
      switch (runner)
      {
      case Runner::NONE:
         break;
      case Runner::READ_ONLY:
         context = new OVSL_ReadOnlySecurityContext();
         break;
      case Runner::ADMIN:
         context = new OVSL_UserSecurityContext(s_admin, L"test", 0);
         break;
      case Runner::NODE_ONLY:
         context = new OVSL_UserSecurityContext(s_nodeOnly, L"test", 0);
         break;
      case Runner::VIEWER:
         context = new OVSL_UserSecurityContext(s_viewer, L"test", 0);
         break;
      }
      // The callback puts "$tunnel" into the VM's globals before the script uses it. It holds the
      // tunnel by reference, which is fine because the caller's pointer outlives this call.
      return RunObjectScript(source, node, context,
                             [&tunnel](OVSL_VM *vm) { vm->setGlobalVariable(OVSL_Identifier("$tunnel"), CreateTunnelScriptObject(vm, tunnel)); });
   }

   // Gives null both for no unbound tunnel and for more than one. Polling it therefore waits for
   // exactly one, and a test never picks a tunnel left by another agent by chance.
   static std::shared_ptr<AgentTunnel> onlyUnboundTunnel()
   {
      std::vector<std::shared_ptr<InboundAgentTunnel>> tunnels = GetUnboundTunnels();
      return (tunnels.size() == 1) ? tunnels[0] : nullptr;
   }

   // Zero means "not created yet", which SetUpTestSuite tests on s_admin.
   static inline uint32_t s_admin = 0;
   static inline uint32_t s_nodeOnly = 0;
   static inline uint32_t s_viewer = 0;
};

TEST_F(TunnelScriptTest, AttributesShowWhatTheAgentReported)
{
   uuid agentId = uuid::generate();
   uint8_t hardwareId[20];
   // Fills 0xA0 up to 0xA0 + 19 = 0xB3, all bytes different, so a cut or reordered id would show
   // in the hexadecimal text expected below.
   for (int i = 0; i < 20; i++)
      hardwareId[i] = static_cast<uint8_t>(0xA0 + i);
   Agent *agent = connect(std::string(),
                          [&](OVCPMessage &msg)
                          {
                             msg.setField(VID_PLATFORM_NAME, L"linux-x64");
                             msg.setField(VID_AGENT_BUILD_TAG, L"build-42");
                             msg.setField(VID_AGENT_ID, agentId);
                             msg.setField(VID_HARDWARE_ID, hardwareId, sizeof(hardwareId));
                             msg.setField(VID_AGENT_PROXY, static_cast<int16_t>(1));
                             // The trap proxy flag is set but the SNMP proxy flag is not, so
                             // mixing up the two attributes would fail the table.
                             msg.setField(VID_SNMP_TRAP_PROXY, static_cast<int16_t>(1));
                             // The count has to match the number of address fields that follow, at
                             // the list base and the base plus one.
                             msg.setField(VID_MAC_ADDRESS_COUNT, static_cast<int32_t>(2));
                             msg.setField(VID_MAC_ADDRESS_LIST_BASE, MacAddress::parse(L"00:11:22:33:44:55"));
                             msg.setField(VID_MAC_ADDRESS_LIST_BASE + 1, MacAddress::parse(L"66:77:88:99:AA:BB"));
                          });
   ASSERT_NE(agent, nullptr);
   // The tunnel may show up in the unbound list only after connect() has returned, so the test
   // polls before it takes the pointer.
   ASSERT_TRUE(WaitUntil([] { return onlyUnboundTunnel() != nullptr; }));
   std::shared_ptr<AgentTunnel> tunnel = onlyUnboundTunnel();
   const struct
   {
      const wchar_t *attribute;
      std::wstring expected; // "<type> <value>"
   } cases[] = {
       {L"address", L"object 127.0.0.1"},
       {L"agentBuildTag", L"string build-42"},
       {L"agentId", L"string " + std::wstring(agentId.toString().cstr())},
       {L"agentVersion", L"string 7.0.0"},
       {L"certificateExpirationTime", L"int64 0"},
       {L"guid", L"string " + std::wstring(tunnel->getGuid().toString().cstr())},
       {L"hostname", L"string agent-host.example"},
       {L"inbound", L"boolean true"},
       {L"hardwareId", L"string A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3"},
       {L"id", L"uint32 " + std::to_wstring(tunnel->getId())},
       {L"isAgentProxy", L"boolean true"},
       {L"isBound", L"boolean false"},
       {L"isSnmpProxy", L"boolean false"},
       {L"isSnmpTrapProxy", L"boolean true"},
       {L"isUserAgentInstalled", L"boolean false"},
       {L"macAddresses", L"array 00:11:22:33:44:55,66:77:88:99:AA:BB"},
       {L"platformName", L"string linux-x64"},
       {L"startTime", L"int64 " + std::to_wstring(tunnel->getStartTime())},
       {L"serialNumber", L"string "},
       {L"systemInfo", L"string "},
       {L"systemName", L"string agent-host"},
       {L"zoneUIN", L"int32 0"},
       {L"__class->name", L"string Tunnel"},
   };
   for (const auto &c : cases)
   {
      std::wstring a(c.attribute);
      // An array is joined to give comparable text, while typeof still sees the array itself. For
      // isBound the whole script is "return typeof($tunnel->isBound) .. ' ' .. $tunnel->isBound;",
      // giving "boolean false".
      std::wstring value = (a == L"macAddresses") ? L"$tunnel->macAddresses->join(',')" : L"$tunnel->" + a;
      EXPECT_EQ(Run((L"return typeof($tunnel->" + a + L") .. ' ' .. " + value + L";").c_str(), tunnel), c.expected)
          << std::string(a.begin(), a.end());
   }
   // An unknown attribute ends the script with an error instead of yielding an empty value.
   EXPECT_EQ(Run(L"return $tunnel->noSuchAttribute;", tunnel), L"error 15");
   // The table compares startTime with the tunnel's own getter, which would also match if both
   // were zero.
   EXPECT_GT(tunnel->getStartTime(), 0);
}

// Missing rights make bind() return false to the script, whereas a wrong argument ends the script
// with an error. Neither may leave an audit record or reach the agent.
TEST_F(TunnelScriptTest, BindNeedsModifyOnTheNodeAndTheRightToManageTunnels)
{
   Agent *agent = connect();
   ASSERT_NE(agent, nullptr);
   ASSERT_TRUE(WaitUntil([] { return onlyUnboundTunnel() != nullptr; }));
   std::shared_ptr<AgentTunnel> tunnel = onlyUnboundTunnel();
   const struct
   {
      const char *what;
      Runner runner;
      const wchar_t *source;
      const wchar_t *expected;
      // True where an access check must log its refusal. The argument errors run as ADMIN, so
      // rights cannot be their cause, and must log none.
      bool refusal;
   } refused[] = {
       {"read-only context", Runner::READ_ONLY, L"return $tunnel->bind($node);", L"false", true},
       {"no modify on the node", Runner::VIEWER, L"return $tunnel->bind($node);", L"false", true},
       {"no right to manage tunnels", Runner::NODE_ONLY, L"return $tunnel->bind($node);", L"false", true},
       {"not a node", Runner::ADMIN, L"return $tunnel->bind($tunnel);", L"error 21", false},
       {"a number", Runner::ADMIN, L"return $tunnel->bind(1);", L"error 14", false},
       {"no argument", Runner::ADMIN, L"return $tunnel->bind();", L"error 12", false},
   };
   for (const auto &c : refused)
   {
      // Recorder and log capture are new for each row, so an entry from one row cannot satisfy or
      // spoil the next.
      AuditRecorder recorder;
      LogCapture log(7);
      EXPECT_EQ(Run(c.source, tunnel, c.runner), c.expected) << c.what;
      EXPECT_EQ(log.contains(L"OVSL access validation failed (subsystem="), c.refusal) << c.what;
      EXPECT_TRUE(recorder.records().empty()) << c.what;
   }
   EXPECT_EQ(agent->tunnel.waitForMessage(CMD_BIND_AGENT_TUNNEL, 0, 200), nullptr) << "a refused bind sends nothing";

   AuditRecorder recorder;
   // bind() waits for the agent's reply, and this thread plays the agent. The script therefore
   // runs on a thread of its own, and answerBind() must come before bound.get(), or nobody would
   // answer.
   std::future<std::wstring> bound = std::async(std::launch::async, [&] { return Run(L"return $tunnel->bind($node);", tunnel, Runner::ADMIN); });
   OVCPMessage issued;
   EXPECT_EQ(answerBind(agent, "script-bound", &issued), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_EQ(bound.get(), L"true");
   // The request names the node by its GUID, not by the numeric id used in the audit text.
   EXPECT_EQ(issued.getFieldAsGUID(VID_GUID), node->getGuid());
   // For tunnel 3 and node 100 this reads "Agent tunnel [3] bound to node [100] by script".
   std::wstring audit = L"Agent tunnel [" + std::to_wstring(tunnel->getId()) + L"] bound to node [" + std::to_wstring(node->getId()) +
                        L"] by script";
   EXPECT_EQ(recorder.records().size(), 1u) << recorder.dump();
   EXPECT_TRUE(recorder.contains(audit.c_str())) << recorder.dump();

   // The bind exchange is done: a second bind is out of state.
   LogCapture log(5);
   // Same user and node as the bind that just succeeded, so only the tunnel's state can be the
   // reason for the failure. The script sees false and the code goes to the log.
   EXPECT_EQ(Run(L"return $tunnel->bind($node);", tunnel, Runner::ADMIN), L"false");
   std::wstring failure = L"Tunnel::bind() failed for tunnel [" + std::to_wstring(tunnel->getId()) + L"] and node [" +
                          std::to_wstring(node->getId()) + L"] (RCC = 5)";
   EXPECT_TRUE(log.contains(failure)) << log.dump();
}

TEST_F(TunnelScriptTest, AnOutboundTunnelIsNeverBound)
{
   // Built directly, without a socket or an agent, as the bind is expected to fail before any
   // exchange.
   auto tunnel = std::make_shared<OutboundAgentTunnel>(nullptr, nullptr, INVALID_SOCKET, InetAddress::parse(L"127.0.0.1"), 0, 0, nullptr);
   LogCapture log(5);
   // One run shows both results: "inbound" is false, then bind() returns false even for the user
   // holding both rights.
   EXPECT_EQ(Run(L"return $tunnel->inbound .. ' ' .. $tunnel->bind($node);", tunnel, Runner::ADMIN), L"false false");
   std::wstring failure = L"Tunnel::bind() failed for tunnel [" + std::to_wstring(tunnel->getId()) + L"] and node [" +
                          std::to_wstring(node->getId()) + L"] (RCC = 5)";
   EXPECT_TRUE(log.contains(failure)) << log.dump();
}

TEST_F(TunnelScriptTest, TheUnboundTunnelHookBindsTunnelWithoutAContext)
{
   // Declared before the removal guard, so it is destroyed after the script that was given its
   // address has left the library.
   OVSL_ServerEnv env;
   std::wstring source = L"$tunnel->bind(FindObject(" + std::to_wstring(node->getId()) + L"));";
   // The script gets its own copy of the source text, and it must be in the library before the
   // agent connects, since the new tunnel is what sets off the hook.
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(7001, uuid::generate(), L"Hook::OpenUnboundTunnel", MemCopyStringW(source.c_str()), &env));
   // Takes the hook out even when an ASSERT returns early; left in place, it would try to bind the
   // unbound tunnels of later tests to this node.
   struct HookRemoval
   {
      ~HookRemoval() { GetServerScriptLibrary()->deleteScript(L"Hook::OpenUnboundTunnel"); }
   } removal;
   Agent *agent = connect();
   ASSERT_NE(agent, nullptr);
   OVCPMessage issued;
   // No extra thread is needed here: the test does not call bind() itself, so it is free to answer
   // as the agent.
   EXPECT_EQ(answerBind(agent, "hook-bound", &issued), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_EQ(issued.getFieldAsGUID(VID_GUID), node->getGuid());
}
} // namespace
