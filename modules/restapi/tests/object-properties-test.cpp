// Changes of objects through the web API against the loaded module: every
// property group read and patched by who may and refused to who may not,
// credentials only for who may see them, a refused patch that changes
// nothing, comments-only changes, access lists, dashboard and map content
// and auto-bind filters.
#include "object-change-fixture.h"

#include <ovcore-business-powerdomain.h>
#include <ovcore-classes-chassis.h>
#include <ovcore-business-rack.h>
#include <ovcore-business-room.h>
#include <ovcore-classes-coolingzone.h>
#include <ovcore-classes-dashboard.h>
#include <ovcore-classes-facility.h>
#include <ovcore-classes-networkmap.h>

// These tests send requests through the web API as users holding chosen rights, then compare the
// reply, the state of the object itself and the audit rows written in between. An audit mark is
// taken before the requests it covers, since the row counts are exact and any other audited change
// after the mark would be counted too. The class adds nothing to its base and only gives these
// tests a suite of their own.
class ObjectPropertiesTest : public ObjectChangeTest
{
};

// Takes every row of the table through one sequence: read, refused patch, accepted patch, read
// again, then the same segment on a container, which has none of these groups. The order matters
// because the last read must find the value of the accepted patch, and the refused one comes
// before it so that it can't hide behind a change already made.
TEST_F(ObjectPropertiesTest, EachPropertyGroupIsReadAndPatchedOnItsOwnClassOnly)
{
   auto container = Insert(std::make_shared<Container>(L"plain"));
   struct Case
   {
      // Serves both as the tail of the URL and as the group name expected in the wrong-class
      // message, so a group whose two names differ does not fit this table.
      const char *segment;
      std::shared_ptr<NetObj> object;
      const char *patch;
      const char *member;
      // The value the patch gives to the member. It has to differ from what a newly made object
      // reports, or the first read of the loop fails.
      json_int_t value;
      const char *auditText;
   };
   // The objects are inserted while the table is built, so all of them exist before the first case
   // runs. A patch may set more than the table checks: the room placement sets x and y, but only x
   // is read back.
   const Case cases[] = {
       {"facility", Insert(std::make_shared<Facility>(L"plant")), R"({"settlementLag":3})", "settlementLag", 3,
        "Modified facility configuration of object"},
       {"power-domain", Insert(std::make_shared<PowerDomain>()), R"({"ratedPower":500})", "ratedPower", 500,
        "Modified power domain configuration of object"},
       {"cooling-zone", Insert(std::make_shared<CoolingZone>(L"cold aisle")), R"({"ratedCapacity":40})", "ratedCapacity", 40,
        "Modified cooling zone configuration of object"},
       {"room", Insert(std::make_shared<Room>()), R"({"height":310})", "height", 310, "Modified room configuration of object"},
       {"room-placement", Insert(std::make_shared<Rack>(L"rack", 42, 600, 1000)), R"({"x":5,"y":7})", "x", 5,
        "Modified room placement of object"},
       {"polling", Insert(std::make_shared<Node>(L"polled", Address(L"10.80.0.1"), 0)), R"({"requiredPollCount":4})", "requiredPollCount",
        4, "Modified polling configuration of object"},
       {"snmp", Insert(std::make_shared<Node>(L"snmp-node", Address(L"10.80.0.2"), 0)), R"({"port":1161})", "port", 1161,
        "Modified SNMP configuration of object"},
       {"agent", Insert(std::make_shared<Node>(L"agent-node", Address(L"10.80.0.3"), 0)), R"({"port":4711})", "port", 4711,
        "Modified agent configuration of object"},
   };
   for (const Case &c : cases)
   {
      std::string path = PathOf(c.object, std::string("/") + c.segment);
      // Both users get their rights on the container as well, so that the requests at the end of
      // the loop are answered for the class of the object (400) and not for a missing right (403).
      ApiUser reader = UserWith(OBJECT_ACCESS_READ, {c.object, container});
      ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {c.object, container});

      ApiReply reply = Get(reader, path);
      ASSERT_EQ(reply.status, 200) << c.segment << ": " << reply.body;
      // Without this check the read after the patch could pass on a value that was there from the
      // start. A missing member counts as 0 here, which differs from every value in the table; the
      // read after the patch is what proves that the member exists under this name.
      EXPECT_NE(json_integer_value(json_object_get(reply.json.get(), c.member)), c.value) << c.segment;

      int32_t mark = AuditMark();
      reply = Patch(reader, path, c.patch);
      EXPECT_EQ(reply.status, 403) << c.segment;
      std::vector<AuditRow> rows = AuditSince(mark);
      // The count is asserted, not just expected, because the next lines index the first row and
      // must not run on an empty vector.
      ASSERT_EQ(rows.size(), 1u) << c.segment;
      EXPECT_FALSE(rows[0].success);
      EXPECT_EQ(rows[0].message, L"Access denied on modification of object " + std::wstring(c.object->getName()) + L" [" +
                                     std::to_wstring(c.object->getId()) + L"]");

      mark = AuditMark();
      reply = Patch(editor, path, c.patch);
      ASSERT_EQ(reply.status, 200) << c.segment << ": " << reply.body;
      // A patch of one group is answered with data of the object, its id and the caller's
      // effective rights, and not just with the members of the group.
      EXPECT_EQ(json_integer_value(json_object_get(reply.json.get(), "id")), c.object->getId()) << c.segment;
      EXPECT_TRUE(json_is_true(json_object_get(json_object_get(reply.json.get(), "effectiveRights"), "modify"))) << c.segment;
      rows = AuditSince(mark);
      ASSERT_EQ(rows.size(), 1u) << c.segment;
      EXPECT_TRUE(rows[0].success);
      std::string expected = std::string(c.auditText) + " " + Narrow(c.object->getName()) + " [" + std::to_string(c.object->getId()) + "]";
      EXPECT_EQ(Head(Narrow(rows[0].message), expected), expected);
      // The audit row must carry the state before and after the change; equal texts would mean
      // that both were taken on the same side of it.
      EXPECT_NE(rows[0].oldValue, rows[0].newValue) << c.segment;

      reply = Get(reader, path);
      EXPECT_EQ(json_integer_value(json_object_get(reply.json.get(), c.member)), c.value) << c.segment << ": " << reply.body;

      std::string wrongClass = "Property group " + std::string(c.segment) + " does not apply to object class Container";
      reply = Get(reader, PathOf(container, std::string("/") + c.segment));
      EXPECT_EQ(reply.status, 400) << c.segment;
      EXPECT_EQ(Reason(reply), wrongClass);
      // The body is the one accepted a moment ago on the right class, so the class of the
      // container is the only reason left for the refusal.
      reply = Patch(editor, PathOf(container, std::string("/") + c.segment), c.patch);
      EXPECT_EQ(reply.status, 400) << c.segment;
      EXPECT_EQ(Reason(reply), wrongClass);
   }
}

// These groups are checked on the object itself or by the status of the patch, as there is no read
// of the same path to compare with.
TEST_F(ObjectPropertiesTest, GroupsWithoutAReadArePatchedUnderTheirNames)
{
   auto container = Insert(std::make_shared<Container>(L"site"));
   auto node = Insert(std::make_shared<Node>(L"placed", Address(L"10.80.1.1"), 0));
   ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {container, node});

   ApiReply reply = Patch(editor, PathOf(container, "/location"), R"({"postalAddress":{"city":"Tromso"}})");
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(std::wstring(container->getPostalAddress().getCity().cstr()), L"Tromso");

   reply = Patch(editor, PathOf(container, "/status-calculation"), R"({"calcAlg":1,"thresholds":[10,20,30,40]})");
   EXPECT_EQ(reply.status, 200) << reply.body;

   // The path says physical-placement but the message names the group physicalPlacement, so here
   // the text can't be built from the URL segment as in the test above. The same empty body gets
   // 200 on the node below, which shows that the 400 is about the class and not about the body.
   reply = Patch(editor, PathOf(container, "/physical-placement"), "{}");
   EXPECT_EQ(reply.status, 400);
   EXPECT_EQ(Reason(reply), "Property group physicalPlacement does not apply to object class Container");
   EXPECT_EQ(Patch(editor, PathOf(node, "/physical-placement"), "{}").status, 200);

   // An array is valid JSON, so this reaches the check of the body's shape and not the parser's
   // error.
   reply = Patch(editor, PathOf(container, "/location"), "[1]");
   EXPECT_EQ(reply.status, 400);
   EXPECT_EQ(Reason(reply), "Request body must be a JSON object");
}

// The answer for id 0 depends on the route: the reads of facility and polling say 404, while the
// dashboard read and the facility patch say 400. The id 4000000000 still fits in 32 unsigned bits
// (the limit is 4294967295), so it is a well-formed id that no object is expected to have.
TEST_F(ObjectPropertiesTest, LookupsAnswerMissingObjectsAsTheirRoutesDocument)
{
   ApiUser user = NewUser();
   EXPECT_EQ(Get(user, "/v1/objects/0/facility").status, 404);
   EXPECT_EQ(Get(user, "/v1/objects/0/polling").status, 404);
   EXPECT_EQ(Get(user, "/v1/objects/0/dashboard").status, 400);
   EXPECT_EQ(Patch(user, "/v1/objects/0/facility", "{}").status, 400);
   EXPECT_EQ(Get(user, "/v1/objects/4000000000/facility").status, 404);
   EXPECT_EQ(Patch(user, "/v1/objects/4000000000", "{}").status, 404);

   // An object that exists but may not be read is answered with 403, not hidden behind a 404.
   // Unlike a refused patch, this leaves no audit row.
   auto node = Insert(std::make_shared<Node>(L"hidden", Address(L"10.80.2.1"), 0));
   int32_t mark = AuditMark();
   EXPECT_EQ(Get(user, PathOf(node, "/polling")).status, 403);
   EXPECT_TRUE(AuditSince(mark).empty()) << "a refused read is not audited";

   // The user gets the rights before the deletion, so the 404 can't come from missing access. The
   // local pointer keeps the deleted object in memory, which lets the path still be built from it.
   auto gone = Insert(std::make_shared<Container>(L"gone"));
   ApiUser owner = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {gone});
   ASSERT_TRUE(gone->deleteObject());
   EXPECT_EQ(Get(owner, PathOf(gone)).status, 404);
   EXPECT_EQ(Patch(owner, PathOf(gone), R"({"comments":"late"})").status, 404);
}

TEST_F(ObjectPropertiesTest, CredentialsAreShownOnlyToWhoMayReadThem)
{
   auto node = Insert(std::make_shared<Node>(L"secretive", Address(L"10.80.3.1"), 0));
   ApiUser owner = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {node});
   ApiUser reader = UserWith(OBJECT_ACCESS_READ, {node});
   ApiUser credentialReader = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_CREDENTIALS, {node});

   // One mark covers both patches, so the loop sees the audit rows of the agent and the SNMP
   // change together. The three secrets end in the same text, so a single search finds any of
   // them, in the old value or in the new one.
   int32_t mark = AuditMark();
   ASSERT_EQ(Patch(owner, PathOf(node, "/agent"), R"({"sharedSecret":"agent-s3cret"})").status, 200);
   ASSERT_EQ(Patch(owner, PathOf(node, "/snmp"), R"({"authPassword":"auth-s3cret","privPassword":"priv-s3cret"})").status, 200);
   for (const AuditRow &row : AuditSince(mark))
   {
      EXPECT_EQ(row.newValue.find(L"s3cret"), std::wstring::npos) << Narrow(row.message);
      EXPECT_EQ(row.oldValue.find(L"s3cret"), std::wstring::npos) << Narrow(row.message);
   }

   struct Case
   {
      const char *who;
      // A reference to one of the users above, which therefore have to be declared before the
      // table and outlive it.
      const ApiUser &user;
      bool withCredentials;
   };
   // The owner set the secrets but is not shown them: the right to modify does not include the
   // right to read credentials.
   const Case cases[] = {{"read only", reader, false}, {"readCredentials", credentialReader, true}, {"modify", owner, false}};
   for (const Case &c : cases)
   {
      ApiReply agent = Get(c.user, PathOf(node, "/agent"));
      ApiReply snmp = Get(c.user, PathOf(node, "/snmp"));
      ASSERT_EQ(agent.status, 200) << c.who;
      ASSERT_EQ(snmp.status, 200) << c.who;
      EXPECT_EQ(Text(agent.json.get(), "sharedSecret"), c.withCredentials ? "agent-s3cret" : "<none>") << c.who;
      EXPECT_EQ(Text(snmp.json.get(), "authPassword"), c.withCredentials ? "auth-s3cret" : "<none>") << c.who;
      EXPECT_EQ(Text(snmp.json.get(), "privPassword"), c.withCredentials ? "priv-s3cret" : "<none>") << c.who;
      // The rest of the group stays readable for all three users, so a missing right withholds the
      // secret and does not refuse the whole read.
      EXPECT_EQ(json_integer_value(json_object_get(agent.json.get(), "port")), 4700) << c.who;
   }
}

// A poller or proxy node acts for the node it serves: naming a new one, by
// the whole object's form or by a property group, needs the right to
// change it.
TEST_F(ObjectPropertiesTest, ANewPollerOrProxyNodeNeedsTheRightToChangeIt)
{
   auto node = Insert(std::make_shared<Node>(L"proxied", Address(L"10.80.4.1"), 0));
   auto usable = Insert(std::make_shared<Node>(L"usable proxy", Address(L"10.80.4.2"), 0));
   auto readable = Insert(std::make_shared<Node>(L"readable proxy", Address(L"10.80.4.3"), 0));
   auto hidden = Insert(std::make_shared<Node>(L"hidden proxy", Address(L"10.80.4.4"), 0));
   // The three candidates differ only in what the owner may do with them: read and modify, read
   // alone, or nothing. The read-only grant is made separately because UserWith gives the same
   // rights on every object in its list.
   ApiUser owner = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {node, usable});
   readable->setUserAccess(owner.id, OBJECT_ACCESS_READ);
   // Reads the setting from the object and not from the reply, so it also works after a refused
   // patch. The value is copied out before the JSON is released, and a member that is missing or
   // unset gives 0.
   auto setting = [&node](const char *group, const char *member)
   {
      json_t *json = node->toJson(0);
      json_int_t value = json_integer_value(json_object_get(json_object_get(json, group), member));
      json_decref(json);
      return static_cast<uint32_t>(value);
   };
   struct Route
   {
      // Used as the URL segment and also as the member name in the whole object's form, which
      // works because the two are spelled alike for these three groups.
      const char *group;
      const char *member;
   } routes[] = {{"polling", "pollerNode"}, {"snmp", "proxy"}, {"agent", "proxy"}};
   for (const Route &r : routes)
   {
      for (bool wholeObject : {true, false})
      {
         for (const std::shared_ptr<Node> &named : {usable, readable, hidden})
         {
            // For a poller node with id 12 the value is {"pollerNode":12}. The group route sends
            // it as it is to the polling path, while the whole object's form sends
            // {"polling":{"pollerNode":12}} to the object's own path.
            std::string value = std::string("{\"") + r.member + "\":" + std::to_string(named->getId()) + "}";
            std::string path = wholeObject ? PathOf(node) : PathOf(node, std::string("/") + r.group);
            std::string body = wholeObject ? std::string("{\"") + r.group + "\":" + value + "}" : value;
            std::string where = path + " " + body;
            ApiReply reply = Patch(owner, path, body);
            bool allowed = (named == usable);
            EXPECT_EQ(reply.status, allowed ? 200 : 403) << where << ": " << reply.body;
            EXPECT_EQ(setting(r.group, r.member), allowed ? usable->getId() : 0u) << where;
            // Puts the setting back to 0 for the next round. Without it the refused candidates
            // would find the usable node still in place and the check for 0 would fail. Clearing
            // the setting names no other node, so the owner's rights on this one are enough.
            ASSERT_EQ(Patch(owner, PathOf(node, std::string("/") + r.group), std::string("{\"") + r.member + "\":0}").status, 200);
         }
      }
   }
}

// The rack a node or a chassis is placed in takes it as a child: a new one
// needs the right to change it, by either route; the rack in place stays.
TEST_F(ObjectPropertiesTest, ANewRackToHoldTheObjectNeedsTheRightToChangeIt)
{
   auto usable = Insert(std::make_shared<Rack>(L"usable rack", 42, 600, 1000));
   auto readable = Insert(std::make_shared<Rack>(L"readable rack", 42, 600, 1000));
   auto hidden = Insert(std::make_shared<Rack>(L"hidden rack", 42, 600, 1000));
   // A node and a chassis go through the same steps, held as their common base type. The racks
   // above are shared by both rounds, so each round has to leave them without the object it
   // tested.
   std::shared_ptr<NetObj> placed[] = {Insert(std::make_shared<Node>(L"racked", Address(L"10.80.5.1"), 0)),
                                       Insert(std::make_shared<Chassis>(L"racked blades", 0))};
   for (const std::shared_ptr<NetObj> &object : placed)
   {
      // A new user for each object, who again can change one rack, read the second and has no
      // rights on the third.
      ApiUser owner = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {object, usable});
      readable->setUserAccess(owner.id, OBJECT_ACCESS_READ);
      for (bool wholeObject : {true, false})
      {
         for (const std::shared_ptr<NetObj> &rack : {usable, readable, hidden})
         {
            std::string placement = R"({"containerId":)" + std::to_string(rack->getId()) + R"(,"position":3,"height":1})";
            std::string path = wholeObject ? PathOf(object) : PathOf(object, "/physical-placement");
            // The whole object's form wraps the placement in physicalPlacement, while the path of
            // the group is spelled physical-placement.
            std::string body = wholeObject ? R"({"physicalPlacement":)" + placement + "}" : placement;
            bool allowed = (rack == usable);
            ApiReply reply = Patch(owner, path, body);
            EXPECT_EQ(reply.status, allowed ? 200 : 403) << path << " " << body << ": " << reply.body;
            // The container is read from the object's own JSON, so a refused patch has to leave 0
            // there whatever the reply says. The JSON is released only after the comparison, as
            // the value is read out of it.
            json_t *json = object->toJson(0);
            EXPECT_EQ(json_integer_value(json_object_get(json_object_get(json, "physicalPlacement"), "containerId")),
                      allowed ? static_cast<json_int_t>(usable->getId()) : 0)
                << path << " " << body;
            json_decref(json);
            // Takes the object out of the rack again, because the next candidate's refusal is
            // recognised by a container id of 0.
            ASSERT_EQ(Patch(owner, PathOf(object, "/physical-placement"), R"({"containerId":0})").status, 200);
         }
      }
      json_t *inHidden = json_pack("{s{sIsisi}}", "physicalPlacement", "containerId", static_cast<json_int_t>(hidden->getId()), "position",
                                   3, "height", 1);
      ASSERT_EQ(object->modifyFromJSON(inHidden, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(inHidden);
      // Names the same rack again and only moves the object from position 3 to 5. This must pass
      // although the owner has no rights on that rack, so the check has to compare the new
      // container with the current one and not just look at whether the member is present.
      ApiReply moved = Patch(owner, PathOf(object, "/physical-placement"),
                             R"({"containerId":)" + std::to_string(hidden->getId()) + R"(,"position":5,"height":1})");
      EXPECT_EQ(moved.status, 200) << "the rack in place is no new use: " << moved.body;
   }
}

TEST_F(ObjectPropertiesTest, APatchWithOneBadMemberChangesNothingAndIsNotAudited)
{
   auto node = Insert(std::make_shared<Node>(L"steady", Address(L"10.80.4.1"), 0));
   ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {node});
   // Kept as text to compare the whole group at the end, which also catches a change to a member
   // that no case names.
   std::string pollingBefore = Dump(Get(editor, PathOf(node, "/polling")).json.get());

   struct Case
   {
      const char *what;
      std::string path;
      const char *body;
   };
   // In each body the valid member comes before the bad one, so code that applied members as it
   // read them would already have set requiredPollCount to 9 or the alias to renamed when it met
   // the error.
   const Case cases[] = {
       {"group member of the wrong type", PathOf(node, "/polling"), R"({"requiredPollCount":9,"pollerNode":"x"})"},
       {"nested member of the wrong type", PathOf(node, "/polling"), R"({"requiredPollCount":9,"flags":"all"})"},
       {"top-level member of the wrong type", PathOf(node), R"({"alias":"renamed","category":"x"})"},
   };
   for (const Case &c : cases)
   {
      int32_t mark = AuditMark();
      ApiReply reply = Patch(editor, c.path, c.body);
      EXPECT_EQ(reply.status, 400) << c.what;
      EXPECT_EQ(Reason(reply), "Invalid property values in request") << c.what;
      // A patch refused for its values writes no row, unlike one refused for missing rights, which
      // is audited as a failure.
      EXPECT_TRUE(AuditSince(mark).empty()) << c.what;
   }
   EXPECT_EQ(Dump(Get(editor, PathOf(node, "/polling")).json.get()), pollingBefore);
   EXPECT_EQ(std::wstring(node->getAlias().cstr()), L"");
}

TEST_F(ObjectPropertiesTest, WhoMayOnlyEditCommentsChangesCommentsAndNothingElse)
{
   auto node = Insert(std::make_shared<Node>(L"commented", Address(L"10.80.5.1"), 0));
   ApiUser commenter = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_EDIT_COMMENTS, {node});
   ApiUser reader = UserWith(OBJECT_ACCESS_READ, {node});
   ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {node});
   // Both refused cases below expect this same audit text; only the reason given to the client
   // differs between them.
   std::wstring refusal = L"Access denied on modification of object commented [" + std::to_wstring(node->getId()) + L"]";

   int32_t mark = AuditMark();
   ApiReply reply = Patch(commenter, PathOf(node), R"({"comments":"checked"})");
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(Text(reply.json.get(), "comments"), "checked");
   std::vector<AuditRow> rows = AuditSince(mark);
   ASSERT_EQ(rows.size(), 1u);
   std::wstring expected = L"Modified properties of object commented [" + std::to_wstring(node->getId()) + L"]";
   EXPECT_EQ(Head(rows[0].message, expected), expected);

   struct Case
   {
      const char *what;
      const ApiUser &user;
      const char *body;
      const char *reason;
   };
   // The first body holds a change the commenter may make next to one they may not, and is refused
   // as a whole. The second user lacks even the right to edit comments and gets a 403 without a
   // reason text.
   const Case cases[] = {
       {"comments and more", commenter, R"({"comments":"x","alias":"y"})", "Only object comments can be modified with granted access rights"},
       {"neither right", reader, R"({"comments":"x"})", ""},
   };
   for (const Case &c : cases)
   {
      mark = AuditMark();
      reply = Patch(c.user, PathOf(node), c.body);
      EXPECT_EQ(reply.status, 403) << c.what;
      EXPECT_EQ(Reason(reply), c.reason) << c.what;
      rows = AuditSince(mark);
      ASSERT_EQ(rows.size(), 1u) << c.what;
      EXPECT_FALSE(rows[0].success);
      EXPECT_EQ(rows[0].message, refusal);
   }
   // The comments still have the value of the accepted patch and not the x sent in both refused
   // bodies, so not even the permitted half of the first one was applied.
   EXPECT_EQ(std::wstring(node->getAlias().cstr()), L"");
   EXPECT_EQ(std::wstring(node->getComments().cstr()), L"checked");

   // The same member that was refused above goes through for a user with the right to modify,
   // which shows that the earlier refusal was about rights and not about the alias.
   reply = Patch(editor, PathOf(node), R"({"alias":"primary"})");
   EXPECT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(std::wstring(node->getAlias().cstr()), L"primary");
}

TEST_F(ObjectPropertiesTest, AccessListIsReadAndReplacedByWhoControlsAccess)
{
   auto container = Insert(std::make_shared<Container>(L"guarded"));
   ApiUser reader = UserWith(OBJECT_ACCESS_READ, {container});
   ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {container});
   ApiUser controller = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_ACL, {container});
   ApiUser newcomer = NewUser();

   ApiReply reply = Get(reader, PathOf(container, "/access-rights"));
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_TRUE(json_is_boolean(json_object_get(reply.json.get(), "inheritAccessRights")));
   // One entry for each of the three users given rights above. The newcomer has none yet, so
   // access gained later can only come from the replacement.
   EXPECT_EQ(json_array_size(json_object_get(reply.json.get(), "accessList")), 3u);

   // The new list leaves out the reader and the editor, gives the controller all 32 bits
   // (4294967295 is 0xFFFFFFFF) and the newcomer just bit 0, which is enough for the read check
   // below. The controller has to stay in it, because the last request is sent as that user and
   // expects 400, not 403.
   std::string replacement = R"({"inheritAccessRights":false,"accessList":[{"userId":)" + std::to_string(controller.id) +
                             R"(,"access":4294967295},{"userId":)" + std::to_string(newcomer.id) + R"(,"access":1}]})";
   int32_t mark = AuditMark();
   // The right to modify is not enough to replace the access list; the controller differs from
   // this user only in OBJECT_ACCESS_ACL.
   EXPECT_EQ(Put(editor, PathOf(container, "/access-rights"), replacement).status, 403);
   std::vector<AuditRow> rows = AuditSince(mark);
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].message, L"Access denied on modification of object guarded [" + std::to_wstring(container->getId()) + L"]");

   mark = AuditMark();
   reply = Put(controller, PathOf(container, "/access-rights"), replacement);
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_FALSE(json_is_true(json_object_get(reply.json.get(), "inheritAccessRights")));
   EXPECT_EQ(json_array_size(json_object_get(reply.json.get(), "accessList")), 2u);
   EXPECT_TRUE(container->checkAccessRights(newcomer.id, OBJECT_ACCESS_READ));
   // The reader is not named in the request at all, so losing access proves that the list is
   // replaced and not merged into the old one.
   EXPECT_FALSE(container->checkAccessRights(reader.id, OBJECT_ACCESS_READ));
   rows = AuditSince(mark);
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_TRUE(rows[0].success);
   std::wstring expected = L"Modified access rights of object guarded [" + std::to_wstring(container->getId()) + L"]";
   EXPECT_EQ(Head(rows[0].message, expected), expected);
   // The old value must still name a user who was dropped, so that the audit row tells who lost
   // access.
   EXPECT_NE(rows[0].oldValue.find(std::to_wstring(reader.id)), std::wstring::npos);

   reply = Put(controller, PathOf(container, "/access-rights"), R"({"accessList":"everyone"})");
   EXPECT_EQ(reply.status, 400);
   EXPECT_EQ(Reason(reply), "Invalid access list in request");
}

TEST_F(ObjectPropertiesTest, DashboardAndMapContentTakeOnlyTheirOwnMembers)
{
   auto dashboard = Insert(std::make_shared<Dashboard>(L"wall"));
   auto map = Insert(std::make_shared<NetworkMap>());
   auto container = Insert(std::make_shared<Container>(L"not a board"));
   ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {dashboard, map, container});

   int32_t mark = AuditMark();
   // Members that are not dashboard content do not fail the request: it answers 200, and the name
   // and comments of the object stay as they were.
   ApiReply reply = Put(editor, PathOf(dashboard, "/dashboard"), R"({"numColumns":3,"name":"renamed","comments":"x"})");
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(std::wstring(dashboard->getName()), L"wall");
   EXPECT_EQ(std::wstring(dashboard->getComments().cstr()), L"");
   std::vector<AuditRow> rows = AuditSince(mark);
   ASSERT_EQ(rows.size(), 1u);
   std::wstring expected = L"Modified dashboard content of object wall [" + std::to_wstring(dashboard->getId()) + L"]";
   EXPECT_EQ(Head(rows[0].message, expected), expected);

   reply = Get(editor, PathOf(dashboard, "/dashboard"));
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(json_integer_value(json_object_get(reply.json.get(), "numColumns")), 3);
   EXPECT_EQ(json_object_get(reply.json.get(), "name"), nullptr);

   // A member of the dashboard's own with the wrong type is an error, whereas the foreign members
   // above are passed over.
   reply = Put(editor, PathOf(dashboard, "/dashboard"), R"({"numColumns":"three"})");
   EXPECT_EQ(reply.status, 400);
   EXPECT_EQ(Reason(reply), "Invalid dashboard content in request");

   reply = Put(editor, PathOf(map, "/map"), R"({"width":800,"height":600,"name":"renamed"})");
   ASSERT_EQ(reply.status, 200) << reply.body;
   reply = Get(editor, PathOf(map, "/map"));
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(json_integer_value(json_object_get(reply.json.get(), "width")), 800);
   EXPECT_EQ(json_object_get(reply.json.get(), "name"), nullptr);

   // The editor holds rights on the container and the dashboard alike, so both answers below come
   // from the class of the object.
   reply = Get(editor, PathOf(container, "/dashboard"));
   EXPECT_EQ(reply.status, 400);
   EXPECT_EQ(Reason(reply), "Property group dashboard does not apply to object class Container");
   reply = Put(editor, PathOf(dashboard, "/map"), "{}");
   EXPECT_EQ(reply.status, 400);
   EXPECT_EQ(Reason(reply), "Property group map does not apply to object class Dashboard");
}

TEST_F(ObjectPropertiesTest, AutoBindFiltersAreCompiledBeforeTheyAreTaken)
{
   auto applied = Insert(std::make_shared<Template>(L"auto template"));
   auto node = Insert(std::make_shared<Node>(L"no filters", Address(L"10.80.6.1"), 0));
   ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {applied, node});
   // The first filter compiles and the second does not, so the test can tell which one is reported
   // and whether the good one is stored on its own.
   const char *filters = R"({"autoBindFilters":[{"source":"return true;","autoBind":true},{"source":"return (;"}]})";

   // The mark is not renewed before the second patch: no rows after the first and exactly one
   // after the second.
   int32_t mark = AuditMark();
   ApiReply reply = Patch(editor, PathOf(applied, "/auto-bind"), filters);
   ASSERT_EQ(reply.status, 400) << reply.body;
   EXPECT_EQ(Text(reply.json.get(), "error"), "Auto-bind filter script compilation failed");
   // The index counts from 0, so 1 points to the second filter.
   EXPECT_EQ(json_integer_value(json_object_get(reply.json.get(), "filterIndex")), 1);
   EXPECT_TRUE(json_is_object(json_object_get(reply.json.get(), "diagnostic"))) << reply.body;
   // The first filter would compile but is not stored either: one bad script refuses the whole
   // patch.
   EXPECT_EQ(applied->getAutoBindFilterSource(0), nullptr);
   EXPECT_TRUE(AuditSince(mark).empty());

   // The same body is accepted once validation is switched off in the query, including the script
   // that does not compile.
   reply = Patch(editor, PathOf(applied, "/auto-bind?validate=false"), filters);
   ASSERT_EQ(reply.status, 200) << reply.body;
   // Asserted because the next line dereferences the pointer, which is null as long as no filter
   // is stored.
   ASSERT_NE(applied->getAutoBindFilterSource(0), nullptr);
   EXPECT_EQ(std::wstring(applied->getAutoBindFilterSource(0)->cstr()), L"return true;");
   EXPECT_TRUE(applied->isAutoBindEnabled(0));
   std::vector<AuditRow> rows = AuditSince(mark);
   ASSERT_EQ(rows.size(), 1u);
   std::wstring expected = L"Modified auto-bind configuration of object auto template [" + std::to_wstring(applied->getId()) + L"]";
   EXPECT_EQ(Head(rows[0].message, expected), expected);

   reply = Patch(editor, PathOf(applied, "/auto-bind"), R"({"autoBindFilters":"none"})");
   EXPECT_EQ(reply.status, 400);
   EXPECT_EQ(Reason(reply), "Invalid property values in request");

   reply = Patch(editor, PathOf(node, "/auto-bind"), "{}");
   EXPECT_EQ(reply.status, 400);
   EXPECT_EQ(Reason(reply), "Property group auto-bind does not apply to object class Node");
}

// A body that is no JSON is answered with where it stopped being JSON on
// every route that wants an object, not as a body of the wrong shape.
TEST_F(ObjectPropertiesTest, ABodyThatIsNoJsonIsAnsweredWithItsLineAndColumn)
{
   auto node = Insert(std::make_shared<Node>(L"parsed bodies", Address(L"10.82.5.1"), 0));
   // The user has full system access and all object rights, so that no route below can answer for
   // a missing right before it looks at the body.
   ApiUser editor = NewUser(SYSTEM_ACCESS_FULL);
   node->setUserAccess(editor.id, 0xFFFFFFFF);
   std::string itemPath = PathOf(node, "/data-collection/configuration");
   // The item has to exist first, since its id is part of one of the patch paths below and an
   // unknown item could be answered before the body is.
   ApiReply reply = Post(editor, itemPath, R"({"name":"parsed"})");
   ASSERT_EQ(reply.status, 201) << reply.body;
   std::string itemId = std::to_string(json_integer_value(json_object_get(reply.json.get(), "id")));
   const std::pair<const char *, std::string> routes[] = {
       {"POST", "/v1/objects"},
       {"PATCH", PathOf(node)},
       {"POST", itemPath},
       {"PATCH", itemPath + "/" + itemId},
       {"POST", PathOf(node, "/urls")},
       {"PUT", PathOf(node, "/responsible-users/" + std::to_string(editor.id))},
       {"PUT", PathOf(node, "/custom-attributes/parsed")},
       {"PUT", PathOf(node, "/access-rights")},
       {"PUT", "/v1/persistent-storage/parsed"},
       {"POST", "/v1/mapping-tables"},
   };
   for (const auto &[method, path] : routes)
   {
      // The first line is valid so far; on the second, two spaces put the word nope in columns 3
      // to 6, and the position reported is its last letter.
      reply = Request(editor, method, path, "{\"name\":\n  nope}");
      EXPECT_EQ(reply.status, 400) << method << " " << path << ": " << reply.body;
      EXPECT_EQ(Reason(reply), "Invalid JSON at line 2, column 6") << method << " " << path;
      // An empty array parses, so it must get the message about the shape and not one with a line
      // and column.
      reply = Request(editor, method, path, "[]");
      EXPECT_EQ(Reason(reply), "Request body must be a JSON object") << method << " " << path;
   }
}
