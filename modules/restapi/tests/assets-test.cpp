// The asset management schema, business service uptime, tickets and
// checks, chassis layouts and background tasks through the web API: rights
// on the schema and on each service, the period bounds of the uptime, the
// core's refusals answered with their reasons, and each change audited
// with the value before and after.
#include "object-change-fixture.h"

#include <ovcore-business-rack.h>
#include <ovcore-business-service.h>
#include <ovcore-classes-chassis.h>
#include <ovcore-classes-container.h>
#include <ovcore-classes-physical-placement.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-security-system-rights.h>

#include <ovbgtask.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{
constexpr uint64_t READ = OBJECT_ACCESS_READ;
constexpr uint64_t READ_MODIFY = OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY;
// Checks that carry a script need the right to run scripts on top of modify.
constexpr uint64_t SCRIPTING = READ_MODIFY | OBJECT_ACCESS_EXECUTE_SCRIPT;

// Shared helpers for the tests below: direct SQL for records that have no request of their own
// here, audit lookups by message, and paths to the checks of a service.
class AssetsTest : public ObjectChangeTest
{
 protected:
   // EXPECT rather than ASSERT, so that a failed query does not return early and the connection
   // still goes back to the pool.
   static void Execute(const std::wstring &query)
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      EXPECT_TRUE(DBQuery(hdb, query.c_str())) << Narrow(query);
      DBConnectionPoolReleaseConnection(hdb);
   }

   // The records after the mark whose message begins with the text.
   static std::vector<AuditRow> AuditedAs(int32_t mark, const std::wstring &text)
   {
      // Comparing only the beginning lets a caller leave out the end of a message, and records of
      // other actions since the mark are passed over. Tests therefore count matching records and
      // not all records.
      std::vector<AuditRow> rows;
      for (const AuditRow &row : AuditSince(mark))
         if (row.message.compare(0, text.size(), text) == 0)
            rows.push_back(row);
      return rows;
   }

   // Jansson gives 0 for a missing member or one that is not an integer, so expecting a nonzero
   // value also proves that the member is there.
   static int64_t Integer(json_t *object, const char *member) { return json_integer_value(json_object_get(object, member)); }

   // Audit values are JSON documents held as wide text. The member is taken into a std::string
   // before json_decref, since the document owns the characters it is read from.
   static std::string Member(const std::wstring &document, const char *member)
   {
      json_t *json = json_loads(Narrow(document).c_str(), 0, nullptr);
      std::string text = Text(json, member);
      json_decref(json);
      return text;
   }

   // A tail must bring its own leading slash, as in "/17" for one check.
   static std::string ChecksPath(const std::shared_ptr<NetObj> &service, const std::string &tail = "")
   {
      return PathOf(service, "/business-service-checks" + tail);
   }

   // Polls for at most 30 s.
   static bool WaitFor(const std::function<bool()> &condition)
   {
      // 3000 rounds of 10 ms make the 30 s. The condition is evaluated once more after the loop,
      // so it must be safe to call repeatedly and still hold once it has become true.
      for (int i = 0; (i < 3000) && !condition(); i++)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return condition();
   }
};

// Follows one attribute through create, read, update and delete, with a user who has no system
// rights reading at each stage.
TEST_F(AssetsTest, TheSchemaIsReadByAnyoneAndChangedOnlyWithTheRightWithEachChangeAudited)
{
   ApiUser nobody = NewUser();
   ApiUser manager = NewUser(SYSTEM_ACCESS_ASSET_MANAGEMENT);
   const std::string attribute = R"({"name":"$rack_slot","displayName":"Slot","dataType":"Integer","rangeMin":1,"rangeMax":42})";

   // The refusals come first. This test never creates "serial", and a user without the right gets
   // 403 for it, not 404.
   EXPECT_EQ(Post(nobody, "/v1/asset-management-schema", attribute).status, 403);
   EXPECT_EQ(Request(nobody, "PUT", "/v1/asset-management-schema/serial", R"({"displayName":"x"})").status, 403);
   EXPECT_EQ(Delete(nobody, "/v1/asset-management-schema/serial").status, 403);

   // A new mark is taken before each of the three changes, so each lookup finds just the record of
   // its own change.
   int32_t mark = AuditMark();
   ApiReply created = Post(manager, "/v1/asset-management-schema", attribute);
   ASSERT_EQ(created.status, 201) << created.body;
   EXPECT_EQ(Text(created.json.get(), "name"), "$rack_slot");
   EXPECT_EQ(Text(created.json.get(), "dataType"), "Integer");
   std::vector<AuditRow> records = AuditedAs(mark, L"Asset management attribute \"$rack_slot\" created via REST API");
   ASSERT_EQ(records.size(), 1u);
   EXPECT_EQ(records[0].subsystem, L"SYSCFG");
   // A creation has no value before and a deletion none after; only the update carries both.
   EXPECT_TRUE(records[0].oldValue.empty());
   EXPECT_EQ(Member(records[0].newValue, "displayName"), "Slot");

   ApiReply list = Get(nobody, "/v1/asset-management-schema");
   ASSERT_EQ(list.status, 200);
   json_t *attributes = json_object_get(list.json.get(), "attributes");
   // The schema may hold other attributes, so the list is searched by name and neither its size
   // nor its order is relied on.
   bool listed = false;
   for (size_t i = 0; i < json_array_size(attributes); i++)
      listed = listed || (Text(json_array_get(attributes, i), "name") == "$rack_slot");
   EXPECT_TRUE(listed) << list.body;
   EXPECT_EQ(Get(nobody, "/v1/asset-management-schema/$rack_slot").status, 200);
   EXPECT_EQ(Get(nobody, "/v1/asset-management-schema/no_such").status, 404);

   mark = AuditMark();
   ApiReply updated = Request(manager, "PUT", "/v1/asset-management-schema/$rack_slot", R"({"displayName":"Rack slot"})");
   ASSERT_EQ(updated.status, 200) << updated.body;
   EXPECT_EQ(Text(updated.json.get(), "displayName"), "Rack slot");
   EXPECT_EQ(Integer(updated.json.get(), "rangeMax"), 42) << "members the request leaves out stay";
   records = AuditedAs(mark, L"Asset management attribute \"$rack_slot\" updated via REST API");
   ASSERT_EQ(records.size(), 1u);
   EXPECT_EQ(Member(records[0].oldValue, "displayName"), "Slot");
   EXPECT_EQ(Member(records[0].newValue, "displayName"), "Rack slot");
   // With the right in place the request itself is judged: an unknown attribute gives 404 and an
   // empty body 400.
   EXPECT_EQ(Request(manager, "PUT", "/v1/asset-management-schema/no_such", R"({"displayName":"x"})").status, 404);
   EXPECT_EQ(Request(manager, "PUT", "/v1/asset-management-schema/$rack_slot", "").status, 400);

   mark = AuditMark();
   EXPECT_EQ(Delete(manager, "/v1/asset-management-schema/$rack_slot").status, 204);
   records = AuditedAs(mark, L"Asset management attribute \"$rack_slot\" deleted via REST API");
   ASSERT_EQ(records.size(), 1u);
   EXPECT_EQ(Member(records[0].oldValue, "name"), "$rack_slot");
   EXPECT_TRUE(records[0].newValue.empty());
   // The attribute must be gone for readers as well as for a second delete, so both get 404.
   EXPECT_EQ(Get(nobody, "/v1/asset-management-schema/$rack_slot").status, 404);
   EXPECT_EQ(Delete(manager, "/v1/asset-management-schema/$rack_slot").status, 404);
}

TEST_F(AssetsTest, AttributesWithABadOrTakenNameAreRefusedWithTheirReasons)
{
   ApiUser manager = NewUser(SYSTEM_ACCESS_ASSET_MANAGEMENT);
   // Created first so that the first row below has a name to collide with. It also shows that a
   // leading underscore is allowed, as "$" is in the test above.
   ASSERT_EQ(Post(manager, "/v1/asset-management-schema", R"({"name":"_owner"})").status, 201);
   struct Case
   {
      const char *body;
      int status;
      const char *reason;
   };
   // Two kinds of bad name have different reasons. A name that is absent, empty or not a string
   // counts as missing, while one that starts with a digit or holds a space is invalid. An empty
   // request body is refused with no reason at all.
   const Case cases[] = {
       {R"({"name":"_owner","displayName":"again"})", 409, "Asset attribute with this name already exists"},
       {R"({"name":"1st"})", 400, "Invalid attribute name"},
       {R"({"name":"rack slot"})", 400, "Invalid attribute name"},
       {R"({"name":""})", 400, "Missing or invalid name field"},
       {R"({"name":7})", 400, "Missing or invalid name field"},
       {R"({"displayName":"nameless"})", 400, "Missing or invalid name field"},
       {"", 400, ""},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Post(manager, "/v1/asset-management-schema", c.body);
      EXPECT_EQ(reply.status, c.status) << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.body;
   }
   ApiReply kept = Get(manager, "/v1/asset-management-schema/_owner");
   EXPECT_EQ(Text(kept.json.get(), "displayName"), "<none>") << "the taken name's attribute is not changed";
}

// One downtime and two tickets with known times are written to the database, and the uptime is
// then worked out for periods that cover, cut or miss them.
TEST_F(AssetsTest, UptimeCoversTheAskedPeriodAndListsItsTicketsOnRequest)
{
   auto service = Insert(std::make_shared<BusinessService>(L"shop"));
   auto prototype = Insert(std::make_shared<BusinessServicePrototype>(L"shops", IDM_SCRIPT));
   auto folder = Insert(std::make_shared<Container>(L"folder"));
   ApiUser reader = UserWith(READ, {service, prototype, folder});
   ApiUser stranger = NewUser();
   std::wstring id = std::to_wstring(service->getId());
   // A single downtime from second 1000 to second 2000, on which all the uptime figures below
   // rest.
   Execute(L"INSERT INTO business_service_downtime (record_id,service_id,from_timestamp,to_timestamp) VALUES (71," + id + L",1000,2000)");
   Execute(L"INSERT INTO business_service_tickets (ticket_id,original_ticket_id,original_service_id,check_id,check_description,service_id,"
           L"create_timestamp,close_timestamp,reason) VALUES (81,0,0,5,'db up'," +
           id + L",1000,2000,'db down')");
   // Created at second 5000, after the period asked for below ends at 4000, so it must not be
   // listed there.
   Execute(L"INSERT INTO business_service_tickets (ticket_id,original_ticket_id,original_service_id,check_id,check_description,service_id,"
           L"create_timestamp,close_timestamp,reason) VALUES (82,0,0,5,'db up'," +
           id + L",5000,0,'db down again')");

   // The period lasts 4000 s and 1000 s of it are downtime, leaving 3000 / 4000 = 75 %. Second
   // 4000 is 1 h 6 min 40 s after the epoch, which gives the "to" expected below.
   ApiReply period = Get(reader, PathOf(service, "/availability?from=0&to=4000&includeTickets=true"));
   ASSERT_EQ(period.status, 200) << period.body;
   EXPECT_DOUBLE_EQ(json_real_value(json_object_get(period.json.get(), "uptime")), 75.0);
   EXPECT_EQ(Text(period.json.get(), "to"), "1970-01-01T01:06:40Z");
   json_t *tickets = json_object_get(period.json.get(), "tickets");
   ASSERT_EQ(json_array_size(tickets), 1u) << period.body;
   EXPECT_EQ(Integer(json_array_get(tickets, 0), "id"), 81);
   EXPECT_EQ(Text(json_array_get(tickets, 0), "reason"), "db down");

   ApiReply everything = Get(reader, PathOf(service, "/availability"));
   ASSERT_EQ(everything.status, 200) << everything.body;
   EXPECT_EQ(json_object_get(everything.json.get(), "tickets"), nullptr) << "tickets only when asked for";
   // The 1000 s of downtime are a tiny part of the time since 1970, so the exact figure lies just
   // under 100. Rounding to the nearest hundredth would give 100 and hide the downtime; rounding
   // down gives 99.99.
   EXPECT_DOUBLE_EQ(json_real_value(json_object_get(everything.json.get(), "uptime")), 99.99) << "from 0 to now, rounded down";
   // A start that was not asked for is answered as null, while the end is filled with a time even
   // when it was left out.
   EXPECT_TRUE(json_is_null(json_object_get(everything.json.get(), "from")));
   EXPECT_TRUE(json_is_string(json_object_get(everything.json.get(), "to")));

   struct Case
   {
      const char *query;
      int status;
      const char *reason;
      double uptime;
   };
   // An empty period counts as 100 % even inside the downtime. In the second row 00:25:00 is
   // second 1500, so 500 of the 1000 s up to 2500 are down, which gives 50 %, and a date and a
   // number may be mixed. 2147483648 is one more than a signed 32-bit integer holds.
   const Case cases[] = {
       {"?from=1500&to=1500", 200, "", 100.0},
       {"?from=1970-01-01T00:25:00Z&to=2500", 200, "", 50.0},
       {"?from=3000&to=1000", 400, "\"to\" must not be earlier than \"from\"", 0},
       {"?from=soon", 400, "Invalid \"from\" parameter", 0},
       {"?from=0&to=2147483648", 400, "Invalid \"to\" parameter", 0},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Get(reader, PathOf(service, "/availability") + c.query);
      EXPECT_EQ(reply.status, c.status) << c.query << " " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.query;
      // The refused rows carry no uptime, and their 0 in the table is only a filler.
      if (c.status == 200)
      {
         EXPECT_DOUBLE_EQ(json_real_value(json_object_get(reply.json.get(), "uptime")), c.uptime) << c.query;
      }
   }

   EXPECT_EQ(Get(reader, PathOf(prototype, "/availability")).status, 404) << "prototypes have no uptime";
   EXPECT_EQ(Get(reader, PathOf(folder, "/availability")).status, 404);
   // Identifier 0 is a malformed request (400), unlike an existing object of the wrong class,
   // which gives 404 just above.
   EXPECT_EQ(Get(reader, "/v1/objects/0/availability").status, 400);
   // Taken after the reader's requests, so the single refusal found belongs to the stranger. It
   // must be recorded as unsuccessful and against the service.
   int32_t mark = AuditMark();
   EXPECT_EQ(Get(stranger, PathOf(service, "/availability")).status, 403);
   std::vector<AuditRow> refusals = AuditedAs(mark, L"Access denied on reading business service uptime");
   ASSERT_EQ(refusals.size(), 1u);
   EXPECT_FALSE(refusals[0].success);
   EXPECT_EQ(refusals[0].objectId, service->getId());
}

TEST_F(AssetsTest, ChecksAreReadWithReadAndChangedWithModifyAndEachChangeIsAudited)
{
   auto service = Insert(std::make_shared<BusinessService>(L"shop"));
   auto database = Insert(std::make_shared<Container>(L"database"));
   ApiUser editor = UserWith(READ_MODIFY, {service});
   ApiUser reader = UserWith(READ, {service});
   // The check watches this container, and naming an object in a check takes read access to it.
   // Without this grant the editor's creation below would be refused.
   database->setUserAccess(editor.id, READ);

   int32_t mark = AuditMark();
   const std::string check = R"({"type":"object","relatedObjectId":)" + std::to_string(database->getId()) + R"(,"description":"db up"})";
   // The same body is sent by the reader and then by the editor, so only the modify right
   // separates 403 from 201.
   EXPECT_EQ(Post(reader, ChecksPath(service), check).status, 403);
   std::vector<AuditRow> refusals = AuditedAs(mark, L"Access denied on modifying business service checks of shop");
   ASSERT_EQ(refusals.size(), 1u);
   EXPECT_FALSE(refusals[0].success);

   mark = AuditMark();
   ApiReply created = Post(editor, ChecksPath(service), check);
   ASSERT_EQ(created.status, 201) << created.body;
   // The identifier is assigned by the server, so the later paths and audit messages are built
   // from the one in the answer.
   uint32_t checkId = static_cast<uint32_t>(Integer(created.json.get(), "id"));
   EXPECT_EQ(Text(created.json.get(), "type"), "object");
   EXPECT_EQ(Integer(created.json.get(), "relatedObjectId"), database->getId());
   std::wstring checkText = std::to_wstring(checkId);
   std::vector<AuditRow> records = AuditedAs(mark, L"Business service check [" + checkText + L"] created in shop");
   ASSERT_EQ(records.size(), 1u);
   EXPECT_EQ(records[0].objectId, service->getId());
   EXPECT_EQ(Member(records[0].newValue, "description"), "db up");

   ApiReply list = Get(reader, ChecksPath(service));
   ASSERT_EQ(list.status, 200);
   // This answer is a bare array, where the attribute schema wraps its list in a member.
   ASSERT_EQ(json_array_size(list.json.get()), 1u);
   const std::string checkPath = ChecksPath(service, "/" + std::to_string(checkId));
   EXPECT_EQ(Text(Get(reader, checkPath).json.get(), "description"), "db up");
   ApiReply unknown = Get(reader, ChecksPath(service, "/999999"));
   EXPECT_EQ(unknown.status, 404);
   EXPECT_EQ(Reason(unknown), "Business service check not found");

   mark = AuditMark();
   // The request leaves out the type and the related object, so it is a partial change and a check
   // need not be sent whole. The threshold of 3 is accepted here, while the next test has 9
   // refused.
   ApiReply changed = Request(editor, "PATCH", checkPath, R"({"description":"db reachable","statusThreshold":3})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(Integer(changed.json.get(), "statusThreshold"), 3);
   records = AuditedAs(mark, L"Business service check [" + checkText + L"] modified in shop");
   ASSERT_EQ(records.size(), 1u);
   EXPECT_EQ(Member(records[0].oldValue, "description"), "db up");
   EXPECT_EQ(Member(records[0].newValue, "description"), "db reachable");
   EXPECT_EQ(Request(reader, "PATCH", checkPath, R"({"description":"x"})").status, 403);

   mark = AuditMark();
   EXPECT_EQ(Delete(editor, checkPath).status, 204);
   records = AuditedAs(mark, L"Business service check [" + checkText + L"] deleted from shop");
   ASSERT_EQ(records.size(), 1u);
   // The value before the deletion is the patched description, so the audit follows the current
   // state of the check and not the one it was created with.
   EXPECT_EQ(Member(records[0].oldValue, "description"), "db reachable");
   EXPECT_EQ(Get(reader, checkPath).status, 404);
   // The check is already gone, so even the editor gets 404 and no second deletion takes place.
   EXPECT_EQ(Delete(editor, checkPath).status, 404);
}

// Refusals for bad requests come first, made by a user with full rights so that only the content
// can be at fault. Refusals for missing rights follow, made by a user who may only read and
// modify.
TEST_F(AssetsTest, InvalidAndAutomaticChecksAreRefusedWithTheirReasons)
{
   auto prototype = Insert(std::make_shared<BusinessServicePrototype>(L"shops", IDM_SCRIPT));
   auto service = Insert(std::make_shared<BusinessService>(L"shop-7"));
   auto folder = Insert(std::make_shared<Container>(L"folder"));
   ApiUser editor = UserWith(SCRIPTING, {service, prototype, folder});

   ApiReply prototypeCheck = Post(editor, ChecksPath(prototype), R"({"type":"script","script":"return true;","description":"alive"})");
   ASSERT_EQ(prototypeCheck.status, 201) << "prototypes have checks too: " << prototypeCheck.body;
   // The check object itself is needed, not its JSON, because the service is given its copy by a
   // direct call to the core.
   std::shared_ptr<BusinessServiceCheck> source = prototype->getCheck(static_cast<uint32_t>(Integer(prototypeCheck.json.get(), "id")));
   ASSERT_NE(source, nullptr);
   // Gives the service its own check derived from the prototype's. The copy has its own identifier
   // and is marked as created automatically, which is what makes the PATCH below a conflict.
   service->updateCheckFromPrototype(source);
   ASSERT_EQ(service->getChecks().size(), 1u);
   std::string copyPath = ChecksPath(service, "/" + std::to_string(service->getChecks()[0]->getId()));
   ApiReply copy = Get(editor, copyPath);
   // The pointer is tested first, so a reply without JSON fails the expectation instead of being
   // dereferenced.
   EXPECT_EQ(copy.json != nullptr && json_is_true(json_object_get(copy.json.get(), "autoCreated")), true) << copy.body;

   struct Case
   {
      const char *method;
      std::string path;
      const char *body;
      int status;
      // Only the beginning is compared, since a message such as the compilation error goes on with
      // details. An empty string matches any reason, so rows that have one check the status alone.
      const char *reasonStart;
   };
   // The automatic check gives 409 for a well-formed change but 400 for an empty body, so the body
   // is looked at before the origin of the check. Object 0 is a bad request, while an identifier
   // that names no object is not found.
   const Case cases[] = {
       {"PATCH", copyPath, R"({"description":"mine now"})", 409,
        "Check was created automatically (from prototype or by auto-binding) and cannot be modified"},
       {"POST", ChecksPath(service), R"({"type":"ping"})", 400, "type must be one of"},
       {"POST", ChecksPath(service), R"({"type":"object","statusThreshold":9})", 400, "statusThreshold must be an integer"},
       {"POST", ChecksPath(service), R"({"type":"script","script":"return (;"})", 400, "Script compilation error: "},
       {"POST", ChecksPath(service), "", 400, "Missing or invalid JSON body"},
       {"PATCH", copyPath, "", 400, "Missing or invalid JSON body"},
       {"GET", ChecksPath(folder), "", 400, "Object is not a business service or business service prototype"},
       {"GET", "/v1/objects/0/business-service-checks", "", 400, ""},
       {"GET", "/v1/objects/4000000000/business-service-checks", "", 404, ""},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Request(editor, c.method, c.path, c.body);
      EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path << " " << c.body << ": " << reply.body;
      EXPECT_EQ(Reason(reply).substr(0, strlen(c.reasonStart)), c.reasonStart) << c.body;
   }
   EXPECT_EQ(service->getChecks().size(), 1u) << "no refused check was added";

   // A check's script runs with the server's rights and its state tells of
   // the object it watches: a user who may not run scripts on the service,
   // or may not read that object, is refused.
   ApiUser modifier = UserWith(READ_MODIFY, {service});
   // From here on the count of audit records is checked too: the five refused requests that follow
   // must each leave one.
   int32_t mark = AuditMark();
   // The type in capitals is still a script check, and a script sent along with the type "object"
   // is refused as well, so the stated type alone does not decide.
   EXPECT_EQ(Post(modifier, ChecksPath(service), R"({"type":"SCRIPT","script":"return true;"})").status, 403);
   EXPECT_EQ(Post(modifier, ChecksPath(service), R"({"type":"object","script":"return true;"})").status, 403);
   // The body changes only the description, but the check it is applied to has a script. The
   // editor got 409 for such a change and this user gets 403, so rights are judged before the
   // automatic origin.
   EXPECT_EQ(Request(modifier, "PATCH", copyPath, R"({"description":"still a script check"})").status, 403);
   EXPECT_EQ(Post(modifier, ChecksPath(service), R"({"type":"object","relatedObjectId":)" + std::to_string(folder->getId()) + "}").status,
             403);
   // An object that does not exist gets the same 403 as one the user may not read, so the answer
   // does not tell the two apart.
   EXPECT_EQ(Post(modifier, ChecksPath(service), R"({"type":"object","relatedObjectId":4000000000})").status, 403);
   EXPECT_EQ(AuditedAs(mark, L"Access denied on modifying business service checks of shop-7").size(), 5u);
   EXPECT_EQ(service->getChecks().size(), 1u);
   // With neither a script nor a related object, modify on the service is enough. This shows that
   // the refusals above come from those two members.
   EXPECT_EQ(Post(modifier, ChecksPath(service), R"({"type":"object","description":"watching nothing yet"})").status, 201);
   EXPECT_EQ(Delete(modifier, copyPath).status, 204) << "an automatic check may still be deleted";
}

// Three nodes are linked to one chassis: one placed and readable, one placed but not readable, and
// one readable without a placement. Only the first may appear.
TEST_F(AssetsTest, AChassisLayoutShowsThePlacedObjectsTheUserMayRead)
{
   auto chassis = Insert(std::make_shared<Chassis>(L"blades", 0));
   auto rack = Insert(std::make_shared<Rack>(L"rack", 42, 19, 100));
   auto shown = Insert(std::make_shared<Node>(L"blade-1", Address(L"10.81.0.1"), 0));
   auto hidden = Insert(std::make_shared<Node>(L"blade-2", Address(L"10.81.0.2"), 0));
   auto loose = Insert(std::make_shared<Node>(L"blade-3", Address(L"10.81.0.3"), 0));
   // The same placement goes to shown and hidden, so the two differ only in the user's access.
   json_t *placement = json_pack("{s:i,s:i,s:i}", "height", 2, "positionHeight", 4, "orientation", 1);
   OVCPMessage change;
   change.setFieldFromUtf8String(VID_CHASSIS_PLACEMENT, ChassisPlacementToXml(placement).c_str());
   json_decref(placement);
   ASSERT_EQ(shown->modifyFromMessage(change, nullptr), RCC_SUCCESS);
   ASSERT_EQ(hidden->modifyFromMessage(change, nullptr), RCC_SUCCESS);
   for (const std::shared_ptr<NetObj> &blade : std::vector<std::shared_ptr<NetObj>>{shown, hidden, loose})
      ASSERT_TRUE(NetObj::linkObjects(chassis, blade));
   // The viewer may also read loose, so its absence from the layout can only come from the missing
   // placement. Read on the rack lets the later request get past the access check and fail on the
   // object's class.
   ApiUser viewer = UserWith(READ, {chassis, shown, loose, rack});
   // hidden is linked below a chassis that the viewer may read, so an entry with no rights is set
   // for it explicitly and nothing is left to inheritance.
   hidden->setUserAccess(viewer.id, 0);

   ApiReply layout = Get(viewer, PathOf(chassis, "/chassis-layout"));
   ASSERT_EQ(layout.status, 200) << layout.body;
   EXPECT_EQ(Text(layout.json.get(), "name"), "blades");
   json_t *objects = json_object_get(layout.json.get(), "objects");
   ASSERT_EQ(json_array_size(objects), 1u) << layout.body;
   EXPECT_EQ(Integer(json_array_get(objects, 0), "id"), shown->getId());
   EXPECT_EQ(Integer(json_object_get(json_array_get(objects, 0), "placement"), "positionHeight"), 4);

   // A rack is a readable object but not a chassis, so the request is refused as bad, with no
   // text, and not as forbidden.
   ApiReply onRack = Get(viewer, PathOf(rack, "/chassis-layout"));
   EXPECT_EQ(onRack.status, 400);
   EXPECT_TRUE(onRack.body.empty()) << onRack.body;
   EXPECT_EQ(Get(NewUser(), PathOf(chassis, "/chassis-layout")).status, 403);
}

// The task is held at a known point until the test lets it go, so its running state can be read
// without a race against its end.
TEST_F(AssetsTest, ABackgroundTaskShowsItsProgressAndWhyItFailed)
{
   // If an assertion leaves the test early, destroying the promise makes the shared state ready,
   // so the worker's wait ends and its pool thread is not held for good.
   std::promise<void> release;
   // A shared future can be copied, so the task keeps its own handle on the state in the lambda.
   std::shared_future<void> released = release.get_future().share();
   std::shared_ptr<BackgroundTask> task = CreateBackgroundTask(
       g_mainThreadPool,
       [released](BackgroundTask *self)
       {
          self->markProgress(40);
          released.wait();
          return self->failure(L"archive %ls is full", L"/var/x");
       },
       L"Exporting data");
   ASSERT_NE(task, nullptr);
   ApiUser anyone = NewUser();
   const std::string path = "/v1/background-tasks/" + std::to_string(task->getId());
   // The task runs on another thread, so the request has to wait until the 40 has been set. After
   // that the task blocks, and the progress cannot change before the answer is read.
   ASSERT_TRUE(WaitFor([&] { return task->getProgress() == 40; }));

   ApiReply running = Get(anyone, path);
   ASSERT_EQ(running.status, 200) << running.body;
   EXPECT_EQ(Text(running.json.get(), "state"), "running");
   EXPECT_EQ(Text(running.json.get(), "description"), "Exporting data");
   EXPECT_EQ(Integer(running.json.get(), "progress"), 40);
   // Both members are present but null while the task runs, so a client can tell "not finished"
   // from a missing field.
   EXPECT_TRUE(json_is_null(json_object_get(running.json.get(), "completionTime")));
   EXPECT_TRUE(json_is_null(json_object_get(running.json.get(), "failureReason")));

   // The worker goes on only now and returns its failure. The second wait is needed because the
   // state changes on the worker's thread some time after this call.
   release.set_value();
   ASSERT_TRUE(WaitFor([&] { return task->isFinished(); }));
   ApiReply failed = Get(anyone, path);
   EXPECT_EQ(Text(failed.json.get(), "state"), "failed");
   EXPECT_EQ(Text(failed.json.get(), "failureReason"), "archive /var/x is full");
   EXPECT_TRUE(json_is_string(json_object_get(failed.json.get(), "completionTime"))) << failed.body;

   // Text, a number with letters after it, zero and an unknown number are all answered as a task
   // that does not exist. Object paths differ here, where 0 gives 400.
   for (const char *id : {"abc", "12abc", "0", "99999999"})
      EXPECT_EQ(Get(anyone, std::string("/v1/background-tasks/") + id).status, 404) << id;
}
} // namespace
