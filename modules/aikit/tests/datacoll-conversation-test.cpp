// The data collection functions as the model calls them in a chat of the
// real assistant against the tests' language-model service: every function
// once with its result in the next request, an alarm's text that has the
// model make a metric with a transformation script, and an agent metric
// made in a chat and collected from the test agent.
#include "aikit-fixture.h"
#include "test-agent.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>

#include <csignal>
#include <cstring>

namespace
{
// Granted to the editor on a node before the chat starts. The functions run with the rights of the
// user given to Converse, so a node without this grant would answer with an access error.
constexpr uint64_t EDITOR_RIGHTS = OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_READ_DC_CONFIG;

// The model's side of a chat is scripted: Converse takes the tool calls to make and the closing
// answer, and hands back that answer with one result per call. The scripts here open with
// load-skill, so the results of the data collection functions start at index 1.
class DataCollectionConversationTest : public AIKitTest
{
 protected:
   void SetUp() override
   {
      // A write to a socket whose other end has closed raises SIGPIPE, which by default ends the
      // whole test process. Ignored, it becomes an ordinary error of that write.
      signal(SIGPIPE, SIG_IGN);
      AIKitTest::SetUp();
      editor = NewUser();
   }
   void TearDown() override
   {
      // Runs after every test, also after those that never start the agent, and before the base
      // fixture is taken down.
      agent.stop();
      AIKitTest::TearDown();
   }

   static std::shared_ptr<DCItem> ItemNamed(const DataCollectionTarget &target, const wchar_t *name)
   {
      // Null stands for two cases, no metric of that name and a metric that is not a DCItem, such
      // as a table.
      return std::dynamic_pointer_cast<DCItem>(target.getDCObjectByName(name, 0));
   }
   // With a start position of 0, rfind can match only at the very beginning, so this tests the
   // prefix without searching the rest of the text.
   static bool StartsWith(const std::string &text, const std::string &prefix) { return text.rfind(prefix, 0) == 0; }

   uint32_t editor = 0;
   TestAgent agent;
};
} // namespace

TEST_F(DataCollectionConversationTest, EveryFunctionAnswersTheModelInTheNextRequest)
{
   std::shared_ptr<Node> node = AddNode(L"chat-web-1");
   node->setUserAccess(editor, EDITOR_RIGHTS);
   // The script of tool calls is fixed before the first one runs, so it cannot contain an
   // identifier that add-threshold returns during the chat. This metric and its threshold are made
   // beforehand to give edit-threshold and delete-threshold a known number.
   auto prepared = new DCItem(CreateUniqueId(IDG_ITEM), L"Prepared", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                              DCI_RETENTION_DEFAULT, nullptr, node, L"prepared");
   ASSERT_TRUE(node->addDCObject(prepared, false, false));
   auto threshold = new Threshold(prepared);
   threshold->createId();
   threshold->setFunction(F_LAST, OP_GT, L"10");
   // Copied now because the chat deletes the threshold, while the expected texts below still need
   // its number.
   uint32_t thresholdId = threshold->getId();
   prepared->addThreshold(threshold);
   // Left without the outer braces so that edit-threshold can append a value and delete-threshold
   // can close the object at once.
   std::string preparedRef = R"("object": "chat-web-1", "metric": "Prepared", "thresholdId": )" + std::to_string(thresholdId);

   // The order carries the test: the metric exists before it is edited and read,
   // get-object-thresholds runs while both thresholds exist, and delete-metric comes last because
   // the calls before it use the metric.
   Conversation talk =
       Converse(editor,
                {{"load-skill", R"({"name": "data-collection"})"},
                 {"create-metric", R"({"object": "chat-web-1", "metric": "Chat.Metric", "dataType": "int32", "origin": "push"})"},
                 {"edit-metric", R"({"object": "chat-web-1", "metric": "Chat.Metric", "description": "made in a chat"})"},
                 {"get-metric-details", R"({"object": "chat-web-1", "metric": "Chat.Metric"})"},
                 {"get-metrics", R"({"object": "chat-web-1", "filter": "chat"})"},
                 {"add-threshold", R"({"object": "chat-web-1", "metric": "Chat.Metric", "value": "90"})"},
                 {"get-thresholds", R"({"object": "chat-web-1", "metric": "Chat.Metric"})"},
                 {"get-object-thresholds", R"({"object": "chat-web-1"})"},
                 {"edit-threshold", "{" + preparedRef + R"(, "value": "20"})"},
                 {"delete-threshold", "{" + preparedRef + "}"},
                 {"get-historical-data", R"({"object": "chat-web-1", "metric": "Chat.Metric", "timeFrom": "-1h"})"},
                 {"delete-metric", R"({"object": "chat-web-1", "metric": "Chat.Metric"})"}},
                "All done");
   EXPECT_EQ(talk.answer, "All done");
   // Fatal on a mismatch, since the fixed indexes below run up to 11: load-skill at 0, then eleven
   // functions in script order.
   ASSERT_EQ(talk.toolResults.size(), 12u);
   const std::vector<std::string> &r = talk.toolResults;
   EXPECT_TRUE(StartsWith(r[1], "Metric created successfully with ID ")) << r[1];
   // The identifier is the rest of the sentence: "Metric created successfully with ID 57" leaves
   // "57", which the later texts must repeat.
   std::string itemId = r[1].substr(strlen("Metric created successfully with ID "));
   EXPECT_EQ(r[2], "Metric with ID " + itemId + " updated successfully");
   EXPECT_EQ(Text(Parse(r[3]).get(), "description"), "made in a chat") << r[3];
   EXPECT_EQ(json_array_size(Parse(r[4]).get()), 1u) << r[4];
   EXPECT_TRUE(StartsWith(r[5], "Threshold with ID ")) << r[5];
   // The add-threshold call named no event, so this is the default one.
   EXPECT_EQ(Text(json_array_get(Parse(r[6]).get(), 0), "eventName"), "SYS_THRESHOLD_REACHED") << r[6];
   // One threshold on Chat.Metric with value 90 and the prepared one with value 10; the listing
   // covers the whole object, not a single metric.
   EXPECT_EQ(json_array_size(Parse(r[7]).get()), 2u) << r[7];
   std::string preparedId = std::to_string(prepared->getId());
   EXPECT_EQ(r[8], "Threshold with ID " + std::to_string(thresholdId) + " on metric " + preparedId + " updated");
   EXPECT_EQ(r[9], "Threshold with ID " + std::to_string(thresholdId) + " deleted from metric " + preparedId);
   EXPECT_TRUE(json_is_array(json_object_get(Parse(r[10]).get(), "dataPoints"))) << r[10];
   EXPECT_EQ(r[11], "Metric with ID " + itemId + " deleted successfully");
   EXPECT_EQ(ItemNamed(*node, L"Chat.Metric"), nullptr);
}

TEST_F(DataCollectionConversationTest, AnAlarmHasTheModelMakeAMetricWithATransformationScript)
{
   std::shared_ptr<Node> node = AddNode(L"storage-7");
   node->setUserAccess(editor, EDITOR_RIGHTS);
   uint32_t alarmId = Raise(*node, {}, 3, L"Disk usage on storage-7 is reported in bytes; collect it in gigabytes");
   std::unique_ptr<Alarm> alarm = Active(alarmId);
   ASSERT_NE(alarm, nullptr);

   // The checks at the end index the recorded requests from 0, so nothing from before this chat
   // may remain.
   Service().clear();
   // One queued reply answers one request, in order: the first loads the skill, the second creates
   // the metric, the third ends the chat with text. The third request is therefore the one that
   // carries the result of create-metric.
   Service().queue({200, FakeLLMServer::openAIToolCalls({{"load-skill", R"({"name": "data-collection"})"}})});
   Service().queue({200, FakeLLMServer::openAIToolCalls(
                             {{"create-metric", R"({"object": "storage-7", "metric": "Disk.Used", "dataType": "uint64", "unitName": "GB",
                                                    "transformationScript": "return $1 / 1073741824;"})"}})});
   Service().queue({200, FakeLLMServer::openAIText("Created Disk.Used in gigabytes")});
   std::string prompt = "Alarm " + std::to_string(alarmId) + ": ";
   // The converted text is a separate buffer; it is copied into the prompt and then released with
   // MemFree.
   char *message = UTF8StringFromWideString(alarm->getMessage());
   prompt += message;
   MemFree(message);
   {
      Chat chat(node.get(), nullptr, editor, nullptr, true, true);
      char *answer = chat.sendRequest(prompt.c_str(), nullptr);
      EXPECT_STREQ(answer, "Created Disk.Used in gigabytes");
      free(answer);
   }

   std::shared_ptr<DCItem> item = ItemNamed(*node, L"Disk.Used");
   ASSERT_NE(item, nullptr);
   // 1073741824 is 1024 * 1024 * 1024, so a reading of 5368709120 bytes becomes 5.
   EXPECT_STREQ(item->getTransformationScriptSource().cstr(), L"return $1 / 1073741824;");
   // A compiled script next to the stored source shows that the text was accepted as a script and
   // not merely saved.
   EXPECT_NE(item->getCompiledTransformationScript(), nullptr);
   EXPECT_STREQ(item->getUnitName().cstr(), L"GB");
   std::vector<FakeLLMRequest> requests = Service().requests();
   ASSERT_GE(requests.size(), 3u);
   EXPECT_NE(requests[0].body.find("collect it in gigabytes"), std::string::npos);
   EXPECT_NE(requests[2].body.find("Metric created successfully with ID " + std::to_string(item->getId())), std::string::npos);
}

TEST_F(DataCollectionConversationTest, AnAgentMetricMadeInAChatCollectsFromTheAgent)
{
   agent.config().options["value:Test.Answer"] = "42";
   // The agent gets its value before it starts, and its port is read only afterwards, when the
   // node is pointed at it.
   ASSERT_TRUE(agent.start());
   auto node = Insert(std::make_shared<Node>(L"agent-node", InetAddress::LOOPBACK, 0));
   node->setCapabilities(NC_IS_NATIVE_AGENT);
   node->setAgentPort(agent.port());
   node->setUserAccess(editor, EDITOR_RIGHTS);

   Conversation talk = Converse(editor,
                                {{"load-skill", R"({"name": "data-collection"})"},
                                 {"create-metric", R"({"object": "agent-node", "metric": "Test.Answer", "dataType": "int32"})"}},
                                "Collecting");
   ASSERT_EQ(talk.toolResults.size(), 2u);
   EXPECT_TRUE(StartsWith(talk.toolResults[1], "Metric created successfully with ID ")) << talk.toolResults[1];
   std::shared_ptr<DCItem> item = ItemNamed(*node, L"Test.Answer");
   ASSERT_NE(item, nullptr);
   // The create-metric call gave no origin, so the agent is the default.
   EXPECT_EQ(item->getOrigin(), DCI_ORIGIN_AGENT);

   // One pass of the collector over the new item.
   wchar_t value[256];
   // Fatal on failure because the buffer is not initialised and the next step would process
   // whatever it holds. Calling both steps directly spares the test a wait for the polling
   // schedule.
   ASSERT_EQ(node->getMetricFromAgent(item->getName().cstr(), value, 256), DCE_SUCCESS);
   ASSERT_TRUE(node->processNewDCValue(item, Timestamp::now(), value, nullptr, true));

   // The closing "42" is scripted and proves nothing, so the value is checked in the result of
   // get-metrics. The filter "answer" finds Test.Answer despite the capital letter.
   Conversation reading = Converse(
       editor, {{"load-skill", R"({"name": "data-collection"})"}, {"get-metrics", R"({"object": "agent-node", "filter": "answer"})"}},
       "42");
   ASSERT_EQ(reading.toolResults.size(), 2u);
   JsonDocument metrics = Parse(reading.toolResults[1]);
   ASSERT_EQ(json_array_size(metrics.get()), 1u) << reading.toolResults[1];
   EXPECT_EQ(Text(json_array_get(metrics.get(), 0), "value"), "42");
}
