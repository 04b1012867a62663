// Scripts clients run over real connections: ad-hoc scripts streaming what
// they print and ending with their result (also as a result list), refused
// without the right or with a syntax error; library scripts called with
// expanded input fields, masked in the audit record; dashboard element
// scripts; a run stopped by a second request of its own session only, or
// by the session's end; the transformation test, which needs the right to
// modify the target and runs with the caller's rights; and a background
// task followed by its id.
#include "audit-recorder.h"
#include "object-session-fixture.h"

#include <ovcore-classes-dashboard.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-template.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>

#include <ovbgtask.h>
#include <ovsl-library.h>
#include <ovstring.h>
#include <ovuuid.h>

#include <jansson.h>

#include <map>
#include <string>
#include <vector>

namespace
{
std::wstring Text(const OVCPMessage &msg, uint32_t field)
{
   wchar_t text[1024];
   return msg.getFieldAsString(field, text, 1024);
}

std::map<std::wstring, std::wstring> ResultList(const OVCPMessage &msg)
{
   std::map<std::wstring, std::wstring> list;
   uint32_t count = msg.getFieldAsUInt32(VID_NUM_ELEMENTS);
   for (uint32_t i = 0; i < count; i++)
      list[Text(msg, VID_LIST_BASE + 2 * i)] = Text(msg, VID_LIST_BASE + 2 * i + 1);
   return list;
}

// A script run as the client sees it: the first reply and what follows it
// up to the message that ends the sequence.
struct ScriptRun
{
   std::unique_ptr<OVCPMessage> reply;
   std::vector<std::unique_ptr<OVCPMessage>> stream;

   uint32_t rcc() const { return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : OVCPTestClient::NO_REPLY; }
   const OVCPMessage &last() const { return *stream.back(); }
   std::vector<std::wstring> printed() const
   {
      std::vector<std::wstring> lines;
      for (size_t i = 0; i + 1 < stream.size(); i++)
         lines.push_back(Text(*stream[i], VID_MESSAGE));
      return lines;
   }
};

ScriptRun RunScript(OVCPTestClient &client, uint16_t code, const std::function<void(OVCPMessage &)> &fill,
                    const std::function<bool(const OVCPMessage &)> &isLast)
{
   ScriptRun run;
   OVCPMessage request(code, 0);
   fill(request);
   run.reply = client.request(&request);
   if (run.rcc() == RCC_SUCCESS)
      run.stream = StreamUntil(client, run.reply->getId(), isLast);
   return run;
}

bool EndsSequence(const OVCPMessage &msg)
{
   return msg.isEndOfSequence();
}

std::function<void(OVCPMessage &)> AdHoc(uint32_t objectId, const wchar_t *script, bool resultAsMap = false)
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_OBJECT_ID, objectId);
      msg.setField(VID_SCRIPT, script);
      msg.setField(VID_RESULT_AS_MAP, resultAsMap);
   };
}
} // namespace

class ScriptExecutionTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      node = Insert(std::make_shared<Node>(L"script-node", Address(L"10.41.0.1"), 0));
      node->setCustomAttribute(L"role", SharedString(L"web"), 0, StateChange::SET);
      runnerId = NewUser(L"script-runner");
      node->setUserAccess(runnerId, OBJECT_ACCESS_READ | OBJECT_ACCESS_EXECUTE_SCRIPT | OBJECT_ACCESS_CONTROL);
   }
   void TearDown() override
   {
      GetServerScriptLibrary()->lock();
      for (uint32_t id : libraryScripts)
         GetServerScriptLibrary()->deleteScript(id);
      GetServerScriptLibrary()->unlock();
      ObjectSessionTest::TearDown();
   }

   void addLibraryScript(const wchar_t *name, const wchar_t *source)
   {
      static uint32_t s_nextId = 7100;
      OVSL_ServerEnv env;
      GetServerScriptLibrary()->lock();
      GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(s_nextId, uuid::generate(), name, MemCopyStringW(source), &env));
      GetServerScriptLibrary()->unlock();
      libraryScripts.push_back(s_nextId++);
   }

   // The first reply of a script that loops after printing "started", once
   // that line came; null when either did not.
   std::unique_ptr<OVCPMessage> startEndlessScript(LoggedInClient &c)
   {
      OVCPMessage request(CMD_EXECUTE_SCRIPT, 0);
      AdHoc(node->getId(), L"print(\"started\"); while (true) { }")(request);
      std::unique_ptr<OVCPMessage> reply = c.client.request(&request);
      if ((reply == nullptr) || (reply->getFieldAsUInt32(VID_RCC) != RCC_SUCCESS))
         return nullptr;
      std::unique_ptr<OVCPMessage> started = c.client.waitForReply(reply->getId());
      if ((started == nullptr) || (Text(*started, VID_MESSAGE) != L"started"))
         return nullptr;
      return reply;
   }

   std::shared_ptr<Node> node;
   uint32_t runnerId = 0;
   std::vector<uint32_t> libraryScripts;
};

TEST_F(ScriptExecutionTest, AnAdHocScriptStreamsWhatItPrintsAndEndsWithItsResult)
{
   LoggedInClient &runner = connectAs(runnerId);
   AuditRecorder audit;
   ScriptRun run = RunScript(runner.client, CMD_EXECUTE_SCRIPT, AdHoc(node->getId(), L"print(\"one\\n\"); print($object.role); return 5;"),
                             EndsSequence);
   ASSERT_EQ(run.rcc(), RCC_SUCCESS);
   EXPECT_EQ(run.reply->getFieldAsUInt32(VID_EXECUTION_ID), 0u) << "the session's first run";
   ASSERT_EQ(run.stream.size(), 3u);
   EXPECT_EQ(run.printed(), (std::vector<std::wstring>{L"one\n", L"web"}));
   EXPECT_EQ(run.stream[0]->getCode(), CMD_EXECUTE_SCRIPT_UPDATE);
   EXPECT_EQ(run.last().getCode(), CMD_EXECUTE_SCRIPT_UPDATE);
   EXPECT_EQ(Text(run.last(), VID_MESSAGE), L"\n\n*** FINISHED ***\n\nResult: 5\n\n");
   EXPECT_EQ(run.last().getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_TRUE(audit.contains(L"Executed ad-hoc script for object script-node")) << audit.dump();

   ScriptRun nothing = RunScript(runner.client, CMD_EXECUTE_SCRIPT, AdHoc(node->getId(), L"x = 1;"), EndsSequence);
   ASSERT_EQ(nothing.stream.size(), 1u);
   EXPECT_EQ(nothing.reply->getFieldAsUInt32(VID_EXECUTION_ID), 1u);
   EXPECT_EQ(Text(nothing.last(), VID_MESSAGE), L"\n\n*** FINISHED ***\n\nResult: (null)\n\n");

   ScriptRun failed = RunScript(runner.client, CMD_EXECUTE_SCRIPT, AdHoc(node->getId(), L"return noSuchFunction();"), EndsSequence);
   ASSERT_EQ(failed.stream.size(), 1u);
   EXPECT_EQ(failed.last().getFieldAsUInt32(VID_RCC), RCC_SCRIPT_EXECUTION_ERROR);
   EXPECT_FALSE(Text(failed.last(), VID_ERROR_TEXT).empty());
}

TEST_F(ScriptExecutionTest, AResultAsMapFollowsTheFinishedText)
{
   LoggedInClient &runner = connectAs(runnerId);
   ScriptRun run = RunScript(runner.client, CMD_EXECUTE_SCRIPT, AdHoc(node->getId(), L"return [\"text\", {\"k\": 1}];", true),
                             [](const OVCPMessage &msg) { return msg.getCode() == CMD_SCRIPT_EXECUTION_RESULT; });
   ASSERT_EQ(run.rcc(), RCC_SUCCESS);
   ASSERT_EQ(run.stream.size(), 2u);
   EXPECT_TRUE(run.stream[0]->isEndOfSequence());
   const OVCPMessage &result = run.last();
   EXPECT_TRUE(result.isEndOfSequence());
   EXPECT_EQ(result.getFieldAsUInt32(VID_EXECUTION_ID), run.reply->getFieldAsUInt32(VID_EXECUTION_ID));
   EXPECT_EQ(ResultList(result), (std::map<std::wstring, std::wstring>{{L"1", L"text"}, {L"2", L"{\"k\":1}"}}));
}

TEST_F(ScriptExecutionTest, AnAdHocScriptIsRefusedWithoutTheRightOrWithASyntaxError)
{
   uint32_t readerId = NewUser(L"script-reader");
   node->setUserAccess(readerId, OBJECT_ACCESS_READ);
   LoggedInClient &reader = connectAs(readerId);
   LoggedInClient &runner = connectAs(runnerId);
   AuditRecorder audit;

   EXPECT_EQ(reader.rcc(CMD_EXECUTE_SCRIPT, node->getId(), AdHoc(node->getId(), L"return 1;")), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on ad-hoc script execution for object script-node")) << audit.dump();
   EXPECT_EQ(runner.rcc(CMD_EXECUTE_SCRIPT, 0xFFFFFF), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(runner.rcc(CMD_EXECUTE_SCRIPT, node->getId()), RCC_INVALID_ARGUMENT) << "no script text";

   std::unique_ptr<OVCPMessage> broken = runner.request(CMD_EXECUTE_SCRIPT, node->getId(), AdHoc(node->getId(), L"return (;"));
   ASSERT_NE(broken, nullptr);
   EXPECT_EQ(broken->getFieldAsUInt32(VID_RCC), RCC_SCRIPT_COMPILATION_ERROR);
   EXPECT_FALSE(Text(*broken, VID_ERROR_TEXT).empty());
   EXPECT_FALSE(broken->isFieldExist(VID_EXECUTION_ID));
   EXPECT_EQ(runner.client.waitForReply(broken->getId(), 200), nullptr) << "nothing follows a compilation error";
}

TEST_F(ScriptExecutionTest, ARunStopsOnlyAtARequestOfItsOwnSession)
{
   LoggedInClient &runner = connectAs(runnerId);
   LoggedInClient &other = connectAs(runnerId);
   std::unique_ptr<OVCPMessage> reply = startEndlessScript(runner);
   ASSERT_NE(reply, nullptr);
   uint32_t executionId = reply->getFieldAsUInt32(VID_EXECUTION_ID);

   auto stop = [executionId](OVCPMessage &msg) { msg.setField(VID_EXECUTION_ID, executionId); };
   EXPECT_EQ(other.rcc(CMD_STOP_SCRIPT, 0, stop), RCC_INVALID_SCRIPT_ID) << "another session's run";
   EXPECT_EQ(runner.rcc(CMD_STOP_SCRIPT, 0, stop), RCC_SUCCESS);
   std::unique_ptr<OVCPMessage> end = runner.client.waitForReply(reply->getId());
   ASSERT_NE(end, nullptr);
   EXPECT_TRUE(end->isEndOfSequence());
   EXPECT_EQ(end->getFieldAsUInt32(VID_RCC), RCC_SCRIPT_EXECUTION_ERROR);
   EXPECT_TRUE(WaitUntil([&] { return runner.rcc(CMD_STOP_SCRIPT, 0, stop) == RCC_INVALID_SCRIPT_ID; })) << "a finished run";
}

TEST_F(ScriptExecutionTest, ARunningScriptStopsWhenItsSessionEnds)
{
   LoggedInClient &runner = connectAs(runnerId);
   ASSERT_NE(startEndlessScript(runner), nullptr);
   runner.client.close();
   EXPECT_TRUE(WaitUntil([this] { return !IsLoggedIn(runnerId); }, 10000)) << "the session is gone from the registry";
}

TEST_F(ScriptExecutionTest, ALibraryScriptRunsWithExpandedInputFieldsMaskedInTheAudit)
{
   addLibraryScript(L"Test::Login", L"print($1 .. \"/\" .. $2 .. \"/\" .. $INPUT[\"password\"]); return $object.role;");
   LoggedInClient &runner = connectAs(runnerId);
   AuditRecorder audit;
   auto call = [&](const wchar_t *text, bool receiveOutput)
   {
      return [=](OVCPMessage &msg)
      {
         msg.setField(VID_OBJECT_ID, node->getId());
         msg.setField(VID_SCRIPT, text);
         msg.setField(VID_RECEIVE_OUTPUT, receiveOutput);
         msg.setField(VID_INPUT_FIELD_COUNT, static_cast<int16_t>(2));
         msg.setField(VID_LIST_BASE_7, L"user");
         msg.setField(VID_LIST_BASE_7 + 1, L"admin");
         msg.setField(VID_LIST_BASE_7 + 2, L"password");
         msg.setField(VID_LIST_BASE_7 + 3, L"s3cret");
         msg.setField(VID_NUM_MASKED_FIELDS, 1u);
         msg.setField(VID_LIST_BASE, L"password");
      };
   };

   ScriptRun run = RunScript(runner.client, CMD_EXECUTE_LIBRARY_SCRIPT, call(L"Test::Login %(in:user) %(in:password)", true), EndsSequence);
   ASSERT_EQ(run.rcc(), RCC_SUCCESS);
   EXPECT_EQ(run.printed(), (std::vector<std::wstring>{L"admin/s3cret/s3cret"}));
   EXPECT_EQ(Text(run.last(), VID_MESSAGE), L"\n\n*** FINISHED ***\n\nResult: web\n\n");
   EXPECT_TRUE(audit.contains(L"Executed library script \"Test::Login admin ******\" for object script-node [" +
                              std::to_wstring(node->getId()) + L"]; input fields: user=\"admin\", password=\"******\""))
       << audit.dump();
   EXPECT_FALSE(audit.contains(L"s3cret")) << audit.dump();

   ScriptRun quiet = RunScript(runner.client, CMD_EXECUTE_LIBRARY_SCRIPT, call(L"Test::Login a b", false), EndsSequence);
   ASSERT_EQ(quiet.stream.size(), 1u) << "without output asked for, only the end";
   EXPECT_FALSE(quiet.last().isFieldExist(VID_MESSAGE));
   EXPECT_EQ(quiet.last().getFieldAsUInt32(VID_RCC), RCC_SUCCESS);

   auto tmpl = Insert(std::make_shared<Template>(L"script-template"));
   tmpl->setUserAccess(runnerId, OBJECT_ACCESS_CONTROL);
   struct Refusal
   {
      uint32_t objectId;
      const wchar_t *text;
      uint32_t rcc;
   };
   const Refusal refusals[] = {
       {tmpl->getId(), L"Test::Login", RCC_INCOMPATIBLE_OPERATION},
       {node->getId(), L"%(in:nobody)", RCC_INVALID_ARGUMENT},
       {node->getId(), L"Test::Missing", RCC_INVALID_SCRIPT_NAME},
   };
   for (const Refusal &r : refusals)
      EXPECT_EQ(runner.rcc(CMD_EXECUTE_LIBRARY_SCRIPT, r.objectId, [&](OVCPMessage &msg) { msg.setField(VID_SCRIPT, r.text); }), r.rcc)
          << std::wstring(r.text);
}

// Masked and input fields end where the request's do, whatever its counts claim.
TEST_F(ScriptExecutionTest, ALibraryScriptsFieldCountsBeyondTheRequestCostNothing)
{
   addLibraryScript(L"Test::Quiet", L"return 1;");
   LoggedInClient &runner = connectAs(runnerId);
   ScriptRun run = RunScript(runner.client, CMD_EXECUTE_LIBRARY_SCRIPT,
                             [&](OVCPMessage &msg)
                             {
                                msg.setField(VID_OBJECT_ID, node->getId());
                                msg.setField(VID_SCRIPT, L"Test::Quiet");
                                msg.setField(VID_INPUT_FIELD_COUNT, static_cast<int16_t>(INT16_MAX));
                                msg.setField(VID_NUM_MASKED_FIELDS, static_cast<uint32_t>(INT32_MAX));
                             },
                             EndsSequence);
   EXPECT_EQ(run.rcc(), RCC_SUCCESS);
}

TEST_F(ScriptExecutionTest, ADashboardElementScriptAnswersWithOneResultMessage)
{
   auto dashboard = Insert(std::make_shared<Dashboard>(L"script-dashboard"));
   dashboard->setUserAccess(runnerId, OBJECT_ACCESS_READ);
   uuid guid;
   ASSERT_EQ(dashboard->addElement(6, json_pack("{s:s}", "script", "return {\"name\": $object.role};"), nullptr, 0, &guid), RCC_SUCCESS);
   ASSERT_EQ(dashboard->addElement(6, json_pack("{s:s}", "script", "print(\"x\"); return noSuchFunction();"), nullptr, 1, &guid),
             RCC_SUCCESS);
   LoggedInClient &runner = connectAs(runnerId);
   auto element = [&](int index)
   {
      return [&, index](OVCPMessage &msg)
      {
         msg.setField(VID_OBJECT_ID, node->getId());
         msg.setField(VID_DASHBOARD_ID, dashboard->getId());
         msg.setField(VID_ELEMENT_INDEX, static_cast<int32_t>(index));
      };
   };
   auto isResult = [](const OVCPMessage &msg) { return msg.getCode() == CMD_SCRIPT_EXECUTION_RESULT && !msg.isFieldExist(VID_MESSAGE); };

   ScriptRun run = RunScript(runner.client, CMD_EXECUTE_DASHBOARD_SCRIPT, element(0), isResult);
   ASSERT_EQ(run.rcc(), RCC_SUCCESS);
   ASSERT_EQ(run.stream.size(), 1u);
   EXPECT_FALSE(run.last().isEndOfSequence());
   EXPECT_EQ(ResultList(run.last()), (std::map<std::wstring, std::wstring>{{L"name", L"web"}}));

   ScriptRun failed = RunScript(runner.client, CMD_EXECUTE_DASHBOARD_SCRIPT, element(1), EndsSequence);
   ASSERT_EQ(failed.rcc(), RCC_SUCCESS);
   ASSERT_EQ(failed.stream.size(), 2u) << "the printed line, then the one result";
   EXPECT_EQ(failed.printed(), (std::vector<std::wstring>{L"x"}));
   EXPECT_EQ(failed.last().getCode(), CMD_SCRIPT_EXECUTION_RESULT);
   EXPECT_EQ(failed.last().getFieldAsUInt32(VID_RCC), RCC_SCRIPT_EXECUTION_ERROR);
   EXPECT_EQ(runner.rcc(CMD_EXECUTE_DASHBOARD_SCRIPT, 0, element(2)), RCC_INVALID_ARGUMENT) << "no such element";

   uint32_t outsiderId = NewUser(L"script-outsider");
   node->setUserAccess(outsiderId, OBJECT_ACCESS_READ);
   LoggedInClient &outsider = connectAs(outsiderId);
   AuditRecorder audit;
   EXPECT_EQ(outsider.rcc(CMD_EXECUTE_DASHBOARD_SCRIPT, 0, element(0)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on dashboard script execution for context object script-node")) << audit.dump();
}

TEST_F(ScriptExecutionTest, ATransformationTestNeedsTheModifyRightAndRunsWithTheCallersRights)
{
   auto shown = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 1, InetAddressList(), 6, 0));
   auto hidden = Insert(std::make_shared<Interface>(L"eth1", L"eth1", nullptr, 2, InetAddressList(), 6, 0));
   NetObj::linkObjects(node, shown);
   NetObj::linkObjects(node, hidden);
   json_t *ownRightsOnly = json_pack("{s:b}", "inheritAccessRights", 0);
   ASSERT_EQ(hidden->updateAccessListFromJson(ownRightsOnly), RCC_SUCCESS);
   json_decref(ownRightsOnly);
   uint32_t configReaderId = NewUser(L"script-config-reader");
   node->setUserAccess(configReaderId, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG);
   uint32_t editorId = NewUser(L"script-editor");
   node->setUserAccess(editorId, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG | OBJECT_ACCESS_MODIFY);
   LoggedInClient &configReader = connectAs(configReaderId);
   LoggedInClient &editor = connectAs(editorId);
   auto test = [&](const wchar_t *script)
   {
      return [=](OVCPMessage &msg)
      {
         msg.setField(VID_SCRIPT, script);
         msg.setField(VID_VALUE, L"20");
      };
   };
   AuditRecorder audit;

   EXPECT_EQ(configReader.rcc(CMD_TEST_DCI_TRANSFORMATION, node->getId(), test(L"return $1 * 2;")), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on reading data collection configuration for object script-node")) << audit.dump();

   std::unique_ptr<OVCPMessage> doubled = editor.request(CMD_TEST_DCI_TRANSFORMATION, node->getId(), test(L"return $1 * 2;"));
   ASSERT_NE(doubled, nullptr);
   EXPECT_EQ(doubled->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(doubled->getFieldAsInt16(VID_EXECUTION_STATUS), 1);
   EXPECT_EQ(Text(*doubled, VID_EXECUTION_RESULT), L"40");

   std::unique_ptr<OVCPMessage> interfaces =
       editor.request(CMD_TEST_DCI_TRANSFORMATION, node->getId(), test(L"return $node.interfaces.size;"));
   ASSERT_NE(interfaces, nullptr);
   EXPECT_EQ(Text(*interfaces, VID_EXECUTION_RESULT), L"1") << "the editor may not read the second interface";

   std::unique_ptr<OVCPMessage> broken = editor.request(CMD_TEST_DCI_TRANSFORMATION, node->getId(), test(L"return (;"));
   ASSERT_NE(broken, nullptr);
   EXPECT_EQ(broken->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(broken->getFieldAsInt16(VID_EXECUTION_STATUS), 0);
   EXPECT_EQ(editor.rcc(CMD_TEST_DCI_TRANSFORMATION, node->getId()), RCC_INVALID_ARGUMENT);
}

TEST_F(ScriptExecutionTest, ABackgroundTaskIsFollowedByItsId)
{
   std::shared_ptr<BackgroundTask> task = CreateBackgroundTask(
       g_mainThreadPool, [](BackgroundTask *t) { return t->failure(L"no disk"); }, L"script export");
   ASSERT_NE(task, nullptr);
   ASSERT_TRUE(WaitUntil([&] { return task->isFinished(); }));
   LoggedInClient &runner = connectAs(runnerId);
   std::unique_ptr<OVCPMessage> state =
       runner.request(CMD_GET_BACKGROUND_TASK_STATE, 0, [&](OVCPMessage &msg) { msg.setField(VID_TASK_ID, task->getId()); });
   ASSERT_NE(state, nullptr);
   EXPECT_EQ(state->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(state->getFieldAsInt16(VID_STATE), static_cast<int16_t>(BackgroundTaskState::FAILED));
   EXPECT_EQ(Text(*state, VID_DESCRIPTION), L"script export");
   EXPECT_EQ(Text(*state, VID_TASK_FAILURE_REASON), L"no disk");
   EXPECT_EQ(runner.rcc(CMD_GET_BACKGROUND_TASK_STATE, 0, [&](OVCPMessage &msg) { msg.setField(VID_TASK_ID, task->getId() + 1000); }),
             RCC_INVALID_TASK_ID);
}
