// The test agent's management requests: actions to run, its configuration
// file (agent.conf in fileRoot; the option "configAccess" "denied" refuses
// both reads with ERR_ACCESS_DENIED), its clock (offset by clockOffsetMs),
// delivery switches, environment, component tokens (signed with the option
// "componentTokenKey"), screenshots, policies installed and deployed (the option
// "policyTypeFormat" "old" sends and takes numeric types) and AI tools (the option
// "aiSchema" "missing" leaves the schema out) and user agent notifications,
// new and recalled ones kept unanswered.
#include "test-agent-actions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsignature.h>
#include <ovsrv-agent-errors.h>
#include <ovtime.h>
#include <ovuuid.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

// First argument the code to end with, every further one a piece of output.
static uint32_t TestAgentOutputAction(TestAgentSession &, const StringList &args, TestAgentActionOutput &output)
{
   for (int i = 1; i < args.size(); i++)
   {
      std::unique_ptr<char, decltype(&free)> text(args.getUTF8String(i), free);
      output.write(text.get());
   }
   return (args.size() > 0) ? static_cast<uint32_t>(wcstoul(args.get(0), nullptr, 10)) : ERR_SUCCESS;
}
static TestAgentActionRegistration s_outputAction(L"Test.Output", TestAgentOutputAction);

// Writes once, then runs until the connection goes: its output never ends.
static uint32_t TestAgentHangingAction(TestAgentSession &session, const StringList &, TestAgentActionOutput &output)
{
   output.write("started");
   while (!session.isClosed())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   return ERR_SUCCESS;
}
static TestAgentActionRegistration s_hangingAction(L"Test.Hang", TestAgentHangingAction);

static std::string TestAgentConfigPath(const TestAgentSession &session)
{
   return session.config().fileRoot + "/agent.conf";
}

// The file's bytes; false when there is no such file.
static bool TestAgentReadConfig(const TestAgentSession &session, std::string *content)
{
   std::ifstream file(TestAgentConfigPath(session), std::ios::binary);
   if (!file)
      return false;
   content->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
   return true;
}

// ERR_SUCCESS with the file's bytes, or the error a read is refused with.
static uint32_t TestAgentConfigForReading(const TestAgentSession &session, std::string *content)
{
   if (session.config().option("configAccess") == "denied")
      return ERR_ACCESS_DENIED;
   return TestAgentReadConfig(session, content) ? ERR_SUCCESS : ERR_FILE_OPEN_ERROR;
}

static void TestAgentReadConfigFile(TestAgentSession &session, OVCPMessage *request)
{
   std::string content;
   uint32_t rcc = TestAgentConfigForReading(session, &content);
   if (rcc != ERR_SUCCESS)
   {
      session.reply(*request, rcc);
      return;
   }
   session.reply(*request, ERR_SUCCESS, [&content](OVCPMessage &reply) {
      reply.setField(VID_CONFIG_FILE, reinterpret_cast<const uint8_t *>(content.data()), content.size());
   });
}
static TestAgentHandlerRegistration s_readConfigHandler(CMD_READ_AGENT_CONFIG_FILE, TestAgentReadConfigFile);

static void TestAgentReadEffectiveConfig(TestAgentSession &session, OVCPMessage *request)
{
   std::string content;
   uint32_t rcc = TestAgentConfigForReading(session, &content);
   if (rcc != ERR_SUCCESS)
   {
      session.reply(*request, rcc);
      return;
   }
   session.reply(*request, ERR_SUCCESS, [&content](OVCPMessage &reply) { reply.setFieldFromUtf8String(VID_CONFIG_FILE, content.c_str()); });
}
static TestAgentHandlerRegistration s_readEffectiveConfigHandler(CMD_READ_EFFECTIVE_AGENT_CONFIG, TestAgentReadEffectiveConfig);

static void TestAgentWriteConfigFile(TestAgentSession &session, OVCPMessage *request)
{
   size_t size = 0;
   const uint8_t *content = request->getBinaryFieldPtr(VID_CONFIG_FILE, &size);
   std::ofstream file(TestAgentConfigPath(session), std::ios::binary | std::ios::trunc);
   if ((content == nullptr) || !file)
   {
      session.reply(*request, (content == nullptr) ? ERR_MALFORMED_COMMAND : ERR_IO_FAILURE);
      return;
   }
   file.write(reinterpret_cast<const char *>(content), static_cast<std::streamsize>(size));
   file.close();
   session.reply(*request, file ? ERR_SUCCESS : ERR_IO_FAILURE);
}
static TestAgentHandlerRegistration s_writeConfigHandler(CMD_WRITE_AGENT_CONFIG_FILE, TestAgentWriteConfigFile);

static void TestAgentGetSystemTime(TestAgentSession &session, OVCPMessage *request)
{
   int64_t now = GetCurrentTimeMs() + session.config().clockOffsetMs;
   session.reply(*request, ERR_SUCCESS, [now](OVCPMessage &reply) {
      reply.setField(VID_TIMESTAMP, now);
      reply.setField(VID_TIME_SYNC_ALLOWED, static_cast<int16_t>(1));
   });
}
static TestAgentHandlerRegistration s_getTimeHandler(CMD_GET_SYSTEM_TIME, TestAgentGetSystemTime);

// The agent's clock takes the server's time plus the way the message took.
static void TestAgentSynchronizeTime(TestAgentSession &session, OVCPMessage *request)
{
   int64_t serverTime = request->getFieldAsInt64(VID_TIMESTAMP) + request->getFieldAsInt32(VID_ONE_WAY_DELAY);
   session.agent().config().clockOffsetMs = serverTime - GetCurrentTimeMs();
   session.reply(*request, ERR_SUCCESS);
}
static TestAgentHandlerRegistration s_syncTimeHandler(CMD_SYNCHRONIZE_TIME, TestAgentSynchronizeTime);

static void TestAgentEnableTraps(TestAgentSession &session, OVCPMessage *request)
{
   session.reply(*request, ERR_SUCCESS, [](OVCPMessage &reply) { reply.setField(VID_TRAP_ACKNOWLEDGEMENT, static_cast<int16_t>(1)); });
}
static TestAgentHandlerRegistration s_enableTrapsHandler(CMD_ENABLE_AGENT_TRAPS, TestAgentEnableTraps);

static void TestAgentAccept(TestAgentSession &session, OVCPMessage *request)
{
   session.reply(*request, ERR_SUCCESS);
}
static TestAgentHandlerRegistration s_enableFileUpdatesHandler(CMD_ENABLE_FILE_UPDATES, TestAgentAccept);
static TestAgentHandlerRegistration s_environmentHandler(CMD_SET_ENVIRONMENT_VARIABLES, TestAgentAccept);

static void TestAgentSetComponentToken(TestAgentSession &session, OVCPMessage *request)
{
   size_t size = 0;
   const uint8_t *token = request->getBinaryFieldPtr(VID_TOKEN, &size);
   if ((token == nullptr) || (size != 96))
   {
      session.reply(*request, ERR_MALFORMED_COMMAND);
      return;
   }
   std::string key = session.config().option("componentTokenKey");
   bool valid = ValidateMessageSignature(token, 64, reinterpret_cast<const uint8_t *>(key.data()), key.size(), token + 64);
   session.reply(*request, valid ? ERR_SUCCESS : ERR_ACCESS_DENIED);
}
static TestAgentHandlerRegistration s_componentTokenHandler(CMD_SET_COMPONENT_TOKEN, TestAgentSetComponentToken);

// The "image" names its session, so a test sees which one it got.
static void TestAgentTakeScreenshot(TestAgentSession &session, OVCPMessage *request)
{
   char sessionName[64];
   request->getFieldAsUtf8String(VID_NAME, sessionName, sizeof(sessionName));
   if (sessionName[0] == 0)
   {
      session.reply(*request, ERR_NO_SESSION_AGENT);
      return;
   }
   std::string image = std::string("PNG:") + sessionName;
   session.reply(*request, ERR_SUCCESS, [&image](OVCPMessage &reply) {
      reply.setField(VID_FILE_DATA, reinterpret_cast<const uint8_t *>(image.data()), image.size());
   });
}
static TestAgentHandlerRegistration s_screenshotHandler(CMD_GET_SCREENSHOT, TestAgentTakeScreenshot);

// The GUIDs of the installed policies: those of the option "policyGuids"
// (text forms, comma-separated), else two whose bytes are all 1 and all 2.
static std::vector<uuid> TestAgentInstalledPolicies(const TestAgentSession &session)
{
   std::vector<uuid> guids;
   std::string listed = session.config().option("policyGuids");
   if (listed.empty())
   {
      for (uint8_t b = 1; b <= 2; b++)
      {
         uint8_t bytes[16];
         memset(bytes, b, sizeof(bytes));
         guids.emplace_back(bytes);
      }
      return guids;
   }
   size_t start = 0;
   while (start <= listed.size())
   {
      size_t end = std::min(listed.find(',', start), listed.size());
      guids.push_back(uuid::parseA(listed.substr(start, end - start).c_str()));
      start = end + 1;
   }
   return guids;
}

// Policy i has hash bytes all 0xA0 + i; the types alternate.
static void TestAgentGetPolicyInventory(TestAgentSession &session, OVCPMessage *request)
{
   static const wchar_t *const typeNames[] = {L"AgentConfig", L"LogParserConfig"};
   bool oldFormat = session.config().option("policyTypeFormat") == "old";
   std::vector<uuid> guids = TestAgentInstalledPolicies(session);
   session.reply(*request, ERR_SUCCESS,
                 [oldFormat, &guids](OVCPMessage &reply)
                 {
                    reply.setField(VID_POLICY_TYPE_FORMAT, static_cast<int16_t>(oldFormat ? 0 : 1));
                    reply.setField(VID_NUM_ELEMENTS, static_cast<int32_t>(guids.size()));
                    for (uint32_t i = 0; i < guids.size(); i++)
                    {
                       uint32_t base = VID_LIST_BASE + i * 10;
                       uint8_t hash[16];
                       memset(hash, static_cast<int>(0xA0 + i), sizeof(hash));
                       reply.setField(base, guids[i].getValue(), 16);
                       if (oldFormat)
                          reply.setField(base + 1, static_cast<int32_t>(i % 2 + 1));
                       else
                          reply.setField(base + 1, typeNames[i % 2]);
                       reply.setField(base + 2, L"test server");
                       reply.setField(base + 3, static_cast<uint64_t>(1000 + i));
                       reply.setField(base + 4, static_cast<uint32_t>(i + 3));
                       reply.setField(base + 5, hash, sizeof(hash));
                    }
                 });
}
static TestAgentHandlerRegistration s_policyInventoryHandler(CMD_GET_POLICY_INVENTORY, TestAgentGetPolicyInventory);

// A policy needs a body and a GUID; with "policyTypeFormat" "old" its type
// must be a number.
static void TestAgentDeployPolicy(TestAgentSession &session, OVCPMessage *request)
{
   bool oldFormat = session.config().option("policyTypeFormat") == "old";
   int typeField = request->getFieldType(VID_POLICY_TYPE);
   bool typeAccepted = oldFormat ? (typeField == OVCP_DT_INT16) || (typeField == OVCP_DT_INT32)
                                 : (typeField == OVCP_DT_STRING) || (typeField == OVCP_DT_UTF8_STRING);
   bool complete = request->isFieldExist(VID_CONTENT) && request->isFieldExist(VID_GUID) && typeAccepted;
   session.reply(*request, complete ? ERR_SUCCESS : ERR_MALFORMED_COMMAND);
}
static TestAgentHandlerRegistration s_deployPolicyHandler(CMD_DEPLOY_AGENT_POLICY, TestAgentDeployPolicy);

static void TestAgentUninstallPolicy(TestAgentSession &session, OVCPMessage *request)
{
   uint8_t guid[16] = {};
   bool installed = false;
   if (request->getFieldAsBinary(VID_GUID, guid, sizeof(guid)) == sizeof(guid))
      for (const uuid &policy : TestAgentInstalledPolicies(session))
         installed |= (memcmp(policy.getValue(), guid, sizeof(guid)) == 0);
   session.reply(*request, installed ? ERR_SUCCESS : ERR_BAD_ARGUMENTS);
}
static TestAgentHandlerRegistration s_uninstallPolicyHandler(CMD_UNINSTALL_AGENT_POLICY, TestAgentUninstallPolicy);

static void TestAgentGetAITools(TestAgentSession &session, OVCPMessage *request)
{
   bool schemaMissing = session.config().option("aiSchema") == "missing";
   session.reply(*request, ERR_SUCCESS, [schemaMissing](OVCPMessage &reply) {
      if (!schemaMissing)
         reply.setFieldFromUtf8String(VID_AI_TOOL_SCHEMA, "{\"tools\":[{\"name\":\"echo\"}]}");
   });
}
static TestAgentHandlerRegistration s_aiToolsHandler(CMD_GET_AI_TOOLS, TestAgentGetAITools);

// "echo" answers with its parameters; any other tool fails with tool error 2.
static void TestAgentExecuteAITool(TestAgentSession &session, OVCPMessage *request)
{
   char tool[64];
   request->getFieldAsUtf8String(VID_AI_TOOL_NAME, tool, sizeof(tool));
   std::unique_ptr<char, decltype(&free)> parameters(request->getFieldAsUtf8String(VID_AI_TOOL_PARAMETERS), free);
   bool known = strcmp(tool, "echo") == 0;
   std::string result = known ? std::string((parameters != nullptr) ? parameters.get() : "") : "{\"error\":\"no such tool\"}";
   session.reply(*request, known ? ERR_SUCCESS : ERR_UNKNOWN_METRIC, [known, &result](OVCPMessage &reply) {
      reply.setField(VID_AI_TOOL_ERROR, static_cast<uint32_t>(known ? 0 : 2));
      reply.setFieldFromUtf8String(VID_AI_TOOL_RESULT, result.c_str());
   });
}
static TestAgentHandlerRegistration s_executeAIToolHandler(CMD_EXECUTE_AI_TOOL, TestAgentExecuteAITool);

// The notifications themselves stay in the received messages for the tests.
static void TestAgentUpdateUserAgentNotifications(TestAgentSession &session, OVCPMessage *request)
{
   session.reply(*request, ERR_SUCCESS);
}
static TestAgentHandlerRegistration s_userAgentNotificationsHandler(CMD_UPDATE_UA_NOTIFICATIONS, TestAgentUpdateUserAgentNotifications);

// New and recalled user agent notifications come without waiting for an
// answer, as they do to a real agent: they are kept in the received
// messages and answered with nothing.
static void TestAgentTakeUserAgentNotification(TestAgentSession &, OVCPMessage *)
{
}
static TestAgentHandlerRegistration s_addUserAgentNotificationHandler(CMD_ADD_USER_AGENT_NOTIFICATION, TestAgentTakeUserAgentNotification);
static TestAgentHandlerRegistration s_recallUserAgentNotificationHandler(CMD_RECALL_USER_AGENT_NOTIFICATION,
                                                                         TestAgentTakeUserAgentNotification);
