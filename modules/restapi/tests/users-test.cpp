// Users and groups managed by web clients: accounts created, changed and
// deleted with their audit records, group membership both ways, refused
// requests, changes the database refused answered 503 and undone, passwords
// by their owner and by an administrator, tokens whose
// value is shown once and kept only as a hash, and user variables.
#include "audited-api-fixture.h"
#include "recording-session.h"

#include <core-db-environment.h>
#include <log-capture.h>
#include <refused-writes.h>
#include <stored-accounts.h>

#include <ovcore-kernel-configvars.h>
#include <ovcore-security-2fa.h>
#include <ovcore-security-passwords.h>
#include <ovcore-security-system-rights.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// A missing member and one that is not an integer both read as 0, because the JSON calls accept
// null and answer 0. A check against an expected 0 therefore does not tell a stored zero from an
// absent member.
json_int_t Integer(json_t *json, const char *member)
{
   return json_integer_value(json_object_get(json, member));
}

std::string Text(json_t *json, const char *member)
{
   const char *text = json_string_value(json_object_get(json, member));
   return (text != nullptr) ? text : "<none>";
}

// Takes both shapes the API uses for lists: plain numbers, as [5,7], and objects, as
// [{"id":5},{"id":7}], where the named member is read. Both give the set {5,7}. Duplicates
// collapse and order is lost, and a null or non-array argument gives an empty set.
std::set<json_int_t> Ids(json_t *array, const char *member = "id")
{
   std::set<json_int_t> ids;
   size_t index;
   json_t *element;
   json_array_foreach(array, index, element) ids.insert(json_is_integer(element) ? json_integer_value(element) : Integer(element, member));
   return ids;
}

// The identifier is written in decimal and the tail is appended as it stands, so the tail has to
// bring its own slash: UserPath(7, "/tokens") gives "/v1/users/7/tokens".
std::string UserPath(uint32_t id, const std::string &tail = "")
{
   return "/v1/users/" + std::to_string(id) + tail;
}

std::string GroupPath(uint32_t id)
{
   return "/v1/user-groups/" + std::to_string(id);
}

// A text shorter than the prefix compares unequal and gives false. Audit messages are matched this
// way where the test fixes just their beginning and leaves the rest of the wording open.
bool StartsWith(const std::wstring &text, const std::wstring &prefix)
{
   return text.compare(0, prefix.size(), prefix) == 0;
}

// One row of a refusal table: the request to send and the answer it must get. An empty reason is a
// stricter demand than it looks, since the reply must then have no body at all.
struct Refusal
{
   // Labels the row in failure output, since many rows share one check and the line of a failure
   // does not tell them apart.
   const char *name;
   const char *method;
   // Path and body are owned strings because many rows build them from identifiers that are known
   // only while the test runs.
   std::string path;
   std::string body;
   int status;
   std::string reason;
};
} // namespace

// Adds to the audited fixture what the account tests share: low hashing costs for the whole suite,
// a table-driven check of refusals, and creation of accounts by request. Tests that need to look
// at the creation reply itself post directly instead of using Create.
class UserApiTest : public AuditedApiTest
{
 protected:
   // Hides the base fixture's static method of the same name, and the test framework calls just
   // this one, so the base set-up has to be called from here. It comes first, before the
   // configuration is written.
   static void SetUpTestSuite()
   {
      AuditedApiTest::SetUpTestSuite();
      // Cheap hashes keep the password changes quick.
      ConfigWriteInt(L"Server.Security.PasswordHash.MemoryCostKB", 8, true);
      ConfigWriteInt(L"Server.Security.PasswordHash.TimeCost", 1, true);
   }

   // Sends each request as the user, expecting its status and reason ("" for no body).
   static void ExpectRefusals(const ApiUser &user, const std::vector<Refusal> &refusals)
   {
      // Rows run in order against the same server state. A refused request is expected to change
      // nothing, so later rows can rely on the accounts and passwords the test prepared before the
      // table.
      for (const Refusal &r : refusals)
      {
         // Status and reason are checked without stopping, so one wrong row still lets the
         // remaining rows run and report.
         ApiReply reply = Request(user, r.method, r.path, r.body);
         EXPECT_EQ(reply.status, r.status) << r.name << ": " << reply.body;
         EXPECT_EQ(Reason(reply), r.reason) << r.name << ": " << reply.body;
         if (r.reason.empty())
            EXPECT_TRUE(reply.body.empty()) << r.name << ": " << reply.body;
      }
   }

   // The identifier of a new account made through the web API.
   static uint32_t Create(const ApiUser &admin, const char *path, const std::string &body)
   {
      ApiReply created = Post(admin, path, body);
      // An ASSERT macro cannot be used in a function that returns a value, so a failed creation is
      // reported here and the test goes on with whatever identifier the reply held, 0 if it held
      // none.
      EXPECT_EQ(created.status, 201) << created.body;
      return static_cast<uint32_t>(Integer(created.json.get(), "id"));
   }
};

// Follows one account through its whole life. Before each change the latest audit record's
// identifier is noted, and afterwards the newer records are read, which ties exactly one record to
// each request.
TEST_F(UserApiTest, AUserIsCreatedChangedListedAndDeletedWithItsAuditRecords)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_USERS);
   // Taken after the administrator exists, so that records written before this point are left out
   // of the count below.
   int32_t mark = GetLastAuditRecordId();
   ApiReply created = Post(admin, "/v1/users", R"({"name":"api-alice","fullName":"Alice A.","email":"alice@example.org"})");
   ASSERT_EQ(created.status, 201) << created.body;
   auto id = static_cast<uint32_t>(Integer(created.json.get(), "id"));
   EXPECT_EQ(Text(created.json.get(), "fullName"), "Alice A.");
   EXPECT_EQ(Text(created.json.get(), "email"), "alice@example.org");
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   // A fatal check, because the lines after it index the first row and would read past the end of
   // an empty vector.
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].subsystem, L"SECURITY");
   // The record names the account that made the change, not the one that was changed.
   EXPECT_EQ(rows[0].userId, admin.id);
   EXPECT_TRUE(StartsWith(rows[0].message, L"User [" + std::to_wstring(id) + L"] created")) << rows[0].message;
   // The new value holds the account's data as created, so a field such as the e-mail address can
   // be found in it.
   EXPECT_NE(rows[0].newValue.find(L"alice@example.org"), std::wstring::npos);

   mark = GetLastAuditRecordId();
   // Two fields change in one request and one audit record is expected for both. The disabled flag
   // is looked at again in the directory listing below.
   ApiReply changed = Request(admin, "PUT", UserPath(id), R"({"description":"night shift","flags":{"disabled":true}})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(Text(changed.json.get(), "description"), "night shift");
   rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_TRUE(StartsWith(rows[0].message, L"User [" + std::to_wstring(id) + L"] updated")) << rows[0].message;
   // The request did not touch the e-mail address, yet the old value contains it: the record keeps
   // the account's earlier state and not merely the changed fields.
   EXPECT_NE(rows[0].oldValue.find(L"alice@example.org"), std::wstring::npos);

   // Room for "0x", the eight digits a 32-bit identifier can need, and the terminating zero, 11
   // characters in all.
   char hexId[16];
   snprintf(hexId, sizeof(hexId), "0x%X", id);
   // The route takes an identifier in hexadecimal as well as in decimal, and both lead to the same
   // account.
   ApiReply details = Get(admin, std::string("/v1/users/") + hexId);
   EXPECT_EQ(details.status, 200) << hexId;
   EXPECT_EQ(Text(details.json.get(), "description"), "night shift");
   // Users and groups are listed by separate routes, so the new user has to appear in the first
   // list and be absent from the second.
   EXPECT_EQ(Ids(Get(admin, "/v1/users").json.get()).count(id), 1u);
   EXPECT_EQ(Ids(Get(admin, "/v1/user-groups").json.get()).count(id), 0u);

   // This account is given no system rights, which makes the directory request below a check of
   // the access rule as well as of the contents.
   ApiUser plain = NewUser();
   uint32_t group = Create(admin, "/v1/user-groups", R"({"name":"api-directory-group"})");
   ApiReply directory = Get(plain, "/v1/user-directory");
   ASSERT_EQ(directory.status, 200) << "the directory needs no right";
   // Both stay null unless the loop finds their entry, and the fatal checks after it stop the test
   // before a null entry is examined. The pointers belong to the directory reply, which has to
   // outlive them.
   json_t *entry = nullptr;
   json_t *groupEntry = nullptr;
   size_t index;
   json_t *element;
   json_array_foreach(directory.json.get(), index, element)
   {
      if (Integer(element, "id") == id)
         entry = element;
      if (Integer(element, "id") == group)
         groupEntry = element;
   }
   ASSERT_NE(entry, nullptr);
   EXPECT_EQ(Text(entry, "fullName"), "Alice A.");
   EXPECT_TRUE(json_is_false(json_object_get(entry, "isGroup")));
   // The state set by the update above shows through here: a disabled account stays in the
   // directory and is marked as disabled.
   EXPECT_TRUE(json_is_true(json_object_get(entry, "isDisabled")));
   ASSERT_NE(groupEntry, nullptr);
   EXPECT_EQ(Text(groupEntry, "name"), "api-directory-group");
   EXPECT_TRUE(json_is_true(json_object_get(groupEntry, "isGroup")));
   // A null pointer means the member is absent. A member present with a JSON null would give a
   // non-null pointer and fail this check.
   EXPECT_EQ(json_object_get(groupEntry, "fullName"), nullptr) << "groups have no full name";

   mark = GetLastAuditRecordId();
   EXPECT_EQ(Request(admin, "DELETE", UserPath(id)).status, 204);
   rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 1u);
   // The whole message is compared here, including the name, which is no longer available from the
   // user route once the account is deleted.
   EXPECT_EQ(rows[0].message, L"User api-alice [" + std::to_wstring(id) + L"] deleted");
   EXPECT_EQ(Get(admin, UserPath(id)).status, 404);
   EXPECT_EQ(Ids(Get(admin, "/v1/users").json.get()).count(id), 0u);
   EXPECT_EQ(Ids(Get(plain, "/v1/user-directory").json.get()).count(id), 0u);
   // Moved past the deletion's own record, so the final check shows that the repeated deletion and
   // the late update, both refused, wrote no record.
   mark = GetLastAuditRecordId();
   EXPECT_EQ(Request(admin, "DELETE", UserPath(id)).status, 404) << "a user marked deleted is gone";
   EXPECT_EQ(Request(admin, "PUT", UserPath(id), R"({"description":"back"})").status, 404);
   EXPECT_TRUE(ReadAuditRowsAfter(mark).empty());
}

// The mapping cannot be checked in this server, so every change of it is
// refused by the user database; that is the client's error on both routes.
TEST_F(UserApiTest, ACertificateMappingChangeIsRefusedAs400OnCreationAndChangeAndChangesNothing)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_USERS);
   ApiReply refused = Post(admin, "/v1/users", R"({"name":"api-cert","certMappingMethod":0,"certMappingData":"CN=api-cert"})");
   EXPECT_EQ(refused.status, 400) << refused.body;
   EXPECT_EQ(Reason(refused), "Invalid user properties");
   std::set<std::string> names;
   size_t index;
   json_t *element;
   json_array_foreach(Get(admin, "/v1/users").json.get(), index, element) names.insert(Text(element, "name"));
   EXPECT_EQ(names.count("api-cert"), 0u) << "the account made for the request is taken away again";

   // The description "before" serves as a marker: the refused changes below carry a new
   // description next to the mapping, which shows whether part of a refused request was applied.
   uint32_t id = Create(admin, "/v1/users", R"({"name":"api-mapped","description":"before"})");
   // Fetched before the attempts, to be sent back whole at the end with the mapping fields the
   // account really has.
   ApiReply before = Get(admin, UserPath(id));
   // Method and data are sent separately, because either one alone counts as a change of the
   // mapping.
   for (const char *body : {R"({"description":"after","certMappingMethod":1})", R"({"description":"after","certMappingData":"CN=x"})"})
   {
      ApiReply changed = Request(admin, "PUT", UserPath(id), body);
      EXPECT_EQ(changed.status, 400) << body << ": " << changed.body;
      EXPECT_EQ(Reason(changed), "Invalid user properties") << body;
   }
   // Still the old text although both requests carried "after": a request is applied as a whole or
   // not at all.
   EXPECT_EQ(Text(Get(admin, UserPath(id)).json.get(), "description"), "before");

   // The object takes over the new string, so it is not released here. Everything else in the
   // document stays as the server sent it, as a client would do that reads, edits one field and
   // writes back.
   json_object_set_new(before.json.get(), "description", json_string("sent back whole"));
   char *whole = json_dumps(before.json.get(), 0);
   ApiReply roundTrip = Request(admin, "PUT", UserPath(id), whole);
   // The text from json_dumps is owned by the caller and is released after the request has used
   // it.
   free(whole);
   EXPECT_EQ(roundTrip.status, 200) << "the mapping it has is no change: " << roundTrip.body;
   EXPECT_EQ(Text(roundTrip.json.get(), "description"), "sent back whole");
}

// Membership is one relation seen from two sides. It is set through the group's "members", read
// through the user's "groups", then cleared through the user's "groupMembership" and read again
// from the group.
TEST_F(UserApiTest, GroupMembershipIsSetFromTheGroupAndFromTheUser)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_USERS);
   uint32_t user = Create(admin, "/v1/users", R"({"name":"api-member"})");
   int32_t mark = GetLastAuditRecordId();
   // The member list is put together from text: for user 17 the body ends in "members":[17]}.
   ApiReply created = Post(admin, "/v1/user-groups", R"({"name":"api-operators","members":[)" + std::to_string(user) + "]}");
   ASSERT_EQ(created.status, 201) << created.body;
   auto group = static_cast<uint32_t>(Integer(created.json.get(), "id"));
   // Group identifiers carry this bit and user identifiers do not, which is how the routes can
   // tell a wrong kind of identifier from an unknown one.
   EXPECT_NE(group & GROUP_FLAG, 0u);
   EXPECT_EQ(Ids(json_object_get(created.json.get(), "members")), std::set<json_int_t>{user});
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   // Creating a group together with its members is one change and leaves one record, with none
   // added for the member.
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_TRUE(StartsWith(rows[0].message, L"User group [" + std::to_wstring(group) + L"] created")) << rows[0].message;

   EXPECT_EQ(Ids(json_object_get(Get(admin, UserPath(user)).json.get(), "groups")).count(group), 1u);
   EXPECT_EQ(Ids(Get(admin, "/v1/user-groups").json.get()).count(group), 1u);
   EXPECT_EQ(Ids(Get(admin, "/v1/users").json.get()).count(group), 0u);

   // The list replaces the user's memberships and does not add to them, so an empty list takes the
   // user out of the group.
   ApiReply left = Request(admin, "PUT", UserPath(user), R"({"groupMembership":[]})");
   ASSERT_EQ(left.status, 200) << left.body;
   EXPECT_TRUE(Ids(json_object_get(Get(admin, GroupPath(group)).json.get(), "members")).empty());

   // Renamed before the deletion so that the deletion record can be seen to use the current name
   // and not the one given at creation.
   ApiReply renamed = Request(admin, "PUT", GroupPath(group), R"({"name":"api-operators-2"})");
   EXPECT_EQ(renamed.status, 200) << renamed.body;
   mark = GetLastAuditRecordId();
   EXPECT_EQ(Request(admin, "DELETE", GroupPath(group)).status, 204);
   rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].message, L"User group api-operators-2 [" + std::to_wstring(group) + L"] deleted");
   EXPECT_EQ(Get(admin, GroupPath(group)).status, 404);
}

// Refusals for lack of rights come first, then those an administrator gets for bad input, name
// conflicts, wrong kinds of identifier and protected accounts, and last the deletion of a
// logged-in user.
TEST_F(UserApiTest, AccountRequestsAreRefusedWithTheirStatusAndReason)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_USERS);
   // This user holds a system right, just not the one for managing users, so the 403 answers show
   // that the specific right is needed.
   ApiUser plain = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   uint32_t user = Create(admin, "/v1/users", R"({"name":"api-refusals"})");
   uint32_t group = Create(admin, "/v1/user-groups", R"({"name":"api-refusals-group"})");
   // Exists just to hold its name, for the rows that create or rename a user into a name already
   // in use.
   Create(admin, "/v1/users", R"({"name":"api-taken"})");
   ExpectRefusals(plain, {{"list", "GET", "/v1/users", "", 403, ""},
                          {"group list", "GET", "/v1/user-groups", "", 403, ""},
                          {"details", "GET", UserPath(user), "", 403, ""},
                          {"create", "POST", "/v1/users", R"({"name":"x"})", 403, ""},
                          {"update", "PUT", UserPath(user), R"({"description":"x"})", 403, ""},
                          {"delete", "DELETE", UserPath(user), "", 403, ""},
                          {"group delete", "DELETE", GroupPath(group), "", 403, ""}});
   // The unknown user's identifier has no group bit, so it passes as a user's and is answered 404,
   // while a group's identifier on an update or deletion is a wrong kind and gets 400. Text that
   // is not wholly a number, as "12abc" or "x", must be refused rather than read as 12 or as 0,
   // which is the system user.
   ExpectRefusals(
       admin,
       {{"no body", "POST", "/v1/users", "", 400, ""},
        {"no name", "POST", "/v1/users", R"({"fullName":"x"})", 400, "Missing or invalid \"name\" field"},
        {"name not text", "POST", "/v1/users", R"({"name":7})", 400, "Missing or invalid \"name\" field"},
        {"invalid name", "POST", "/v1/users", R"({"name":"a;b"})", 400, "Invalid user name"},
        {"invalid group name", "POST", "/v1/user-groups", R"({"name":" x"})", 400, "Invalid group name"},
        {"name in use", "POST", "/v1/users", R"({"name":"api-taken"})", 409, "User with this name already exists"},
        {"group name in use", "POST", "/v1/user-groups", R"({"name":"api-refusals-group"})", 409, "Group with this name already exists"},
        {"rename to a held name", "PUT", UserPath(user), R"({"name":"api-taken"})", 409, "User with this name already exists"},
        {"rename to an invalid name", "PUT", UserPath(user), R"({"name":"a*b"})", 400, "Invalid user name"},
        {"group rename to an invalid name", "PUT", GroupPath(group), R"({"name":"a*b"})", 400, "Invalid group name"},
        {"update without body", "PUT", UserPath(user), "", 400, ""},
        {"update of an unknown user", "PUT", UserPath(0x3FFFFFF0), R"({"description":"x"})", 404, ""},
        {"group id as user", "PUT", UserPath(group), R"({"description":"x"})", 400, "Invalid user ID"},
        {"user id as group", "PUT", GroupPath(user), R"({"description":"x"})", 400, "Invalid group ID"},
        {"group details by user route", "GET", UserPath(group), "", 404, ""},
        {"user details by group route", "GET", GroupPath(user), "", 400, "Invalid group ID"},
        {"unknown user", "GET", UserPath(0x3FFFFFF0), "", 404, ""},
        {"system user", "DELETE", UserPath(0), "", 400, "Cannot delete system user"},
        {"Everyone", "DELETE", GroupPath(GROUP_EVERYONE), "", 400, "Cannot delete \"Everyone\" group"},
        {"group deleted by user route", "DELETE", UserPath(group), "", 400, "Invalid user ID"},
        {"user id no number", "GET", "/v1/users/12abc", "", 400, "Invalid user ID"},
        {"user id no number on delete", "DELETE", "/v1/users/12abc", "", 400, "Invalid user ID"},
        {"group id no number", "DELETE", "/v1/user-groups/x", "", 400, "Invalid group ID"},
        {"no number is no system user", "POST", "/v1/users/x/password", R"({"newPassword":"x"})", 400, "Invalid user ID"}});

   // Stands for a client logged in as this user. While it is enrolled the deletion is a conflict
   // with the present state, hence 409 and not 400.
   RecordingSession session(user, L"api-refusals");
   ASSERT_TRUE(session.enroll());
   ApiReply loggedIn = Request(admin, "DELETE", UserPath(user));
   EXPECT_EQ(loggedIn.status, 409);
   EXPECT_EQ(Reason(loggedIn), "User is currently logged in");
   // Has to come before the second deletion, which is the same request and succeeds once the user
   // has no session.
   session.leave();
   EXPECT_EQ(Request(admin, "DELETE", UserPath(user)).status, 204);
}

// A creation the database refuses is answered 503 and leaves its name free.
TEST_F(UserApiTest, ACreationTheDatabaseRefusesIsAnswered503)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_USERS);
   struct RefusedCreation
   {
      const char *path;
      const char *body;
      const wchar_t *table;
      const wchar_t *name;
   };
   // The last member is the name as an SQL text literal, with its own single quotes, and is
   // matched against the name column of the given table.
   const RefusedCreation creations[] = {
       {"/v1/users", R"({"name":"api-refused-new"})", L"users", L"'api-refused-new'"},
       {"/v1/user-groups", R"({"name":"api-refused-group"})", L"user_groups", L"'api-refused-group'"},
   };
   for (const RefusedCreation &creation : creations)
   {
      {
         // Lives in an inner block so that the refusal ends before the save and the second
         // creation, which both need a database that takes writes.
         RefusedValue refused(creation.table, L"name", creation.name);
         ApiReply reply = Request(admin, "POST", creation.path, creation.body);
         EXPECT_EQ(reply.status, 503) << creation.path << ": " << reply.body;
         EXPECT_EQ(Reason(reply), "Database failure") << creation.path;
      }
      // Runs the pending save between the attempts, so a leftover of the refused account would
      // have its chance to be stored before the name is used again.
      SaveUsersNow();
      // Same path and body as the refused request: a 201 shows that the name was not left
      // occupied, where a leftover account would bring 409.
      Create(admin, creation.path, creation.body);
   }
}

// Each kind of change, refused by the database for one row it writes: 503
// with no audit record, a later read shows the accounts as they were, and
// once the database takes writes again the next writes (a change of the
// same account, the syncer's pass) store the old state.
TEST_F(UserApiTest, AChangeTheDatabaseRefusesLeavesTheAccountsAsTheyWere)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_USERS);
   // The bindings below refer to this two-factor method by its name, so it has to exist before one
   // can be made.
   ASSERT_EQ(Modify2FAMethod(L"Codes", L"Message", L"", "ChannelName = mail\n"), static_cast<uint32_t>(RCC_SUCCESS));
   // Two users, so that one can be a group member and the other can hold a password and a
   // two-factor binding and also be offered as a replacement member.
   uint32_t user = Create(admin, "/v1/users", R"({"name":"api-refused"})");
   uint32_t holder = Create(admin, "/v1/users", R"({"name":"api-refused-holder"})");
   uint32_t group = Create(admin, "/v1/user-groups", R"({"name":"api-refused-change-group"})");
   const std::string binding = UserPath(holder, "/2fa-bindings/Codes");
   // Gives the later changes something to lose: a membership, a known password and a binding,
   // which the refused requests try to remove or replace.
   ASSERT_EQ(Request(admin, "PUT", GroupPath(group), "{\"members\":[" + std::to_string(user) + "]}").status, 200);
   ASSERT_EQ(Post(admin, UserPath(holder, "/password"), R"({"newPassword":"holder-old"})").status, 200);
   ASSERT_EQ(Request(admin, "PUT", binding, R"({"Recipient":"first@example.org"})").status, 200);
   // Brings the stored rows up to date with memory, so the first snapshot of the database is not
   // overtaken by a save still pending.
   SaveUsersNow();

   // The row whose write is refused is named apart from the request, because the two can differ:
   // taking a user out of its group is sent to the user's path but writes the group's row.
   struct RefusedChange
   {
      const char *what;
      const wchar_t *table;
      uint32_t row;
      const char *method;
      std::string path;
      std::string body;
   };
   // Every entry expects the accounts unchanged when it is done, so each one starts from the same
   // state. That is what lets the deletions stand in the same table as changes to the same
   // accounts.
   const RefusedChange changes[] = {
       {"user renamed", L"users", user, "PUT", UserPath(user), R"({"name":"api-refused-rename"})"},
       {"user given rights", L"users", user, "PUT", UserPath(user), R"({"systemRights":1})"},
       {"user disabled", L"users", user, "PUT", UserPath(user), R"({"flags":{"disabled":true}})"},
       {"user taken out of its group", L"user_groups", group, "PUT", UserPath(user), R"({"groupMembership":[]})"},
       {"group's members replaced", L"user_groups", group, "PUT", GroupPath(group), "{\"members\":[" + std::to_string(holder) + "]}"},
       {"group given rights", L"user_groups", group, "PUT", GroupPath(group), R"({"systemRights":1})"},
       {"password set", L"users", holder, "POST", UserPath(holder, "/password"), R"({"newPassword":"refused-password"})"},
       {"two-factor binding changed", L"users", holder, "PUT", binding, R"({"Recipient":"second@example.org"})"},
       {"two-factor binding deleted", L"users", holder, "DELETE", binding, ""},
       {"user deleted", L"users", user, "DELETE", UserPath(user), ""},
       {"group deleted", L"user_groups", group, "DELETE", GroupPath(group), ""},
   };
   const std::vector<uint32_t> accounts = {user, holder, group};
   for (const RefusedChange &change : changes)
   {
      // Taken anew for each change. Memory and database are compared separately, as a change could
      // be undone in one and linger in the other.
      std::string inMemory = AccountsInMemory(accounts);
      std::wstring inDatabase = AccountsInDatabase(accounts);
      int32_t mark = GetLastAuditRecordId();
      {
         // Held just for the one request. The reads and writes that follow the block need the
         // database to accept the row again.
         RefusedRow refused(change.table, L"id", change.row);
         ApiReply reply = Request(admin, change.method, change.path, change.body);
         EXPECT_EQ(reply.status, 503) << change.what << ": " << reply.body;
         EXPECT_EQ(Reason(reply), "Database failure") << change.what;
      }
      EXPECT_TRUE(ReadAuditRowsAfter(mark).empty()) << change.what << ": no record of a change that did not happen";
      EXPECT_EQ(AccountsInMemory(accounts), inMemory) << change.what;
      // Chosen by the group bit of the refused row and not by the request's path, so the follow-up
      // change writes the very row that was refused before.
      std::string path = (change.row & GROUP_FLAG) ? GroupPath(change.row) : UserPath(change.row);
      // The accounts were made without a description, so setting an empty one makes the server
      // store the account without altering what the snapshots are compared with.
      EXPECT_EQ(Request(admin, "PUT", path, R"({"description":""})").status, 200) << change.what << ": the account takes changes again";
      SaveUsersNow();
      // After the follow-up change and a forced save, anything of the refused change still waiting
      // to be written would show up here as a difference.
      EXPECT_EQ(AccountsInDatabase(accounts), inDatabase) << change.what;
      EXPECT_EQ(AccountsInMemory(accounts), inMemory) << change.what;
   }
   bool valid = false;
   // The old password is tried for real after the loop, as the table includes a password change
   // that was refused for this user.
   EXPECT_EQ(ValidateUserPassword(holder, L"", "holder-old", &valid), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(valid);
}

// An administrator sets the first password, then the owner changes it under a length limit. The
// refused attempts in between leave the first password valid, since the final change still gives
// it as the old one.
TEST_F(UserApiTest, APasswordIsChangedByItsOwnerUnderThePolicyAndSetByAnAdministrator)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_USERS);
   ApiUser owner = NewUser();
   ApiUser other = NewUser();
   int32_t mark = GetLastAuditRecordId();
   EXPECT_EQ(Post(admin, UserPath(owner.id, "/password"), R"({"newPassword":"first-Secret1"})").status, 200)
       << "an administrator needs no old password";
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].message, L"Password changed for user [" + std::to_wstring(owner.id) + L"]");
   // A fragment of the password is searched for, so the record must not contain it even as part of
   // a longer text.
   EXPECT_EQ(rows[0].newValue.find(L"Secret"), std::wstring::npos);

   // Set after the administrator's change. "short" has 5 characters and falls below 12, while
   // "second-Secret2" has 14 and passes.
   ConfigWriteInt(L"Server.Security.MinPasswordLength", 12, true);
   const std::string path = UserPath(owner.id, "/password");
   // The row for the short password gives the right old one, so the length policy is what refuses
   // it. A wrong old password is answered 403, as a failed proof of identity, and a missing one
   // 400, as a malformed request.
   ExpectRefusals(
       owner,
       {{"no body", "POST", path, "", 400, ""},
        {"no new password", "POST", path, R"({"oldPassword":"first-Secret1"})", 400, "Missing or invalid \"newPassword\" field"},
        {"own change without old password", "POST", path, R"({"newPassword":"second-Secret2"})", 400, "Missing \"oldPassword\" field"},
        {"wrong old password", "POST", path, R"({"newPassword":"second-Secret2","oldPassword":"nope"})", 403, ""},
        {"too short", "POST", path, R"({"newPassword":"short","oldPassword":"first-Secret1"})", 400,
         "Password does not meet complexity requirements"},
        {"another user's", "POST", UserPath(other.id, "/password"), R"({"newPassword":"x"})", 403, ""},
        {"a group's", "POST", UserPath(GROUP_EVERYONE, "/password"), R"({"newPassword":"x"})", 400, "Invalid user ID"}});
   EXPECT_EQ(Post(owner, path, R"({"newPassword":"second-Secret2","oldPassword":"first-Secret1"})").status, 200);
   // The setting belongs to the whole server and not to this test, so it is put to 0 before other
   // tests set short passwords.
   ConfigWriteInt(L"Server.Security.MinPasswordLength", 0, true);

   bool valid = false;
   // Checks the password with the server directly, so the 200 above is backed by the new password
   // being accepted.
   ASSERT_EQ(ValidateUserPassword(owner.id, L"", "second-Secret2", &valid), RCC_SUCCESS);
   EXPECT_TRUE(valid);
   EXPECT_EQ(Post(admin, UserPath(0x3FFFFFF0, "/password"), R"({"newPassword":"x"})").status, 404);
}

// The value from the creation reply is the thread of this test: it is used to log in, then
// searched for in the database, the listing and the log, and tried again after the token is
// revoked.
TEST_F(UserApiTest, AnIssuedTokenShowsItsValueOnceLogsInAndIsRevoked)
{
   ApiUser owner = NewUser();
   int32_t mark = GetLastAuditRecordId();
   // Started before the token is issued and at a high debug level, because the check at the end
   // covers what is logged during issue, use, listing and revocation.
   LogCapture log(9);
   ApiReply issued = Post(owner, UserPath(owner.id, "/tokens"), R"({"validFor":3600,"description":"ci pipeline"})");
   ASSERT_EQ(issued.status, 201) << issued.body;
   json_t *token = issued.json.get();
   std::string value = Text(token, "value");
   // Thirty-two characters from an alphabet of 32 letters and digits, 5 bits each, make room for
   // 160 bits.
   ASSERT_EQ(value.size(), 32u);
   EXPECT_EQ(value.find_first_not_of("abcdefghijklmnopqrstuvwxyz234567"), std::string::npos) << value;
   auto tokenId = static_cast<uint32_t>(Integer(token, "id"));
   EXPECT_NE(tokenId, 0u) << "a persistent token has an identifier";
   EXPECT_TRUE(json_is_true(json_object_get(token, "persistent")));
   EXPECT_TRUE(json_is_false(json_object_get(token, "singleUse")));
   EXPECT_EQ(Integer(token, "expirationTime") - Integer(token, "issuingTime"), 3600);

   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].message,
             L"Issued persistent authentication token [" + std::to_wstring(tokenId) + L"] for user [" + std::to_wstring(owner.id) + L"]");
   // Widening character by character is enough, since the check above has shown that the value
   // holds plain ASCII letters and digits.
   std::wstring wideValue(value.begin(), value.end());
   std::wstring stored = QueryValue((L"SELECT token_data FROM auth_tokens WHERE id=" + std::to_wstring(tokenId)).c_str());
   EXPECT_NE(stored, L"<none>");
   EXPECT_EQ(stored.find(wideValue), std::wstring::npos) << "the database keeps the hash only";

   // A user made of the owner's identifier and the token value, so its requests are authenticated
   // by the token and not by the owner's own session.
   ApiUser byToken{owner.id, value};
   ApiReply status = Get(byToken, "/v1/status");
   EXPECT_EQ(status.status, 200) << "the value stands in for a login";
   EXPECT_EQ(Integer(status.json.get(), "userId"), owner.id);
   ApiReply listed = Get(owner, UserPath(owner.id, "/tokens"));
   ASSERT_EQ(listed.status, 200);
   EXPECT_EQ(Ids(listed.json.get()).count(tokenId), 1u);
   // The raw reply text is searched, which covers members of any name and not just "value".
   EXPECT_EQ(listed.body.find(value), std::string::npos) << "a listing never shows a value";

   mark = GetLastAuditRecordId();
   EXPECT_EQ(Request(owner, "DELETE", UserPath(owner.id, "/tokens/" + std::to_string(tokenId))).status, 204);
   rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].message,
             L"Revoked authentication token [" + std::to_wstring(tokenId) + L"] of user [" + std::to_wstring(owner.id) + L"]");
   // The same request that worked before the revocation is now unauthenticated, so revoking takes
   // effect at once.
   EXPECT_EQ(Get(byToken, "/v1/status").status, 401);
   // Shows that the capture did record the issue of the token. Without it, an empty log would
   // satisfy the next check.
   EXPECT_TRUE(log.contains(L"New persistent authentication token issued")) << log.dump();
   EXPECT_FALSE(log.contains(wideValue)) << "no log line shows the value, at any debug level: " << log.dump();
   EXPECT_EQ(Request(owner, "DELETE", UserPath(owner.id, "/tokens/" + std::to_string(tokenId))).status, 404);
   EXPECT_EQ(Ids(Get(owner, UserPath(owner.id, "/tokens")).json.get()).count(tokenId), 0u);

   // Both flags are given as text, one in capitals, and are still understood as false and true.
   ApiReply singleUse = Post(owner, UserPath(owner.id, "/tokens"), R"({"validFor":60,"persistent":"FALSE","singleUse":"true"})");
   ASSERT_EQ(singleUse.status, 201) << singleUse.body;
   EXPECT_TRUE(json_is_true(json_object_get(singleUse.json.get(), "singleUse")));
   // A token that is not persistent has no database identifier and reports 0, in contrast to the
   // non-zero one above.
   EXPECT_EQ(Integer(singleUse.json.get(), "id"), 0);
   // The member has to be present with a JSON null. If it were absent, the pointer would be null
   // and the check would fail.
   EXPECT_TRUE(json_is_null(json_object_get(singleUse.json.get(), "description")));
}

// The owner's table covers the edges of each field and the access rules, and the rest shows what
// user management may do with tokens of other accounts.
TEST_F(UserApiTest, TokenRequestsAreRefusedWithTheirStatusAndReason)
{
   ApiUser owner = NewUser();
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_USERS);
   ApiUser other = NewUser();
   const std::string path = UserPath(owner.id, "/tokens");
   const std::string validFor = "Field \"validFor\" is required and must be a number of seconds in range 1..4294967295";
   // The largest validFor, 4294967295, is within the field's range, but added to the present time
   // it passes 2147483647, the last second of a signed 32-bit time, which is the date in the
   // message. It is therefore refused for a persistent token with a reason of its own.
   ExpectRefusals(owner, {{"validFor 0", "POST", path, R"({"validFor":0})", 400, validFor},
                          {"validFor 2^32", "POST", path, R"({"validFor":4294967296})", 400, validFor},
                          {"validFor as text", "POST", path, R"({"validFor":"3600"})", 400, validFor},
                          {"no validFor", "POST", path, R"({"description":"x"})", 400, validFor},
                          {"body no object", "POST", path, "[1]", 400, "Request body must be a JSON object"},
                          {"persistent yes and single-use", "POST", path, R"({"validFor":60,"persistent":"yes","singleUse":true})", 400,
                           "Field \"singleUse\" requires \"persistent\" to be set to false"},
                          {"persistent past 2038", "POST", path, R"({"validFor":4294967295})", 400,
                           "Field \"validFor\" is too large for a persistent token: expiration time must not be later than "
                           "2038-01-19T03:14:07Z"},
                          {"description of 128", "POST", path, R"({"validFor":60,"description":")" + std::string(128, 'd') + "\"}", 400,
                           "Field \"description\" is too long: maximum length is 127 characters"},
                          {"token id 0", "DELETE", path + "/0", "", 400, ""},
                          {"a group's", "GET", UserPath(GROUP_EVERYONE, "/tokens"), "", 400, "Invalid user ID"},
                          {"another user's list", "GET", UserPath(other.id, "/tokens"), "", 403, ""},
                          {"another user's issue", "POST", UserPath(other.id, "/tokens"), R"({"validFor":60})", 403, ""},
                          {"another user's revoke", "DELETE", UserPath(other.id, "/tokens/5"), "", 403, ""}});
   // The longest description allowed, one character under the refused one, so the limit is checked
   // from both sides.
   EXPECT_EQ(Post(owner, path, R"({"validFor":60,"description":")" + std::string(127, 'd') + "\"}").status, 201);

   ApiReply othersToken = Post(admin, UserPath(other.id, "/tokens"), R"({"validFor":600})");
   ASSERT_EQ(othersToken.status, 201) << "user management acts on any account";
   std::string tokenPath = "/tokens/" + std::to_string(Integer(othersToken.json.get(), "id"));
   EXPECT_EQ(Request(owner, "DELETE", path + tokenPath).status, 404) << "a token of another user is not the owner's to revoke";
   EXPECT_EQ(Request(admin, "DELETE", UserPath(0, tokenPath)).status, 404) << "nor the system user's";
   // Still succeeds after the refused attempt under the system user's path, so that attempt did
   // not remove the token.
   EXPECT_EQ(Request(admin, "DELETE", UserPath(other.id, tokenPath)).status, 204);
   ApiReply unknown = Post(admin, UserPath(0x3FFFFFF0, "/tokens"), R"({"validFor":600})");
   EXPECT_EQ(unknown.status, 404);
   EXPECT_EQ(Reason(unknown), "Cannot issue token for this user");
}

// Variables are set, listed by pattern, refused and deleted by their owner, and finally read by an
// administrator, who may see those of other users.
TEST_F(UserApiTest, UserVariablesAreKeptByTheirUser)
{
   ApiUser owner = NewUser();
   ApiUser other = NewUser();
   const std::string theme = UserPath(owner.id, "/variables/ui.theme");
   ApiReply set = Request(owner, "PUT", theme, R"({"value":"dark"})");
   ASSERT_EQ(set.status, 200) << set.body;
   EXPECT_EQ(Text(set.json.get(), "name"), "ui.theme");
   EXPECT_EQ(Text(set.json.get(), "value"), "dark");
   EXPECT_EQ(Request(owner, "PUT", UserPath(owner.id, "/variables/layout"), R"({"value":"wide"})").status, 200);
   EXPECT_EQ(Text(Get(owner, theme).json.get(), "value"), "dark");

   // Expected names per query, in order. "layout" comes before "ui.theme" although it was set
   // later, so the listing is not in order of creation.
   struct
   {
      const char *query;
      std::vector<std::string> names;
   } listings[] = {
       {"", {"layout", "ui.theme"}}, {"?pattern=*", {"layout", "ui.theme"}}, {"?pattern=ui.*", {"ui.theme"}}, {"?pattern=UI.*", {}}};
   // The pattern is case-sensitive: "UI.*" matches nothing, and that is answered 200 with an empty
   // object and not 404.
   for (const auto &listing : listings)
   {
      ApiReply listed = Get(owner, UserPath(owner.id, "/variables") + listing.query);
      ASSERT_EQ(listed.status, 200) << listing.query;
      std::vector<std::string> names;
      const char *key;
      json_t *value;
      json_object_foreach(listed.json.get(), key, value) names.push_back(key);
      // Vectors are compared, so the order of the names counts as well as their presence.
      EXPECT_EQ(names, listing.names) << listing.query;
   }

   // The refused name is 128 characters long. The two rows on another user's variables get 403
   // with no reason, while a group's identifier is a wrong kind and gets 400.
   ExpectRefusals(owner, {{"no body", "PUT", theme, "", 400, "Invalid request document"},
                          {"value not text", "PUT", theme, R"({"value":3})", 400, "Missing or non-string value"},
                          {"invalid name", "PUT", UserPath(owner.id, "/variables/" + std::string(128, 'v')), R"({"value":"x"})", 400,
                           "Invalid variable name"},
                          {"another user's", "GET", UserPath(other.id, "/variables"), "", 403, ""},
                          {"another user's set", "PUT", UserPath(other.id, "/variables/x"), R"({"value":"x"})", 403, ""},
                          {"a group's", "GET", UserPath(GROUP_EVERYONE, "/variables"), "", 400, "Invalid user ID"}});

   EXPECT_EQ(Request(owner, "DELETE", theme).status, 204);
   ApiReply gone = Get(owner, theme);
   EXPECT_EQ(gone.status, 404);
   EXPECT_EQ(Reason(gone), "Variable not found");
   EXPECT_EQ(Request(owner, "DELETE", theme).status, 204) << "deleting what is not there is no failure";
   // Created last, because the rest of the test is about the owner's own access. The value it
   // reads was set at the start and has outlived the deletion of the other variable.
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_USERS);
   EXPECT_EQ(Text(Get(admin, UserPath(owner.id, "/variables/layout")).json.get(), "value"), "wide");
}
