// The data collection configuration routes on a node and on a template:
// items and tables created from their JSON definitions, read, changed and
// deleted with their audit records, the rights each route needs, and a
// template's new item reaching the node bound to it and its deletion
// leaving the node.
#include "object-change-fixture.h"

#include <ovcore-datacoll-item.h>

class DciConfigurationTest : public ObjectChangeTest
{
 protected:
   // The tail is appended as it is, so it must bring its own leading slash. Without one the path
   // names the owner's whole configuration, used for listing and creating.
   static std::string ConfigurationPath(const std::shared_ptr<NetObj> &owner, const std::string &tail = "")
   {
      return PathOf(owner, "/data-collection/configuration" + tail);
   }
   // Gives 0 when the body is an array or has no "id", because Jansson's getters pass a null along
   // and read it as 0.
   static uint32_t IdOf(const ApiReply &reply) { return static_cast<uint32_t>(json_integer_value(json_object_get(reply.json.get(), "id"))); }
};

TEST_F(DciConfigurationTest, ItemsAreCreatedReadChangedAndDeletedOnANodeAndOnATemplate)
{
   auto node = Insert(std::make_shared<Node>(L"collected", Address(L"10.82.0.1"), 0));
   auto applied = Insert(std::make_shared<Template>(L"collecting template"));
   // Both owners are cast to their common base so that one loop can hold them, and the same steps
   // must then give the same replies and audit texts on a node and on a template.
   for (const std::shared_ptr<DataCollectionOwner> &owner : {std::static_pointer_cast<DataCollectionOwner>(node),
                                                            std::static_pointer_cast<DataCollectionOwner>(applied)})
   {
      SCOPED_TRACE(Narrow(owner->getName()));
      ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_READ_DC_CONFIG, {owner});
      std::wstring where = L"object " + std::wstring(owner->getName()) + L" [" + std::to_wstring(owner->getId()) + L"]";

      // The mark is taken just before a request so that AuditSince returns only what that request
      // recorded. It has to be taken again before each request whose records are checked.
      int32_t mark = AuditMark();
      // No type is given here, and the checks below expect an item, so that is the default.
      ApiReply reply = Post(editor, ConfigurationPath(owner), R"({"name":"disk.free","description":"Free space","origin":"push"})");
      ASSERT_EQ(reply.status, 201) << reply.body;
      uint32_t itemId = IdOf(reply);
      EXPECT_NE(reply.headers.find("Location: /v1/objects/" + std::to_string(owner->getId()) + "/data-collection/configuration/" +
                                   std::to_string(itemId)),
                std::string::npos)
          << reply.headers;
      std::shared_ptr<DCObject> item = owner->getDCObjectById(itemId, 0);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->getType(), DCO_TYPE_ITEM);
      EXPECT_EQ(std::wstring(item->getDescription().cstr()), L"Free space");
      std::vector<AuditRow> rows = AuditSince(mark);
      ASSERT_EQ(rows.size(), 1u);
      std::wstring expected = L"Data collection configuration item [" + std::to_wstring(itemId) + L"] created on " + where;
      EXPECT_EQ(Head(rows[0].message, expected), expected);
      EXPECT_NE(rows[0].newValue.find(L"disk.free"), std::wstring::npos);

      // The type name is accepted in capitals here and in small letters in a later test, so its
      // case does not matter.
      reply = Post(editor, ConfigurationPath(owner), R"({"name":"disks","type":"TABLE"})");
      ASSERT_EQ(reply.status, 201) << reply.body;
      uint32_t tableId = IdOf(reply);
      EXPECT_EQ(owner->getDCObjectById(tableId, 0)->getType(), DCO_TYPE_TABLE);

      reply = Get(editor, ConfigurationPath(owner));
      ASSERT_EQ(reply.status, 200) << reply.body;
      ASSERT_EQ(json_array_size(reply.json.get()), 2u);
      EXPECT_EQ(IdOf(reply), 0u) << "an array";
      EXPECT_EQ(Text(json_array_get(reply.json.get(), 0), "name"), "disk.free");

      reply = Get(editor, ConfigurationPath(owner, "/" + std::to_string(itemId)));
      ASSERT_EQ(reply.status, 200) << reply.body;
      EXPECT_EQ(Text(reply.json.get(), "description"), "Free space");

      mark = AuditMark();
      // A number as "type" does not refuse this change, whereas the text "item" sent for the table
      // below does. The name is not sent and must keep its value.
      reply = Patch(editor, ConfigurationPath(owner, "/" + std::to_string(itemId)), R"({"description":"Free disk space","type":7})");
      ASSERT_EQ(reply.status, 200) << reply.body;
      EXPECT_EQ(Text(reply.json.get(), "description"), "Free disk space");
      EXPECT_EQ(Text(reply.json.get(), "name"), "disk.free");
      rows = AuditSince(mark);
      ASSERT_EQ(rows.size(), 1u);
      expected = L"Data collection configuration item [" + std::to_wstring(itemId) + L"] on " + where + L" updated";
      EXPECT_EQ(Head(rows[0].message, expected), expected);
      // The quotes are part of the searched text, so the old description must appear in the record
      // as a complete JSON string.
      EXPECT_NE(rows[0].oldValue.find(L"\"Free space\""), std::wstring::npos);

      struct Refused
      {
         const char *what;
         const char *method;
         std::string path;
         std::string body;
         int status;
         const char *reason;
      };
      // These cases run while the item and the table both exist, because two of them change those
      // objects. The identifier 4000000000 still fits in 32 bits, so it is well formed and the
      // answer is 404, not a complaint about its format.
      const Refused refusals[] = {
          {"an unknown type", "POST", ConfigurationPath(owner), R"({"name":"x","type":"graph"})", 400,
           "Invalid DCI type (must be \"item\" or \"table\")"},
          {"no name", "POST", ConfigurationPath(owner), R"({"description":"nameless"})", 400,
           "Invalid data collection item definition: \"name\" is required"},
          {"no object", "POST", ConfigurationPath(owner), "[]", 400, "Request body must be a JSON object"},
          {"a table made an item", "PATCH", ConfigurationPath(owner, "/" + std::to_string(tableId)), R"({"type":"item"})", 400,
           "DCI type cannot be changed"},
          {"a bad status", "PATCH", ConfigurationPath(owner, "/" + std::to_string(itemId)), R"({"status":"sleeping"})", 400,
           "Invalid data collection item definition: \"status\" cannot be \"sleeping\""},
          {"an item that does not exist", "PATCH", ConfigurationPath(owner, "/4000000000"), "{}", 404, ""},
      };
      for (const Refused &r : refusals)
      {
         mark = AuditMark();
         reply = Request(editor, r.method, r.path, r.body);
         EXPECT_EQ(reply.status, r.status) << r.what << ": " << reply.body;
         EXPECT_EQ(Reason(reply), r.reason) << r.what;
         // A refused request must leave no audit record at all, not even one of a failed attempt.
         EXPECT_TRUE(AuditSince(mark).empty()) << r.what;
      }
      // The array is returned to the caller to own, so the unique_ptr frees it. The two objects
      // expected are the item and the table created above.
      std::unique_ptr<SharedObjectArray<DCObject>> all(owner->getAllDCObjects(0));
      EXPECT_EQ(all->size(), 2) << "refused definitions add nothing";

      mark = AuditMark();
      EXPECT_EQ(Delete(editor, ConfigurationPath(owner, "/" + std::to_string(itemId))).status, 204);
      EXPECT_EQ(owner->getDCObjectById(itemId, 0), nullptr);
      rows = AuditSince(mark);
      ASSERT_EQ(rows.size(), 1u);
      expected = L"Data collection configuration item [" + std::to_wstring(itemId) + L"] on " + where + L" deleted";
      EXPECT_EQ(Head(rows[0].message, expected), expected);
      // The deletion record keeps the removed definition as its old value, the only place checked
      // here where it can still be found.
      EXPECT_NE(rows[0].oldValue.find(L"disk.free"), std::wstring::npos);
      EXPECT_EQ(Get(editor, ConfigurationPath(owner, "/" + std::to_string(itemId))).status, 404);
      // Deleting twice is not answered alike: the first request gives 204 and a repeat gives 404,
      // as for an item that never existed.
      EXPECT_EQ(Delete(editor, ConfigurationPath(owner, "/" + std::to_string(itemId))).status, 404);
   }
}

// A threshold's sample count sizes its item's value cache: one outside the
// range refuses the creation or the change, which leaves the item as it was.
TEST_F(DciConfigurationTest, AThresholdSampleCountOutsideItsRangeIsRefused)
{
   auto node = Insert(std::make_shared<Node>(L"bounded", Address(L"10.82.0.9"), 0));
   ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_READ_DC_CONFIG, {node});
   ApiReply created = Post(editor, ConfigurationPath(node), R"({"name":"mem.free","origin":"push"})");
   ASSERT_EQ(created.status, 201) << created.body;
   std::string item = ConfigurationPath(node, "/" + std::to_string(IdOf(created)));
   // The first two counts lie just outside the range, one below 0 and one above 10000; the third
   // lies far above it. The upper bound itself is accepted at the end of the test.
   for (const char *count : {"-1", "10001", "2000000"})
   {
      SCOPED_TRACE(count);
      // The reason repeats the refused list as compact JSON, so this text is written without
      // spaces and with its members in the order the reply shows. For 10001 the reason contains
      // [{"function":"average","value":"5","sampleCount":10001}].
      std::string list = std::string(R"([{"function":"average","value":"5","sampleCount":)") + count + "}]";
      std::string thresholds = "\"thresholds\":" + list;
      std::string reason = "Invalid data collection item definition: \"thresholds\" cannot be " + list +
                           " (Threshold sample count must be between 0 and 10000)";
      ApiReply reply = Post(editor, ConfigurationPath(node), R"({"name":"refused",)" + thresholds + "}");
      EXPECT_EQ(reply.status, 400) << reply.body;
      EXPECT_EQ(Reason(reply), reason);
      // A valid description travels with the bad thresholds, so a change applied member by member
      // would leave a trace that the check after the loop finds.
      reply = Patch(editor, item, R"({"description":"changed",)" + thresholds + "}");
      EXPECT_EQ(reply.status, 400) << reply.body;
      EXPECT_EQ(Reason(reply), reason);
   }
   std::unique_ptr<SharedObjectArray<DCObject>> items(node->getAllDCObjects(0));
   ASSERT_EQ(items->size(), 1) << "no refused item was made";
   // The item was created without a description, so any text here would come from one of the
   // refused changes.
   EXPECT_TRUE(items->get(0)->getDescription().isEmpty()) << "no refused change was made";
   ApiReply accepted = Patch(editor, item, R"({"thresholds":[{"function":"average","value":"5","sampleCount":10000}]})");
   EXPECT_EQ(accepted.status, 200) << accepted.body;
}

// A definition is checked whole before any of it is taken: a refused one
// changes nothing and adds nothing, whichever member it trips on.
TEST_F(DciConfigurationTest, ADefinitionWithOneRefusedMemberChangesNothing)
{
   auto node = Insert(std::make_shared<Node>(L"checked items", Address(L"10.82.3.1"), 0));
   ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_READ_DC_CONFIG, {node});
   ApiReply reply = Post(editor, ConfigurationPath(node), R"({"name":"load","description":"kept"})");
   ASSERT_EQ(reply.status, 201) << reply.body;
   std::string itemPath = ConfigurationPath(node, "/" + std::to_string(IdOf(reply)));
   reply = Post(editor, ConfigurationPath(node), R"({"name":"rows","type":"table","description":"kept"})");
   ASSERT_EQ(reply.status, 201) << reply.body;
   std::string tablePath = ConfigurationPath(node, "/" + std::to_string(IdOf(reply)));

   // The value is raw JSON, pasted both into the request and into the expected reason, so a text
   // brings its own quotes: "bogus" is quoted in the message and 99 is not. The table flag marks
   // the members whose bad value must be refused on the table as well; the others are tried on the
   // item only.
   struct Case
   {
      const char *member;
      const char *value;
      bool table;
   } cases[] = {
       {"origin", R"("bogus")", true},         {"origin", "99", true},
       {"origin", "-1", false},                {"status", "7", true},
       {"status", R"("sleeping")", false},     {"instanceDiscoveryMethod", "42", false},
       {"pollingScheduleType", "3", true},     {"retentionType", R"("forever")", false},
       {"pollingInterval", "true", true},      {"retentionTime", "[30]", false},
       {"flags", R"("8")", false},             {"snmpVersion", R"("2c")", false},
       {"systemTag", "{}", true},              {"dataType", "99", false},
       {"transformedDataType", R"("text")", false}, {"deltaCalculation", "9", false},
       {"snmpRawValueType", "-3", false},      {"unitName", "5", false},
       {"sampleCount", "1.5", false},          {"aggregationDisabled", "1", false},
   };
   for (const Case &c : cases)
   {
      std::string where = std::string(c.member) + "=" + c.value;
      // The valid description comes before the bad member, so an update that stored members as it
      // read them would already have changed it. For origin and 99 the body is
      // {"description":"changed","origin":99}.
      std::string body = std::string(R"({"description":"changed",")") + c.member + R"(":)" + c.value + "}";
      std::string reason = std::string("Invalid data collection item definition: \"") + c.member + "\" cannot be " + c.value;
      for (const std::string &path : {itemPath, tablePath})
      {
         if ((path == tablePath) && !c.table)
            continue;
         // The complete reply is kept and compared after the refusal, so a change to any member it
         // shows is noticed, not just one to the description.
         std::string before = Get(editor, path).body;
         int32_t mark = AuditMark();
         reply = Patch(editor, path, body);
         EXPECT_EQ(reply.status, 400) << where << " on " << path << ": " << reply.body;
         EXPECT_EQ(Reason(reply), reason) << where;
         EXPECT_EQ(Get(editor, path).body, before) << where << " on " << path << ": a refused change leaves the item as it was";
         EXPECT_TRUE(AuditSince(mark).empty()) << where;
      }
      // Creation runs once for each case, outside the loop over the paths. It names no type, so
      // the definition is always checked as that of an item.
      reply = Post(editor, ConfigurationPath(node), std::string(R"({"name":"refused",")") + c.member + R"(":)" + c.value + "}");
      EXPECT_EQ(reply.status, 400) << where << ": " << reply.body;
      EXPECT_EQ(Reason(reply), reason) << where;
   }
   // Only the item and the table made at the start may be left, after a refused creation for every
   // case.
   std::unique_ptr<SharedObjectArray<DCObject>> all(node->getAllDCObjects(0));
   EXPECT_EQ(all->size(), 2) << "refused definitions add nothing";

   int32_t mark = AuditMark();
   ASSERT_EQ(Patch(editor, itemPath, R"({"description":"accepted"})").status, 200);
   std::vector<AuditRow> rows = AuditSince(mark);
   ASSERT_EQ(rows.size(), 1u);
   // The old value in the audit record is taken from the item itself. Finding "kept" there, and
   // not "changed", shows that none of the refused descriptions stayed behind in memory.
   EXPECT_NE(rows[0].oldValue.find(L"\"kept\""), std::wstring::npos) << "the next change starts from the stored item";
}

// Clients send an interval and a retention time as numbers or as texts;
// each is kept as its text, on creation and on change.
TEST_F(DciConfigurationTest, ANumberForAnIntervalOrARetentionTimeIsKeptAsItsText)
{
   auto node = Insert(std::make_shared<Node>(L"timed items", Address(L"10.82.4.1"), 0));
   ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_READ_DC_CONFIG, {node});
   // Both types are set to "custom" so that the item's own interval and retention time apply.
   ApiReply reply = Post(editor, ConfigurationPath(node),
                         R"({"name":"load","pollingScheduleType":"custom","pollingInterval":120,"retentionType":"custom","retentionTime":30})");
   ASSERT_EQ(reply.status, 201) << reply.body;
   EXPECT_EQ(Text(reply.json.get(), "pollingInterval"), "120");
   EXPECT_EQ(Text(reply.json.get(), "retentionTime"), "30");
   uint32_t itemId = IdOf(reply);
   // The interval is kept as text but must still work as a number: the text "120" gives an
   // effective polling interval of 120.
   EXPECT_EQ(node->getDCObjectById(itemId, 0)->getEffectivePollingInterval(), 120);

   // One value is sent as a number and the other as a text in the same request, and both must read
   // back as texts.
   reply = Patch(editor, ConfigurationPath(node, "/" + std::to_string(itemId)), R"({"pollingInterval":300,"retentionTime":"90"})");
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(Text(reply.json.get(), "pollingInterval"), "300");
   EXPECT_EQ(Text(reply.json.get(), "retentionTime"), "90");
}

TEST_F(DciConfigurationTest, ReadingNeedsReadAndReadDataCollectionConfigAndChangingNeedsModify)
{
   auto node = Insert(std::make_shared<Node>(L"guarded items", Address(L"10.82.1.1"), 0));
   auto container = Insert(std::make_shared<Container>(L"no items"));
   ApiUser reader = UserWith(OBJECT_ACCESS_READ, {node, container});
   ApiUser configReader = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG, {node});
   // This user may change the node but has no right to read its data collection configuration. The
   // creation below still answers 201, so modify access is enough for it.
   ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {node, container});

   EXPECT_EQ(Get(reader, ConfigurationPath(node)).status, 403);
   EXPECT_EQ(Get(configReader, ConfigurationPath(node)).status, 200);
   // Reading the configuration gives no right to add to it: the user who was just answered 200
   // gets 403 here.
   EXPECT_EQ(Post(configReader, ConfigurationPath(node), R"({"name":"x"})").status, 403);
   // An empty access list does not shut others out: the item is then read by a user who did not
   // create it and is not named in it.
   ApiReply reply = Post(editor, ConfigurationPath(node), R"({"name":"private","accessList":[]})");
   ASSERT_EQ(reply.status, 201) << reply.body;
   EXPECT_EQ(Get(configReader, ConfigurationPath(node, "/" + std::to_string(IdOf(reply)))).status, 200);

   // The editor holds read and modify access on the container, so the 400 comes from the kind of
   // object and not from missing rights.
   reply = Post(editor, ConfigurationPath(container), R"({"name":"x"})");
   EXPECT_EQ(reply.status, 400);
   EXPECT_EQ(Reason(reply), "Object does not support data collection");
   // Object 0 is refused as a bad identifier with 400 and is not looked up and reported as
   // missing.
   EXPECT_EQ(Get(editor, "/v1/objects/0/data-collection/configuration").status, 400);
}

// A source node collects for the item and a related object is shown with
// it: each newly named one needs the right the change needs on the owner,
// on creation and on change alike; one already in place stays.
TEST_F(DciConfigurationTest, AnItemsSourceNodeAndRelatedObjectNeedTheRightToChangeThem)
{
   auto node = Insert(std::make_shared<Node>(L"collecting owner", Address(L"10.82.2.1"), 0));
   auto usable = Insert(std::make_shared<Node>(L"usable proxy", Address(L"10.82.2.2"), 0));
   auto readable = Insert(std::make_shared<Node>(L"readable proxy", Address(L"10.82.2.3"), 0));
   auto hidden = Insert(std::make_shared<Node>(L"hidden proxy", Address(L"10.82.2.4"), 0));
   ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_READ_DC_CONFIG, {node});
   // The three candidate nodes differ only in what the editor may do with them: read and modify,
   // read only, and nothing. Only the first may be named, so being able to see a node is not
   // enough.
   usable->setUserAccess(editor.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   readable->setUserAccess(editor.id, OBJECT_ACCESS_READ);
   ApiReply reply = Post(editor, ConfigurationPath(node), R"({"name":"kept"})");
   ASSERT_EQ(reply.status, 201) << reply.body;
   uint32_t itemId = IdOf(reply);
   std::string itemPath = ConfigurationPath(node, "/" + std::to_string(itemId));

   // The status given is the one for creation. The change is expected to agree with it: 200 where
   // creation gives 201, and 403 where it gives 403.
   struct Case
   {
      const char *member;
      const std::shared_ptr<Node> &named;
      int created;
   } cases[] = {
       {"sourceNode", usable, 201},   {"sourceNode", readable, 403},   {"sourceNode", hidden, 403},
       {"relatedObject", usable, 201}, {"relatedObject", readable, 403}, {"relatedObject", hidden, 403},
   };
   for (const Case &c : cases)
   {
      std::string naming = std::string(R"({"name":"through",")") + c.member + R"(":)" + std::to_string(c.named->getId()) + "}";
      std::string where = std::string(c.member) + " " + Narrow(c.named->getName());
      reply = Post(editor, ConfigurationPath(node), naming);
      EXPECT_EQ(reply.status, c.created) << where << ": " << reply.body;
      reply = Patch(editor, itemPath, naming);
      EXPECT_EQ(reply.status, (c.created == 201) ? 200 : 403) << where << ": " << reply.body;
      std::shared_ptr<DCObject> item = node->getDCObjectById(itemId, 0);
      // The member's name decides which of the two stored identifiers is read back. The strings
      // are compared by content, since comparing the pointers would not be reliable.
      uint32_t stored = (strcmp(c.member, "sourceNode") == 0) ? item->getSourceNode() : item->getRelatedObject();
      // A refused change must leave 0, the value the item had before the case. This also covers
      // the name sent in the same request, which may not carry the refused member in with it.
      EXPECT_EQ(stored, (c.created == 201) ? c.named->getId() : 0u) << where;
      // Clearing the member makes the next case name its node anew. Without this a node left from
      // an earlier case could count as already in place and pass without the right being checked.
      ASSERT_EQ(Patch(editor, itemPath, std::string(R"({")") + c.member + R"(":0})").status, 200);
   }

   // The hidden node is set directly on the item because the route would refuse it to this editor.
   // The cast is needed because the "I" format reads a json_int_t from the variable arguments,
   // where nothing converts a 32-bit value.
   json_t *placed = json_pack("{s:I}", "sourceNode", static_cast<json_int_t>(hidden->getId()));
   ASSERT_EQ(node->getDCObjectById(itemId, 0)->updateFromJSON(placed, false), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(placed);
   // The same source is sent again together with a real change, as a client does that returns a
   // whole definition. The editor still has no rights on that node, so only its being in place
   // already lets the request through.
   reply = Patch(editor, itemPath, R"({"description":"same source","sourceNode":)" + std::to_string(hidden->getId()) + "}");
   EXPECT_EQ(reply.status, 200) << "a source already in place is no new use: " << reply.body;
   EXPECT_EQ(node->getDCObjectById(itemId, 0)->getSourceNode(), hidden->getId());
}

TEST_F(DciConfigurationTest, ATemplatesNewItemReachesTheNodeBoundToItAndItsDeletionLeavesIt)
{
   auto applied = Insert(std::make_shared<Template>(L"web servers"));
   auto node = Insert(std::make_shared<Node>(L"web-07", Address(L"10.82.2.1"), 0));
   ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_READ_DC_CONFIG, {applied, node});

   ApiReply reply = Post(editor, ConfigurationPath(applied), R"({"name":"http.requests","origin":"push","dataType":"uint64"})");
   ASSERT_EQ(reply.status, 201) << reply.body;
   uint32_t templateItemId = IdOf(reply);
   // Binding the node is done by making it a child of the template. The item already exists at
   // this point, so it has to reach the node through the binding.
   ASSERT_EQ(Put(editor, PathOf(applied, "/children/" + std::to_string(node->getId())), "").status, 200);
   // The copy is looked for only after the pending template updates have run; the request that
   // binds the node is not expected to have made it by itself.
   RunTemplateUpdates();

   // The node's copy is found by the identifier of the template's item, which it remembers as its
   // origin. The listing further down shows it under the copy's own identifier.
   std::shared_ptr<DCObject> copy = node->getDCObjectByTemplateId(templateItemId, 0);
   ASSERT_NE(copy, nullptr);
   EXPECT_EQ(std::wstring(copy->getName().cstr()), L"http.requests");
   reply = Get(editor, ConfigurationPath(node));
   ASSERT_EQ(reply.status, 200) << reply.body;
   ASSERT_EQ(json_array_size(reply.json.get()), 1u);
   EXPECT_EQ(json_integer_value(json_object_get(json_array_get(reply.json.get(), 0), "id")), copy->getId());

   ASSERT_EQ(Delete(editor, ConfigurationPath(applied, "/" + std::to_string(templateItemId))).status, 204);
   // The deletion was requested on the template alone, so the updates must run once more before
   // the node's copy can be expected to be gone.
   RunTemplateUpdates();
   EXPECT_EQ(node->getDCObjectByTemplateId(templateItemId, 0), nullptr) << "the template's deleted item leaves the node too";
}
