// Management requests against the test agent: each request's answer as the
// caller sees it, and each request's failure with the agent's own code.
#include "agent-test-fixture.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovlog.h>
#include <ovsignature.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtime.h>
#include <ovunicode.h>
#include <ovuuid.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
class ManagementTest : public AgentLinkTest
{
 protected:
   std::filesystem::path root;

   void SetUp() override
   {
      AgentLinkTest::SetUp();
      char folder[] = "/tmp/orvane-mgmt-XXXXXX";
      ASSERT_NE(mkdtemp(folder), nullptr);
      root = folder;
      agentConfig().fileRoot = root.string();
   }

   void TearDown() override
   {
      AgentLinkTest::TearDown();
      std::filesystem::remove_all(root);
   }

   std::shared_ptr<AgentConnection> connected()
   {
      startAgent();
      auto connection = connectToAgent();
      EXPECT_TRUE(connection->isConnected());
      return connection;
   }

   void writeAgentFile(const std::string &content)
   {
      std::ofstream(root / "agent.conf", std::ios::binary) << content;
   }

   std::string readAgentFile()
   {
      std::ifstream file(root / "agent.conf", std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
   }
};

// What the action callback saw, in order: the event and its text as UTF-8.
struct OutputEvent
{
   ActionCallbackEvent event;
   std::string text;
   bool operator==(const OutputEvent &other) const { return event == other.event && text == other.text; }
};

struct OutputRecorder
{
   bool utf8;
   std::vector<OutputEvent> events;

   static void Callback(ActionCallbackEvent event, const void *text, void *context)
   {
      auto *self = static_cast<OutputRecorder *>(context);
      std::string utf8Text;
      if (text != nullptr && self->utf8)
      {
         utf8Text = static_cast<const char *>(text);
      }
      else if (text != nullptr)
      {
         std::unique_ptr<char, decltype(&free)> converted(UTF8StringFromWideString(static_cast<const wchar_t *>(text)), free);
         utf8Text = converted.get();
      }
      self->events.push_back({event, utf8Text});
   }
};

StringList Args(std::initializer_list<const wchar_t *> values)
{
   StringList list;
   for (const wchar_t *value : values)
      list.add(value);
   return list;
}

TEST_F(ManagementTest, ActionOutputArrivesInPiecesBetweenStartAndEnd)
{
   auto connection = connected();
   for (bool utf8 : {true, false})
   {
      OutputRecorder recorder{utf8, {}};
      uint32_t rcc = connection->executeCommand(L"Test.Output", Args({L"7", L"line one", L"Grüße 😀"}), true, OutputRecorder::Callback,
                                                &recorder, utf8);
      EXPECT_EQ(rcc, 7u) << "the end of the output carries the action's code";
      std::vector<OutputEvent> expected = {
         {ACE_CONNECTED, ""}, {ACE_DATA, "line one"}, {ACE_DATA, "Grüße 😀"}, {ACE_DISCONNECTED, ""}};
      EXPECT_EQ(recorder.events, expected) << (utf8 ? "UTF-8" : "wide");
   }
}

TEST_F(ManagementTest, ActionWithoutOutputAnswersOnceAndNeverCallsBack)
{
   auto connection = connected();
   for (const wchar_t *code : {L"0", L"905"})
   {
      OutputRecorder recorder{true, {}};
      uint32_t rcc = connection->executeCommand(L"Test.Output", Args({code, L"ignored"}), false, OutputRecorder::Callback, &recorder);
      EXPECT_EQ(rcc, wcstoul(code, nullptr, 10));
      EXPECT_TRUE(recorder.events.empty());
   }
   EXPECT_EQ(agent.countReceived(CMD_COMMAND_OUTPUT), 0u);
   EXPECT_EQ(connection->executeCommand(L"No.Such.Action", StringList()), static_cast<uint32_t>(ERR_UNKNOWN_METRIC));
}

TEST_F(ManagementTest, OutputThatNeverEndsTimesOutAndStillEnds)
{
   auto connection = connected();
   connection->setCommandTimeout(500); // each piece waits ten times this
   OutputRecorder recorder{true, {}};
   uint32_t rcc = connection->executeCommand(L"Test.Hang", StringList(), true, OutputRecorder::Callback, &recorder, true);
   EXPECT_EQ(rcc, static_cast<uint32_t>(ERR_REQUEST_TIMEOUT));
   std::vector<OutputEvent> expected = {{ACE_CONNECTED, ""}, {ACE_DATA, "started"}, {ACE_DISCONNECTED, ""}};
   EXPECT_EQ(recorder.events, expected);
}

TEST_F(ManagementTest, ConfigFileComesBackWithControlCharactersBlanked)
{
   // Form feed and other controls become spaces; tab, line ends and the
   // bytes of non-ASCII characters pass unchanged.
   writeAgentFile("[Core]\tA=1\r\n\x0c\x01Name=Zoë\n");
   auto connection = connected();

   char *content = nullptr;
   ASSERT_EQ(connection->readConfigFile(&content), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_STREQ(content, "[Core]\tA=1\r\n  Name=Zoë\n");
   MemFree(content);

   ASSERT_EQ(connection->readEffectiveConfig(&content), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_STREQ(content, "[Core]\tA=1\r\n\x0c\x01Name=Zoë\n");
   MemFree(content);

   EXPECT_EQ(connection->writeConfigFile("Server=10.0.0.1\nName=Zoë\n"), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_EQ(readAgentFile(), "Server=10.0.0.1\nName=Zoë\n") << "written without a terminator";
}

TEST_F(ManagementTest, RemoteTimeGivesTheAgentsOffset)
{
   agentConfig().clockOffsetMs = -3000;
   auto connection = connected();
   int64_t before = GetCurrentTimeMs();
   int64_t remoteTime = 0;
   int32_t offset = 0;
   uint32_t rtt = 99999;
   bool syncAllowed = false;
   ASSERT_EQ(connection->getRemoteSystemTime(&remoteTime, &offset, &rtt, &syncAllowed), static_cast<uint32_t>(ERR_SUCCESS));
   int64_t after = GetCurrentTimeMs();
   EXPECT_GE(remoteTime, before - 3000);
   EXPECT_LE(remoteTime, after - 3000);
   EXPECT_NEAR(offset, -3000, 100);
   EXPECT_LE(rtt, static_cast<uint32_t>(after - before));
   EXPECT_TRUE(syncAllowed);
}

TEST_F(ManagementTest, ClockIsSetOnlyWhenItDriftsHalfASecond)
{
   struct DriftCase
   {
      int64_t offsetMs;
      bool synchronized;
   };
   const DriftCase cases[] = {{400, false}, {-400, false}, {600, true}, {-600, true}};
   for (const DriftCase &c : cases)
   {
      agentConfig().clockOffsetMs = c.offsetMs;
      startAgent();
      auto connection = connectToAgent();
      int64_t before = GetCurrentTimeMs();
      EXPECT_EQ(connection->synchronizeTime(), static_cast<uint32_t>(ERR_SUCCESS)) << c.offsetMs;
      int64_t after = GetCurrentTimeMs();
      EXPECT_EQ(agent.countReceived(CMD_GET_SYSTEM_TIME), 5u);
      ASSERT_EQ(agent.countReceived(CMD_SYNCHRONIZE_TIME), c.synchronized ? 1u : 0u) << c.offsetMs;
      if (c.synchronized)
      {
         std::shared_ptr<OVCPMessage> sync = agent.lastReceived(CMD_SYNCHRONIZE_TIME);
         EXPECT_GE(sync->getFieldAsInt64(VID_TIMESTAMP), before);
         EXPECT_LE(sync->getFieldAsInt64(VID_TIMESTAMP), after);
         EXPECT_TRUE(sync->isFieldExist(VID_ONE_WAY_DELAY));
         EXPECT_LE(sync->getFieldAsInt32(VID_ONE_WAY_DELAY), (after - before) / 2);
         EXPECT_NEAR(static_cast<double>(agentConfig().clockOffsetMs), 0.0, 100.0) << "the agent took the server's time";
      }
      connection->disconnect();
      agent.stop();
      agent.clearReceived();
   }
}

TEST_F(ManagementTest, DeliverySwitchesAndEnvironmentReachTheAgent)
{
   auto connection = connected();
   EXPECT_EQ(connection->enableTraps(), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_TRUE(connection->isTrapAcknowledgementEnabled());
   EXPECT_EQ(agent.lastReceived(CMD_ENABLE_AGENT_TRAPS)->getFieldAsInt16(VID_TRAP_ACKNOWLEDGEMENT), 1);

   EXPECT_EQ(connection->enableFileUpdates(), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_TRUE(connection->isFileUpdateConnection());

   StringMap variables;
   variables.set(L"PATH", L"/usr/bin");
   variables.set(L"GREETING", L"Grüße");
   EXPECT_EQ(connection->setEnvironmentVariables(variables), static_cast<uint32_t>(ERR_SUCCESS));
   StringMap received;
   received.addAllFromMessage(*agent.lastReceived(CMD_SET_ENVIRONMENT_VARIABLES), VID_LIST_BASE, VID_NUM_ELEMENTS);
   EXPECT_EQ(received.size(), 2);
   EXPECT_STREQ(received.get(L"GREETING"), L"Grüße");
   EXPECT_STREQ(received.get(L"PATH"), L"/usr/bin");
}

uint64_t BigEndianTime(const uint8_t *bytes)
{
   uint64_t value = 0;
   for (int i = 0; i < 8; i++)
      value = (value << 8) | bytes[i];
   return value;
}

TEST_F(ManagementTest, ComponentTokenIsSignedAndItsKeyNeverLogged)
{
   const char *key = "Token-Key-7f3a";
   agentConfig().options["componentTokenKey"] = key;
   auto connection = connected();
   ovlog_set_debug_level_tag(L"agent.conn", 9);

   uint32_t wrongKeyRcc = connection->setComponentToken("Other", 60, "not the agent's key");
   time_t before = time(nullptr);
   uint32_t rcc = connection->setComponentToken("ComponentNameOf17", 3600, key);
   time_t after = time(nullptr);

   EXPECT_EQ(wrongKeyRcc, static_cast<uint32_t>(ERR_ACCESS_DENIED));
   EXPECT_EQ(rcc, static_cast<uint32_t>(ERR_SUCCESS)) << "the agent checked the signature";

   std::shared_ptr<OVCPMessage> sent = agent.lastReceived(CMD_SET_COMPONENT_TOKEN);
   size_t size = 0;
   const uint8_t *token = sent->getBinaryFieldPtr(VID_TOKEN, &size);
   ASSERT_EQ(size, 96u);
   EXPECT_EQ(std::string(reinterpret_cast<const char *>(token), 16), std::string("ComponentNameOf\0", 16)) << "cut to 15 characters";
   uint64_t issued = BigEndianTime(token + 24);
   EXPECT_GE(issued, static_cast<uint64_t>(before));
   EXPECT_LE(issued, static_cast<uint64_t>(after));
   EXPECT_EQ(BigEndianTime(token + 16), issued + 3600);
   EXPECT_TRUE(std::all_of(token + 32, token + 64, [](uint8_t b) { return b == 0; }));
   EXPECT_TRUE(ValidateMessageSignature(token, 64, reinterpret_cast<const uint8_t *>(key), strlen(key), token + 64));

   bool issuedLine = false;
   for (const std::wstring &line : debugLines())
   {
      EXPECT_EQ(line.find(L"Token-Key"), std::wstring::npos) << "a key reached the log";
      EXPECT_EQ(line.find(L"not the agent"), std::wstring::npos) << "a key reached the log";
      issuedLine |= line == L"Issuing component token (component=ComponentNameOf17, expiration=3600)";
   }
   EXPECT_TRUE(issuedLine);
}

TEST_F(ManagementTest, ScreenshotOfASession)
{
   auto connection = connected();
   uint8_t *data = nullptr;
   size_t size = 0;
   ASSERT_EQ(connection->takeScreenshot(L"Console", &data, &size), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_EQ(std::string(reinterpret_cast<char *>(data), size), "PNG:Console");
   MemFree(data);
}

TEST_F(ManagementTest, PolicyInventoryInBothTypeFormats)
{
   for (const char *format : {"new", "old"})
   {
      agentConfig().options["policyTypeFormat"] = format;
      startAgent();
      auto connection = connectToAgent();
      AgentPolicyInfo *inventory = nullptr;
      ASSERT_EQ(connection->getPolicyInventory(&inventory), static_cast<uint32_t>(ERR_SUCCESS)) << format;
      ASSERT_EQ(inventory->size(), 2);
      EXPECT_EQ(inventory->isNewTypeFormat(), strcmp(format, "new") == 0);
      EXPECT_STREQ(inventory->getType(0), L"AgentConfig") << format;
      EXPECT_STREQ(inventory->getType(1), L"LogParserConfig") << format;
      EXPECT_STREQ(inventory->getServerInfo(1), L"test server");
      EXPECT_EQ(inventory->getServerId(1), 1001u);
      EXPECT_EQ(inventory->getVersion(1), 4);
      EXPECT_EQ(inventory->getHash(1)[15], 0xA1);
      uuid second = inventory->getGuid(1);
      EXPECT_EQ(second.getValue()[0], 2);
      EXPECT_TRUE(inventory->getGuid(2).isNull());
      EXPECT_EQ(inventory->getHash(2), nullptr);

      EXPECT_EQ(connection->uninstallPolicy(second), static_cast<uint32_t>(ERR_SUCCESS));
      EXPECT_EQ(agent.lastReceived(CMD_UNINSTALL_AGENT_POLICY)->getFieldAsGUID(VID_GUID), second);
      EXPECT_EQ(connection->uninstallPolicy(uuid::generate()), static_cast<uint32_t>(ERR_BAD_ARGUMENTS));
      delete inventory;
      connection->disconnect();
      agent.stop();
   }
}

TEST_F(ManagementTest, AIToolsAndTheirFailures)
{
   auto connection = connected();
   char *schema = nullptr;
   ASSERT_EQ(connection->getAIKit(&schema), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_STREQ(schema, "{\"tools\":[{\"name\":\"echo\"}]}");
   MemFree(schema);

   char *result = nullptr;
   uint32_t toolError = 99;
   EXPECT_EQ(connection->executeAITool("echo", "{\"text\":\"Grüße\"}", &result, &toolError), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_STREQ(result, "{\"text\":\"Grüße\"}");
   EXPECT_EQ(toolError, 0u);
   MemFree(result);

   // A failed run keeps the tool's own explanation.
   EXPECT_EQ(connection->executeAITool("nosuch", "{}", &result, &toolError), static_cast<uint32_t>(ERR_UNKNOWN_METRIC));
   EXPECT_STREQ(result, "{\"error\":\"no such tool\"}");
   EXPECT_EQ(toolError, 2u);
   MemFree(result);

   agentConfig().options["aiSchema"] = "missing";
   schema = reinterpret_cast<char *>(1);
   EXPECT_EQ(connection->getAIKit(&schema), static_cast<uint32_t>(ERR_MALFORMED_RESPONSE));
   EXPECT_EQ(schema, nullptr);

   std::vector<std::wstring> lines = debugLines();
   for (const wchar_t *expected : {L"executeAITool(nosuch): agent returned error 404 (Unknown metric)", L"getAIKit: schema field missing in response"})
      EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

// Runs one request; *outputsEmpty tells whether its outputs are null (or 0) afterwards.
typedef std::function<uint32_t(AgentConnection &, bool *outputsEmpty)> RequestCall;

struct RequestCase
{
   const char *name;
   uint16_t code;
   bool checksConnected;
   RequestCall call;
};

// A request whose one output is a text.
RequestCall TextRequest(uint32_t (AgentConnection::*method)(char **))
{
   return [method](AgentConnection &c, bool *empty) {
      char *text = reinterpret_cast<char *>(1);
      uint32_t rcc = (c.*method)(&text);
      *empty = text == nullptr;
      return rcc;
   };
}

const std::vector<RequestCase> &AllRequests()
{
   static const std::vector<RequestCase> requests = {
      {"executeCommand", CMD_ACTION, true,
       [](AgentConnection &c, bool *) { return c.executeCommand(L"Test.Output", Args({L"0"}), true, nullptr, nullptr); }},
      {"readConfigFile", CMD_READ_AGENT_CONFIG_FILE, true, TextRequest(&AgentConnection::readConfigFile)},
      {"readEffectiveConfig", CMD_READ_EFFECTIVE_AGENT_CONFIG, true, TextRequest(&AgentConnection::readEffectiveConfig)},
      {"writeConfigFile", CMD_WRITE_AGENT_CONFIG_FILE, true, [](AgentConnection &c, bool *) { return c.writeConfigFile("A=1\n"); }},
      {"getRemoteSystemTime", CMD_GET_SYSTEM_TIME, false,
       [](AgentConnection &c, bool *empty) {
          int64_t remoteTime = -1;
          int32_t offset = -1;
          uint32_t rtt = 12345;
          bool syncAllowed = true;
          uint32_t rcc = c.getRemoteSystemTime(&remoteTime, &offset, &rtt, &syncAllowed);
          *empty = remoteTime == -1 && offset == -1 && rtt == 12345 && syncAllowed;
          return rcc;
       }},
      {"synchronizeTime", CMD_GET_SYSTEM_TIME, false, [](AgentConnection &c, bool *) { return c.synchronizeTime(); }},
      {"enableTraps", CMD_ENABLE_AGENT_TRAPS, false,
       [](AgentConnection &c, bool *empty) {
          uint32_t rcc = c.enableTraps();
          *empty = !c.isTrapAcknowledgementEnabled();
          return rcc;
       }},
      {"enableFileUpdates", CMD_ENABLE_FILE_UPDATES, false,
       [](AgentConnection &c, bool *empty) {
          uint32_t rcc = c.enableFileUpdates();
          *empty = !c.isFileUpdateConnection();
          return rcc;
       }},
      {"setEnvironmentVariables", CMD_SET_ENVIRONMENT_VARIABLES, false,
       [](AgentConnection &c, bool *) { return c.setEnvironmentVariables(StringMap()); }},
      {"setComponentToken", CMD_SET_COMPONENT_TOKEN, false, [](AgentConnection &c, bool *) { return c.setComponentToken("c", 60, "k"); }},
      {"takeScreenshot", CMD_GET_SCREENSHOT, false,
       [](AgentConnection &c, bool *empty) {
          uint8_t *data = reinterpret_cast<uint8_t *>(1);
          size_t size = 5;
          uint32_t rcc = c.takeScreenshot(L"Console", &data, &size);
          *empty = data == nullptr && size == 0;
          return rcc;
       }},
      {"getPolicyInventory", CMD_GET_POLICY_INVENTORY, false,
       [](AgentConnection &c, bool *empty) {
          AgentPolicyInfo *inventory = reinterpret_cast<AgentPolicyInfo *>(1);
          uint32_t rcc = c.getPolicyInventory(&inventory);
          *empty = inventory == nullptr;
          return rcc;
       }},
      {"uninstallPolicy", CMD_UNINSTALL_AGENT_POLICY, false, [](AgentConnection &c, bool *) { return c.uninstallPolicy(uuid::generate()); }},
      {"getAIKit", CMD_GET_AI_TOOLS, true, TextRequest(&AgentConnection::getAIKit)},
      {"executeAITool", CMD_EXECUTE_AI_TOOL, true,
       [](AgentConnection &c, bool *empty) {
          char *result = reinterpret_cast<char *>(1);
          uint32_t toolError = 7;
          uint32_t rcc = c.executeAITool("echo", "{}", &result, &toolError);
          *empty = result == nullptr && toolError == 0;
          return rcc;
       }},
   };
   return requests;
}

TEST_F(ManagementTest, EveryRequestReportsTheAgentsErrorAndLeavesItsOutputsEmpty)
{
   for (const RequestCase &request : AllRequests())
      agentConfig().unknownCommands.insert(request.code);
   auto connection = connected();
   for (const RequestCase &request : AllRequests())
   {
      bool empty = true;
      EXPECT_EQ(request.call(*connection, &empty), static_cast<uint32_t>(ERR_UNKNOWN_COMMAND)) << request.name;
      EXPECT_TRUE(empty) << request.name;
   }
}

TEST_F(ManagementTest, WithoutAConnectionNothingIsSent)
{
   startAgent();
   auto connection = createConnection();
   for (const RequestCase &request : AllRequests())
   {
      bool empty = true;
      uint32_t expected = request.checksConnected ? ERR_NOT_CONNECTED : ERR_CONNECTION_BROKEN;
      EXPECT_EQ(request.call(*connection, &empty), expected) << request.name;
      EXPECT_TRUE(empty) << request.name;
   }
   EXPECT_TRUE(agent.received().empty());
}
} // namespace
