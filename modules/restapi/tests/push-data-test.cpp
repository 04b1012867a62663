// Values pushed by web clients: elements addressed by identifiers, names
// and names that a push prototype makes an item for, times given or taken,
// numbers written as text and long texts cut; a request with a bad element
// anywhere applies none of its values, nor does one that comes while the
// database writers drop new values.
#include "datacoll-fixture.h"
#include "datacoll/db-writer-internal.h"

#include <ovcore-classes-container.h>

#include <ovjson.h>

#include <string>
#include <vector>

namespace
{
// Posts arrays of values to the push endpoint and then reads the items directly in the server's
// memory to see what arrived. The set-up gives the reader the right to push to the node and adds
// one text item, to which the helper element() addresses its values. Each test builds a body from
// such elements, sends it through push() and compares the status and the item's last value. As a
// request is applied whole or not at all, the tests of refusals put valid values beside the bad
// ones and check that the item did not change.
class PushDataApiTest : public DataCollectionApiTest
{
 protected:
   void SetUp() override
   {
      // The base must run first: the node and the reader used below come from it.
      DataCollectionApiTest::SetUp();
      node->setUserAccess(reader.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_PUSH_DATA);
      // A text item, so what was pushed can be compared character by character. It keeps the
      // helper's default origin, which the endpoint accepts, unlike the agent origin of the polled
      // item in a later test.
      pushed = AddItem(node, L"Pushed.Value", DCI_DATA_TYPE_STRING);
   }

   // A null user stands for the reader, which lets a table of cases leave the user out.
   ApiReply push(const std::string &body, const ApiUser *user = nullptr)
   {
      return Post((user != nullptr) ? *user : reader, "/v1/push-data", body);
   }

   // Both arguments go into the JSON as they are. A text value must bring its own quotes, as in
   // element("\"good\""), while element("1") sends a number; further members start with a comma,
   // as in ",\"timestamp\":0".
   std::string element(const std::string &value, const std::string &extra = "") const
   {
      return "{\"objectId\":" + std::to_string(node->getId()) + ",\"dciId\":" + std::to_string(pushed->getId()) + ",\"value\":" + value +
             extra + "}";
   }

   // The cast is unchecked, so pass single value items only, never a table or a null pointer.
   static std::wstring LastValue(const std::shared_ptr<DCObject> &item) { return static_cast<DCItem &>(*item).getLastValue().cstr(); }

   std::shared_ptr<DCObject> pushed;
};
} // namespace

TEST_F(PushDataApiTest, ElementsReachTheirItemsByIdentifierOrName)
{
   auto counter = AddItem(node, L"Counter", DCI_DATA_TYPE_INT64);
   auto prototype = AddItem(node, L"disk.{instance}.free", DCI_DATA_TYPE_STRING);
   // For "disk.c.free" the expression captures "c", the part that stands for {instance} in the
   // prototype's name. This has to be set before the push, since a name that fits no item and no
   // prototype is refused with 404.
   json_t *discovery = json_pack("{s:s, s:s}", "instanceDiscoveryMethod", "push", "instanceDiscoveryData", "^disk\\.(.*)\\.free$");
   ASSERT_EQ(prototype->updateFromJSON(discovery, false), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(discovery);

   // One request covers three ways of addressing and three kinds of time. EPOCH is in
   // milliseconds, so the numeric timestamp is divided by 1000. The name "counter" finds the item
   // "Counter", so letter case does not count.
   std::string body = "[" + element("\"by id\"", ",\"timestamp\":" + std::to_string(EPOCH / 1000)) +
                      ",{\"objectName\":\"DC-NODE\",\"dciName\":\"counter\",\"value\":12,\"timestamp\":\"2026-01-01T00:00:10Z\"}" +
                      ",{\"objectId\":" + std::to_string(node->getId()) + ",\"dciName\":\"disk.c.free\",\"value\":0.1}]";
   ApiReply reply = push(body);
   ASSERT_EQ(reply.status, 204) << reply.body;
   EXPECT_EQ(LastValue(pushed), L"by id");
   EXPECT_EQ(pushed->getLastValueTimestamp(), EPOCH);
   EXPECT_EQ(LastValue(counter), L"12");
   // The text time is 10 seconds past the start of 2026, which is EPOCH plus 10000 milliseconds.
   EXPECT_EQ(counter->getLastValueTimestamp(), EPOCH + 10000);
   std::shared_ptr<DCObject> discovered = node->getDCObjectByName(L"disk.c.free", 0);
   ASSERT_NE(discovered, nullptr) << "made by the push prototype";
   EXPECT_EQ(discovered->getTemplateItemId(), prototype->getId());
   // The number must be stored in its short form, not with the digits of its binary approximation
   // such as 0.10000000000000001.
   EXPECT_EQ(LastValue(discovered), L"0.1");
   // This element had no timestamp, so its time was taken by the server, and it must not lie ahead
   // of the item's poll time.
   EXPECT_GE(discovered->getLastPollTime(), discovered->getLastValueTimestamp());
}

TEST_F(PushDataApiTest, ElementsWithoutTimeTakeDistinctTimes)
{
   // Both values go to one item in one request, where the clock may well not advance between them.
   // Several rounds in quick succession also make a new request follow close on the times of the
   // last one.
   for (int round = 0; round < 5; round++)
   {
      std::string first = "first " + std::to_string(round);
      std::string second = "second " + std::to_string(round);
      ASSERT_EQ(push("[" + element("\"" + first + "\"") + "," + element("\"" + second + "\"") + "]").status, 204);
      EXPECT_EQ(LastValue(pushed), std::wstring(second.begin(), second.end())) << "a second value at the first's time is passed over";
   }
}

TEST_F(PushDataApiTest, LongValuesAreCutTo255Characters)
{
   // 45 characters more than are kept; the surplus is dropped without refusing the request.
   std::string text(300, 'a');
   ASSERT_EQ(push("[" + element("\"" + text + "\"") + "]").status, 204);
   EXPECT_EQ(LastValue(pushed), std::wstring(255, L'a'));
}

TEST_F(PushDataApiTest, ABadElementAnywhereAppliesNothing)
{
   // The table, the agent item and the container each exist and are found, so their cases get past
   // the lookup and fail on their kind alone.
   auto table = AddTable(node, L"Table");
   auto polled = AddItem(node, L"Polled", DCI_DATA_TYPE_STRING, DCI_ORIGIN_AGENT);
   auto box = Insert(std::make_shared<Container>(L"box"));
   ApiUser reading = NewUser();
   node->setUserAccess(reading.id, OBJECT_ACCESS_READ);
   std::string n = std::to_string(node->getId());
   std::string good = element("\"good\"");
   struct Case
   {
      const char *label;
      std::string bad;
      int status;
      const char *reason;
      // Null means the reader, who may push. The one other user may only read the node.
      const ApiUser *user;
   };
   // 2147483648 is 2^31, one more than the largest signed 32-bit number, and the first second
   // refused as too late.
   const Case cases[] = {
       {"not an object", "5", 400, "Push element must be a JSON object", nullptr},
       {"object 0", "{\"objectId\":0,\"dciId\":1,\"value\":1}", 400, "Invalid object identifier", nullptr},
       {"no such object", "{\"objectId\":99999999,\"dciId\":1,\"value\":1}", 404, "Target object not found", nullptr},
       {"no data collection", "{\"objectId\":" + std::to_string(box->getId()) + ",\"dciId\":1,\"value\":1}", 400,
        "Target object is not a data collection target", nullptr},
       {"no object named", "{\"dciId\":1,\"value\":1}", 400, "Integer objectId or string objectName must be provided", nullptr},
       {"object name null", "{\"objectName\":null,\"dciId\":1,\"value\":1}", 400, "Invalid object name", nullptr},
       {"object name empty", "{\"objectName\":\"\",\"dciId\":1,\"value\":1}", 400, "Invalid object name", nullptr},
       {"object name a number", "{\"objectName\":5,\"dciId\":1,\"value\":1}", 400, "Invalid object name", nullptr},
       {"no object of the name", "{\"objectName\":\"nowhere\",\"dciId\":1,\"value\":1}", 404, "Target object not found", nullptr},
       {"no right to push", good, 403, "Access denied", &reading},
       {"item 0", "{\"objectId\":" + n + ",\"dciId\":0,\"value\":1}", 400, "Invalid DCI identifier", nullptr},
       {"no item named", "{\"objectId\":" + n + ",\"value\":1}", 400, "Integer dciId or string dciName must be provided", nullptr},
       {"item name empty", "{\"objectId\":" + n + ",\"dciName\":\"\",\"value\":1}", 400, "Invalid DCI name", nullptr},
       {"no such item", "{\"objectId\":" + n + ",\"dciId\":99999999,\"value\":1}", 404, "DCI not found", nullptr},
       {"no item of the name", "{\"objectId\":" + n + ",\"dciName\":\"nothing\",\"value\":1}", 404, "DCI not found", nullptr},
       {"table item", "{\"objectId\":" + n + ",\"dciId\":" + std::to_string(table->getId()) + ",\"value\":1}", 400,
        "Data can be pushed only to single value DCIs", nullptr},
       {"polled item", "{\"objectId\":" + n + ",\"dciId\":" + std::to_string(polled->getId()) + ",\"value\":1}", 400,
        "DCI is not configured for data push", nullptr},
       {"time 0", element("1", ",\"timestamp\":0"), 400, "Invalid timestamp", nullptr},
       {"time past 2038", element("1", ",\"timestamp\":2147483648"), 400, "Invalid timestamp", nullptr},
       {"time text", element("1", ",\"timestamp\":\"soon\""), 400, "Invalid timestamp", nullptr},
       {"time real", element("1", ",\"timestamp\":1.5"), 400, "Invalid timestamp", nullptr},
       {"value true", element("true"), 400, "Value must be a string or a number", nullptr},
       {"value null", element("null"), 400, "Value must be a string or a number", nullptr},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = push("[" + good + "," + c.bad + "]", c.user);
      EXPECT_EQ(reply.status, c.status) << c.label;
      EXPECT_EQ(Reason(reply), c.reason) << c.label;
      // The good element comes first, so the bad one has index 1. For the user without the push
      // right the good element itself is already refused, at index 0.
      EXPECT_EQ(json_integer_value(json_object_get(reply.json.get(), "index")), (c.user != nullptr) ? 0 : 1) << c.label;
   }
   // One check after all cases is enough: the item started empty, and nothing in between would
   // clear a value applied by mistake.
   EXPECT_EQ(LastValue(pushed), L"") << "the good elements were not applied";

   for (const char *body : {"[]", "{}"})
   {
      ApiReply reply = push(body);
      EXPECT_EQ(reply.status, 400) << body;
      EXPECT_EQ(Reason(reply), "Request body must be a non-empty JSON array") << body;
   }
   // A request without any body is refused with an empty answer, unlike an empty array or an
   // object, which get a reason.
   ApiReply empty = push("");
   EXPECT_EQ(empty.status, 400);
   EXPECT_TRUE(empty.body.empty());
}

// The state the queue monitor sets while the data queues are over their
// bound: a 204 then would promise values the writers drop.
TEST_F(PushDataApiTest, APushWhileTheWritersDropNewValuesIsRefusedWhole)
{
   ASSERT_EQ(push("[" + element("\"before\"") + "]").status, 204);
   g_dbWriterBackPressure = true;
   ApiReply refused = push("[" + element("\"dropped\"") + "]");
   // The flag is global to the process, so it is cleared before anything is checked. A fatal
   // assertion in between would leave it set for the tests that follow.
   g_dbWriterBackPressure = false;
   EXPECT_EQ(refused.status, 503);
   EXPECT_NE(refused.body.find("Database writer queue is full"), std::string::npos) << refused.body;
   EXPECT_EQ(LastValue(pushed), L"before");
   // The refusal must leave no trace: once the flag is down, the same item takes values again.
   EXPECT_EQ(push("[" + element("\"after\"") + "]").status, 204);
   EXPECT_EQ(LastValue(pushed), L"after");
}
