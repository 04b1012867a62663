// Last values: a table item's value with its state, the values of every
// item of an object, and the bulk read across objects with its limits, its
// table cells, its per-item errors and its reads through a dashboard.
#include "datacoll-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-classes-dashboard.h>

#include <ovtext.h>

#include <string>
#include <vector>

namespace
{
// Request bodies are assembled here as plain text instead of through a JSON library, so a test can
// splice in extra, ill-typed or missing members. The base fixture supplies the node and the reader
// that the tests share.
class LastValuesApiTest : public DataCollectionApiTest
{
 protected:
   ApiReply bulk(const ApiUser &user, const std::string &body) { return Post(user, "/v1/data-collection/current-values", body); }

   // The cell text is pasted in unchanged after the item's identifier, so it must be empty or
   // start with a comma and hold whole members. Item(5, 7, ",\"column\":\"free\"") gives
   // {"objectId":5,"dciId":7,"column":"free"}.
   static std::string Item(uint32_t objectId, uint32_t dciId, const std::string &cell = "")
   {
      return "{\"objectId\":" + std::to_string(objectId) + ",\"dciId\":" + std::to_string(dciId) + cell + "}";
   }
   // Joins finished items into the request body. The extra text lands after the array's closing
   // bracket, beside "items", so it too must start with a comma. With no items the result is
   // {"items":[]}.
   static std::string Items(const std::vector<std::string> &items, const std::string &extra = "")
   {
      std::string body = "{\"items\":[";
      for (size_t i = 0; i < items.size(); i++)
         body += ((i > 0) ? "," : "") + items[i];
      return body + "]" + extra + "}";
   }

   // A dashboard the reader may read, showing the item.
   std::shared_ptr<Dashboard> dashboardShowing(uint32_t itemId)
   {
      auto dashboard = Insert(std::make_shared<Dashboard>(L"board"));
      std::string element = "{\"dciId\":" + std::to_string(itemId) + "}";
      uuid guid;
      // The check is a non-fatal EXPECT because a fatal ASSERT can only stand in a function that
      // returns void, and this one returns the dashboard.
      EXPECT_EQ(dashboard->addElement(1, json_loads(element.c_str(), 0, nullptr), nullptr, 0, &guid), static_cast<uint32_t>(RCC_SUCCESS));
      dashboard->setUserAccess(reader.id, OBJECT_ACCESS_READ);
      return dashboard;
   }
};

// The returned element is borrowed from the reply and is valid only as long as the reply lives.
// Jansson answers null for a missing array or an index past its end, and its getters accept that
// null.
json_t *Member(const ApiReply &reply, const char *name, size_t index)
{
   return json_array_get(json_object_get(reply.json.get(), name), index);
}
} // namespace

TEST_F(LastValuesApiTest, ATableItemAnswersItsLastTableAndState)
{
   auto disks = AddTable(node, L"Disks");
   auto empty = AddTable(node, L"Empty");
   auto item = AddItem(node, L"Item");
   CollectDisks(node, disks, EPOCH);

   ApiReply reply = Get(reader, ObjectPath(node->getId(), std::to_string(disks->getId()) + "/table-value"));
   ASSERT_EQ(reply.status, 200) << reply.body;
   json_t *body = reply.json.get();
   EXPECT_EQ(json_integer_value(json_object_get(body, "id")), disks->getId());
   EXPECT_EQ(Text(body, "description"), "Test table");
   EXPECT_EQ(json_integer_value(json_object_get(body, "status")), ITEM_STATUS_ACTIVE);
   EXPECT_EQ(Text(body, "lastCollectionError"), "SUCCESS");
   // Jansson keeps a single false value, so comparing pointers is enough. A missing member gives a
   // null pointer and fails the check.
   EXPECT_EQ(json_object_get(body, "noValue"), json_false());
   EXPECT_EQ(Text(body, "timestamp"), FormatISO8601TimestampMs(EPOCH));
   json_t *table = json_object_get(body, "table");
   EXPECT_EQ(json_array_size(json_object_get(table, "rows")), 2u) << reply.body;
   EXPECT_EQ(Text(json_array_get(json_object_get(table, "columns"), 1), "dataType"), "uint64");

   ApiReply none = Get(reader, ObjectPath(node->getId(), std::to_string(empty->getId()) + "/table-value"));
   ASSERT_EQ(none.status, 200);
   // An item with nothing collected still answers 200, and its table and timestamp are present as
   // explicit nulls: json_is_null is false for a member that is absent.
   EXPECT_TRUE(json_is_null(json_object_get(none.json.get(), "table")));
   EXPECT_TRUE(json_is_null(json_object_get(none.json.get(), "timestamp")));

   ApiReply single = Get(reader, ObjectPath(node->getId(), std::to_string(item->getId()) + "/table-value"));
   EXPECT_EQ(single.status, 400);
   EXPECT_EQ(Reason(single), "This endpoint can be used only for table DCIs");
}

TEST_F(LastValuesApiTest, AnObjectAnswersTheValuesOfItsItemsButPrototypes)
{
   auto first = AddItem(node, L"First");
   auto second = AddItem(node, L"Second", DCI_DATA_TYPE_STRING);
   auto prototype = AddItem(node, L"Prototype");
   json_t *discovery = json_pack("{s:s, s:s}", "instanceDiscoveryMethod", "push", "instanceDiscoveryData", "^(.*)$");
   // Setting an instance discovery method is what turns this ordinary item into a prototype; it
   // was added in the same way as the other two.
   ASSERT_EQ(prototype->updateFromJSON(discovery, false), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(discovery);
   Collect(node, first, L"5", EPOCH);
   Collect(node, second, L"up", EPOCH);

   ApiReply reply = Get(reader, ObjectPath(node->getId(), "current-values"));
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(json_integer_value(json_object_get(reply.json.get(), "objectId")), node->getId());
   EXPECT_EQ(Text(reply.json.get(), "objectName"), "dc-node");
   std::vector<std::string> seen;
   size_t i;
   json_t *value;
   json_array_foreach(json_object_get(reply.json.get(), "values"), i, value)
       seen.push_back(Text(value, "name") + "=" + Text(value, "value"));
   // The whole list is compared, so the check also fixes the order of the values and would show
   // the prototype as an extra entry.
   EXPECT_EQ(seen, (std::vector<std::string>{"First=5", "Second=up"}));
}

TEST_F(LastValuesApiTest, BulkReadsAnswerEachItemOrItsError)
{
   auto value = AddItem(node, L"Value");
   auto disks = AddTable(node, L"Disks");
   Collect(node, value, L"7", EPOCH);
   CollectDisks(node, disks, EPOCH);
   // No access is granted to the reader on this node, so its item must fail on access although
   // both the object and the item exist.
   auto hidden = Insert(std::make_shared<Node>(L"hidden", Address(L"10.61.0.2"), 0));
   auto hiddenItem = AddItem(hidden, L"Hidden");
   auto box = Insert(std::make_shared<Container>(L"box"));
   // Read access on the container leaves its class as the only ground for refusing the item.
   box->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   uint32_t n = node->getId();

   // The eight items have request positions 0 to 7. Positions 0, 1, 2 and 7 are answered in
   // "values" and positions 3 to 6 in "errors", so a failing item does not spoil the others. An
   // entry's place in its array can differ from its request position: the fourth value belongs to
   // position 7, which is why each entry carries "index".
   ApiReply reply = bulk(reader, Items({Item(n, value->getId()), Item(n, disks->getId(), ",\"column\":\"free\",\"instance\":\"d\""),
                                        Item(n, disks->getId(), ",\"column\":\"NONE\",\"instance\":\"d\""), Item(99999999, 1),
                                        Item(n, 99999999), Item(hidden->getId(), hiddenItem->getId()), Item(box->getId(), 1),
                                        Item(n, value->getId(), ",\"column\":\"free\",\"instance\":\"d\"")}));
   ASSERT_EQ(reply.status, 200) << reply.body;
   ASSERT_EQ(json_array_size(json_object_get(reply.json.get(), "values")), 4u) << reply.body;
   json_t *plain = Member(reply, "values", 0);
   EXPECT_EQ(json_integer_value(json_object_get(plain, "index")), 0);
   EXPECT_EQ(Text(plain, "value"), "7");
   json_t *cell = Member(reply, "values", 1);
   EXPECT_EQ(json_integer_value(json_object_get(cell, "index")), 1);
   EXPECT_EQ(Text(cell, "value"), "200");
   EXPECT_EQ(Text(cell, "dataType"), "uint64");
   EXPECT_EQ(Text(cell, "timestamp"), FormatISO8601TimestampMs(EPOCH));
   // An unknown column is not an error. The item still gets an entry in "values", with an explicit
   // null for its timestamp.
   EXPECT_TRUE(json_is_null(json_object_get(Member(reply, "values", 2), "timestamp"))) << "a column the table lacks";
   EXPECT_EQ(Text(Member(reply, "values", 3), "value"), "7") << "a column on a single-value item is ignored";

   std::vector<std::string> errors;
   size_t i;
   json_t *error;
   json_array_foreach(json_object_get(reply.json.get(), "errors"), i, error)
       errors.push_back(std::to_string(json_integer_value(json_object_get(error, "index"))) + " " + Text(error, "reason"));
   EXPECT_EQ(errors, (std::vector<std::string>{"3 Object not found", "4 DCI not found", "5 Access denied",
                                               "6 Object is not data collection target"}));
}

TEST_F(LastValuesApiTest, BulkRequestsAreBoundedAndCheckedBeforeAnythingIsRead)
{
   auto value = AddItem(node, L"Value");
   Collect(node, value, L"7", EPOCH);
   uint32_t n = node->getId();
   std::string item = Item(n, value->getId());

   ApiReply empty = bulk(reader, Items({}));
   ASSERT_EQ(empty.status, 200);
   EXPECT_EQ(json_array_size(json_object_get(empty.json.get(), "values")), 0u);
   EXPECT_TRUE(json_is_array(json_object_get(empty.json.get(), "errors")));
   EXPECT_EQ(json_array_size(json_object_get(empty.json.get(), "errors")), 0u);
   // The limit counts entries and not distinct items: 500 copies of one item are answered 500
   // times, and one more refuses the whole request.
   std::vector<std::string> items(500, item);
   ApiReply full = bulk(reader, Items(items));
   ASSERT_EQ(full.status, 200);
   EXPECT_EQ(json_array_size(json_object_get(full.json.get(), "values")), 500u);
   items.push_back(item);
   ApiReply over = bulk(reader, Items(items));
   EXPECT_EQ(over.status, 400);
   EXPECT_EQ(Reason(over), "Too many items (maximum is 500)");

   // The reader gets no access to this dashboard, which the case of the unreadable delegate relies
   // on.
   auto board = Insert(std::make_shared<Dashboard>(L"closed board"));
   struct Case
   {
      const char *label;
      std::string body;
      int status;
      const char *reason;
   };
   // One malformed item refuses the whole request, even after a good one, unlike an unknown or
   // inaccessible item, which only adds an entry to "errors". The value 4294967296 is 2 to the
   // power 32, one more than a 32-bit identifier can hold. A column without an instance is refused
   // even on a single-value item, where the complete pair would be ignored. A null delegate counts
   // as none given, while 0 is refused.
   const Case cases[] = {
       {"empty body", "", 400, ""},
       {"no object", "[1]", 400, "Request body must be a JSON object"},
       {"no items", "{}", 400, "Missing or invalid \"items\" array"},
       {"items not an array", "{\"items\":{}}", 400, "Missing or invalid \"items\" array"},
       {"object 0 after a good item", Items({item, Item(0, value->getId())}), 400,
        "Each item must have positive integer \"objectId\" and \"dciId\""},
       {"identifier as text", Items({"{\"objectId\":\"5\",\"dciId\":1}"}), 400,
        "Each item must have positive integer \"objectId\" and \"dciId\""},
       {"identifier above 32 bits", Items({"{\"objectId\":4294967296,\"dciId\":1}"}), 400,
        "Each item must have positive integer \"objectId\" and \"dciId\""},
       {"column without instance", Items({Item(n, value->getId(), ",\"column\":\"free\"")}), 400,
        "Table cell selection requires both \"column\" and \"instance\""},
       {"delegate as text", Items({item}, ",\"delegate\":\"x\""), 400, "Invalid \"delegate\" object ID"},
       {"delegate 0", Items({item}, ",\"delegate\":0"), 400, "Invalid \"delegate\" object ID"},
       {"no such delegate", Items({item}, ",\"delegate\":99999999"), 404, "Delegate object not found"},
       {"delegate not readable", Items({item}, ",\"delegate\":" + std::to_string(board->getId())), 403, ""},
       {"delegate that shows nothing", Items({item}, ",\"delegate\":" + std::to_string(n)), 400,
        "Delegate object must be a network map or dashboard"},
       {"delegate null", Items({item}, ",\"delegate\":null"), 200, ""},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = bulk(reader, c.body);
      EXPECT_EQ(reply.status, c.status) << c.label;
      EXPECT_EQ(Reason(reply), c.reason) << c.label;
   }
}

TEST_F(LastValuesApiTest, ADashboardLendsReadOfTheItemsItShows)
{
   auto hidden = Insert(std::make_shared<Node>(L"hidden", Address(L"10.61.0.3"), 0));
   auto shown = AddItem(hidden, L"Shown");
   auto other = AddItem(hidden, L"Other");
   Collect(hidden, shown, L"1", EPOCH);
   Collect(hidden, other, L"2", EPOCH);
   auto dashboard = dashboardShowing(shown->getId());
   // Delegated read alone does not open the node's items: the same reader is refused below when no
   // delegate is named.
   hidden->setUserAccess(reader.id, OBJECT_ACCESS_DELEGATED_READ);
   ApiUser plain = NewUser();
   // This user has the opposite half, read on the dashboard but no delegated read on the node, and
   // must be refused both items.
   dashboard->setUserAccess(plain.id, OBJECT_ACCESS_READ);
   std::string items = Items({Item(hidden->getId(), shown->getId()), Item(hidden->getId(), other->getId())},
                             ",\"delegate\":" + std::to_string(dashboard->getId()));
   struct Case
   {
      const char *label;
      // A reference is enough because the reader and the second user both outlive the table of
      // cases.
      const ApiUser &user;
      std::string body;
      size_t values;
   };
   const Case cases[] = {
       {"through the dashboard", reader, items, 1},
       {"without a delegate", reader, Items({Item(hidden->getId(), shown->getId()), Item(hidden->getId(), other->getId())}), 0},
       {"without delegated read", plain, items, 0},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = bulk(c.user, c.body);
      ASSERT_EQ(reply.status, 200) << c.label;
      ASSERT_EQ(json_array_size(json_object_get(reply.json.get(), "values")), c.values) << c.label;
      if (c.values == 1)
      {
         // The value tells the two items apart: the shown one holds 1, and 2 would mean that the
         // dashboard had opened the item it does not show.
         EXPECT_EQ(Text(Member(reply, "values", 0), "value"), "1") << c.label;
      }
      // Each of the two requested items ends in one of the two arrays, so one value leaves 2 - 1 =
      // 1 error and no values leave 2. At least one error is therefore expected in every case, and
      // the next check can read the first.
      EXPECT_EQ(json_array_size(json_object_get(reply.json.get(), "errors")), 2 - c.values) << c.label;
      EXPECT_EQ(Text(Member(reply, "errors", 0), "reason"), "Access denied") << c.label;
   }
}
