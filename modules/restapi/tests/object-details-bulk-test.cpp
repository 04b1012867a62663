// Bulk object details against the loaded module: the three lists, repeated
// identifiers, "since" in its forms, partial details through a dashboard
// for users with delegated read, and the refused requests.
#include "object-tree-fixture.h"

#include <ovcore-kernel-generic-client-session.h>
#include <ovtext.h>

#include <ctime>
#include <string>

namespace
{
// Lets the dashboard test change an object through modifyFromJSON without a logged-in client: the
// change is made in the name of user 0.
class SystemJsonSession : public GenericClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
};

// Reads both shapes used in the answer: "objects" holds JSON objects with an "id" member,
// "notFound" and "denied" hold plain numbers. The order is kept, so comparing the result with a
// vector also checks the order. A list absent from the answer has size 0 for the loop and gives an
// empty vector.
std::vector<uint32_t> IdList(json_t *array)
{
   std::vector<uint32_t> result;
   size_t index;
   json_t *element;
   json_array_foreach(array, index, element)
   {
      result.push_back(static_cast<uint32_t>(json_integer_value(json_is_object(element) ? json_object_get(element, "id") : element)));
   }
   return result;
}

// Each identifier is written with a comma after it, and the last comma then becomes the closing
// bracket, so at least one object must be passed. The text in "more" goes in unchanged before the
// closing brace and has to begin with its own comma: identifiers 7 and 9 with ,"since":0 give
// {"ids":[7,9],"since":0}.
std::string IdsBody(std::initializer_list<std::shared_ptr<NetObj>> objects, const std::string &more = "")
{
   std::string body = R"({"ids":[)";
   for (const std::shared_ptr<NetObj> &object : objects)
      body += std::to_string(object->getId()) + ",";
   body.back() = ']';
   return body + more + "}";
}
} // namespace

class ObjectDetailsBulkTest : public ObjectTreeTest
{
};

TEST_F(ObjectDetailsBulkTest, ObjectsAreSortedIntoFoundNotFoundAndDeniedOnceEach)
{
   ObjectTree &t = tree();
   // Taken before the request, so that the answer's timestamp must lie between this value and the
   // time read after it.
   time_t before = time(nullptr);
   // The web node is named twice, with other identifiers between, to show that a repeat is dropped
   // even when it is not adjacent. 4000000000 is above the signed 32-bit range but within the
   // unsigned one, so it is a valid identifier that simply names nothing.
   std::string body = R"({"ids":[)" + std::to_string(t.web->getId()) + "," + std::to_string(t.vault->getId()) + ",4000000000," +
                      std::to_string(t.web->getId()) + "," + std::to_string(t.db->getId()) + "]}";
   ApiReply reply = Post(t.reader, "/v1/objects/details", body);
   ASSERT_EQ(reply.status, 200) << reply.body;
   json_t *answer = reply.json.get();
   // Found objects come in the order of their first mention, which is also why element 0 below is
   // the web node.
   EXPECT_EQ(IdList(json_object_get(answer, "objects")), (std::vector<uint32_t>{t.web->getId(), t.db->getId()}));
   EXPECT_EQ(IdList(json_object_get(answer, "notFound")), std::vector<uint32_t>{4000000000u});
   EXPECT_EQ(IdList(json_object_get(answer, "denied")), std::vector<uint32_t>{t.vault->getId()});
   json_t *web = json_array_get(json_object_get(answer, "objects"), 0);
   EXPECT_NE(json_object_get(web, "accessList"), nullptr) << "the full form";
   EXPECT_EQ(json_object_get(web, "sshPassword"), nullptr) << "no credentials for a reader";
   EXPECT_TRUE(json_is_true(json_object_get(json_object_get(web, "effectiveRights"), "read")));
   // Should -1 come back for the timestamp, the lower bound fails, as -1 is less than any current
   // time.
   int64_t stamp = ParseTimestamp(json_string_value(json_object_get(answer, "timestamp")), -1);
   EXPECT_GE(stamp, before);
   EXPECT_LE(stamp, time(nullptr));
}

TEST_F(ObjectDetailsBulkTest, SinceLeavesOutObjectsNotChangedSinceInEveryForm)
{
   ObjectTree &t = tree();
   // An hour ahead, so no object in the tree can have changed after it, however long the requests
   // take.
   std::string future = std::to_string(time(nullptr) + 3600);
   std::string futureText = FormatISO8601Timestamp(time(nullptr) + 3600);
   struct Case
   {
      std::string since;
      size_t objects;
   };
   // Each text is put into the body as raw JSON, so the string forms carry their own quotes. Null
   // and 0 filter nothing and leave both readable objects; the future time filters both out as a
   // number, as ISO 8601 text and as a number inside a string.
   const Case cases[] = {{"null", 2}, {"0", 2}, {future, 0}, {"\"" + futureText + "\"", 0}, {"\"" + future + "\"", 0}};
   for (const Case &c : cases)
   {
      ApiReply reply = Post(t.reader, "/v1/objects/details", IdsBody({t.web, t.db, t.vault}, R"(,"since":)" + c.since));
      ASSERT_EQ(reply.status, 200) << c.since << ": " << reply.body;
      EXPECT_EQ(json_array_size(json_object_get(reply.json.get(), "objects")), c.objects) << c.since;
      // The time filter does not touch refusals: the vault stays denied in each case. The filtered
      // objects are not reported as missing either, so with a future time the web and database
      // nodes appear in no list.
      EXPECT_EQ(IdList(json_object_get(reply.json.get(), "denied")), std::vector<uint32_t>{t.vault->getId()}) << c.since;
      EXPECT_EQ(json_array_size(json_object_get(reply.json.get(), "notFound")), 0u) << c.since;
   }

   // An object changed after an answer is in the next answer sent with its timestamp.
   ApiReply first = Post(t.reader, "/v1/objects/details", IdsBody({t.emptyShelf}));
   std::string stamp = json_string_value(json_object_get(first.json.get(), "timestamp"));
   // The change can fall in the same second as the timestamp just received, so a comparison that
   // left out equal times would lose it.
   t.emptyShelf->setAlias(L"moved");
   ApiReply next = Post(t.reader, "/v1/objects/details", IdsBody({t.emptyShelf}, R"(,"since":")" + stamp + "\""));
   EXPECT_EQ(IdList(json_object_get(next.json.get(), "objects")), std::vector<uint32_t>{t.emptyShelf->getId()}) << next.body;
}

TEST_F(ObjectDetailsBulkTest, ADashboardLendsPartialDetailsOfWhatItShowsToDelegatedReaders)
{
   ObjectTree &t = tree();
   SystemJsonSession session;
   // The "I" format reads a json_int_t from the variable arguments, where nothing converts the
   // type, so the 32-bit identifier needs the cast.
   json_t *change = json_pack("{s:I}", "drilldownObjectId", static_cast<json_int_t>(t.board->getId()));
   ASSERT_EQ(t.db->modifyFromJSON(change, &session), 0u);
   json_decref(change);

   // Both nodes are asked for with the same delegate, but the dashboard refers only to the
   // database node, through the drill-down set above or its own elements. The web node must stay
   // denied, so a delegate does not open everything to its reader.
   ApiReply reply = Post(t.viewer, "/v1/objects/details", IdsBody({t.db, t.web}, R"(,"delegate":)" + std::to_string(t.board->getId())));
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(IdList(json_object_get(reply.json.get(), "denied")), std::vector<uint32_t>{t.web->getId()}) << "shown by no element";
   json_t *db = json_array_get(json_object_get(reply.json.get(), "objects"), 0);
   ASSERT_NE(db, nullptr) << reply.body;
   EXPECT_EQ(json_integer_value(json_object_get(db, "id")), t.db->getId());
   EXPECT_TRUE(json_is_true(json_object_get(db, "partial")));
   EXPECT_STREQ(json_string_value(json_object_get(db, "nameOnMap")), "database");
   EXPECT_STREQ(json_string_value(json_object_get(db, "comments")), "");
   EXPECT_EQ(json_integer_value(json_object_get(db, "drilldownObjectId")), t.board->getId());
   EXPECT_STREQ(json_string_value(json_object_get(json_object_get(db, "ipAddress"), "address")), "10.77.0.2") << "a node keeps its address";
   EXPECT_EQ(json_object_get(db, "accessList"), nullptr) << "not the full form";
   // The two rights tell a client why it got the short form: it has no read right of its own, only
   // the one lent by the dashboard.
   json_t *rights = json_object_get(db, "effectiveRights");
   EXPECT_TRUE(json_is_false(json_object_get(rights, "read")));
   EXPECT_TRUE(json_is_true(json_object_get(rights, "delegatedRead")));

   // The same user without a delegate is denied the same node, which proves that the access above
   // came from the dashboard. Null and 0 both count as no delegate.
   ApiReply withoutDelegate = Post(t.viewer, "/v1/objects/details", IdsBody({t.db}, R"(,"delegate":null)"));
   EXPECT_EQ(IdList(json_object_get(withoutDelegate.json.get(), "denied")), std::vector<uint32_t>{t.db->getId()});
   ApiReply zeroDelegate = Post(t.viewer, "/v1/objects/details", IdsBody({t.db}, R"(,"delegate":0)"));
   EXPECT_EQ(IdList(json_object_get(zeroDelegate.json.get(), "denied")), std::vector<uint32_t>{t.db->getId()});
   ApiReply stale = Post(t.viewer, "/v1/objects/details",
                         IdsBody({t.db}, R"(,"delegate":)" + std::to_string(t.board->getId()) + R"(,"since":)" +
                                             std::to_string(time(nullptr) + 3600)));
   // Searching the raw body for the identifier covers all three lists with one check.
   EXPECT_EQ(stale.body.find(std::to_string(t.db->getId())), std::string::npos) << "an old partial object is in no list: " << stale.body;
}

TEST_F(ObjectDetailsBulkTest, BadRequestsAreRefusedWithTheirReasons)
{
   ObjectTree &t = tree();
   std::string tooMany = R"({"ids":[)";
   // Builds the identifiers 1 to 501, one above the limit; the last one closes the array and the
   // object instead of adding a comma.
   for (int i = 1; i <= 501; i++)
      tooMany += std::to_string(i) + ((i < 501) ? "," : "]}");
   std::string board = std::to_string(t.board->getId());
   struct Case
   {
      const char *what;
      const ApiUser &user;
      std::string body;
      int status;
      const char *reason;
   };
   // Limits are tried just past their edge: 4294967296 is 2^32, the first value that no longer
   // fits an unsigned 32-bit identifier, and 2147483648 is 2^31, the first past a signed 32-bit
   // time. Identifier 1 need not exist, since an unknown one would only be listed as not found;
   // the refusals come from the other member.
   const Case cases[] = {
       {"no ids", t.reader, R"({})", 400, "Missing or invalid \"ids\" array"},
       {"ids not an array", t.reader, R"({"ids":5})", 400, "Missing or invalid \"ids\" array"},
       {"501 ids", t.reader, tooMany, 400, "Too many object IDs (maximum is 500)"},
       {"identifier 0", t.reader, R"({"ids":[1,0]})", 400, "Object IDs must be positive integers"},
       {"identifier as a string", t.reader, R"({"ids":["5"]})", 400, "Object IDs must be positive integers"},
       {"identifier beyond 32 bits", t.reader, R"({"ids":[4294967296]})", 400, "Object IDs must be positive integers"},
       {"unreadable since", t.reader, R"({"ids":[1],"since":"soon"})", 400, "Invalid \"since\" timestamp"},
       {"negative since", t.reader, R"({"ids":[1],"since":-5})", 400, "Invalid \"since\" timestamp"},
       {"since past 2038", t.reader, R"({"ids":[1],"since":2147483648})", 400, "Invalid \"since\" timestamp"},
       {"since of another type", t.reader, R"({"ids":[1],"since":true})", 400, "Invalid \"since\" timestamp"},
       {"delegate as a string", t.viewer, R"({"ids":[1],"delegate":")" + board + "\"}", 400,
        "Delegate object ID must be a positive integer"},
       {"delegate that names no object", t.viewer, R"({"ids":[1],"delegate":4000000000})", 404, "Delegate object not found"},
       {"a container as delegate", t.reader, R"({"ids":[1],"delegate":)" + std::to_string(t.siteAlpha->getId()) + "}", 400,
        "Delegate object must be a network map or dashboard"},
       {"an unreadable delegate", t.limited, R"({"ids":[1],"delegate":)" + board + "}", 403, ""},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Post(c.user, "/v1/objects/details", c.body);
      EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.what;
   }
   // Cutting at the last comma removes ",501]}" and the new ending closes the list after 500, the
   // largest number accepted.
   ApiReply exactly500 = Post(t.reader, "/v1/objects/details", tooMany.substr(0, tooMany.rfind(',')) + "]}");
   EXPECT_EQ(exactly500.status, 200);
   // Without "since" nothing is filtered out, so 500 different identifiers must add up to 500
   // entries over the three lists, whatever the tree holds.
   EXPECT_EQ(json_array_size(json_object_get(exactly500.json.get(), "notFound")) +
                 json_array_size(json_object_get(exactly500.json.get(), "denied")) +
                 json_array_size(json_object_get(exactly500.json.get(), "objects")),
             500u);
   // A request without any body is refused with no reason text, unlike the empty JSON object in
   // the table above.
   ApiReply empty = Request(t.reader, "POST", "/v1/objects/details");
   EXPECT_EQ(empty.status, 400);
   EXPECT_EQ(empty.body, "");
}
