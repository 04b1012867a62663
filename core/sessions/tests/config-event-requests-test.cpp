// The server configuration variable, event template and alarm category requests on sessions
// without a socket, on a database made by the creation script (SQLite, then the PostgreSQL test
// server): rights, the listing with defaults and restart flags, public variables, changes with
// their audit records, resets and long values; a secret never leaves the server in a reply or an
// audit row; templates and categories with the callees' result codes.
#include "audit-recorder.h"
#include "core-db-environment.h"
#include "recording-client-session.h"
#include "refused-writes.h"

#include <ovcore-events-alarm-categories.h>
#include <ovcore-events-policy.h>
#include <ovcore-events.h>
#include <ovcore-events-templates.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-audit.h>
#include <ovcore-security-system-rights.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>

namespace
{
// Drives configuration variable, event template and alarm category requests straight into a
// session's dispatch and checks the single reply, the audit records and the stored rows. A test
// builds sessions with chosen rights, fills a message through a small lambda and reads back either
// the whole reply or just its result code. The tests share one database and one configuration
// cache, so they delete their own rows before inserting them, and reload the cache where a row
// written by SQL must be seen through it. The secrets test replaces the session's own audit
// capture with the real audit path, and collects rows in a locked global list.
class ConfigEventRequestsTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }
   // Reloaded before each test, because the tests write to the config table by SQL, behind the
   // cache's back.
   void SetUp() override { ASSERT_TRUE(LoadConfigCache()); }

   // The user, the rights and the session state are set directly, with no login request. The
   // caller owns the session; one made inside a call, as in Result(*SessionOf(87, ...), ...),
   // lives until that whole statement ends, which is long enough for the reply to be read.
   static std::unique_ptr<RecordingClientSession> SessionOf(uint32_t userId, uint64_t rights)
   {
      auto session = std::make_unique<RecordingClientSession>(userId);
      session->setUserForTest(userId, rights);
      session->enterState(true, true);
      return session;
   }
   static std::shared_ptr<OVCPMessage> Request(RecordingClientSession &session, uint16_t code,
                                               const std::function<void(OVCPMessage &)> &fill = nullptr)
   {
      // Drops the replies of earlier requests, so that the count below covers this request alone.
      session.clearSent();
      // The raw pointer goes to dispatch and is neither used nor freed here afterwards.
      auto msg = new OVCPMessage(code, 9);
      if (fill)
         fill(*msg);
      session.dispatch(msg);
      std::vector<std::shared_ptr<OVCPMessage>> sent = session.sent();
      // A missing or second reply fails the test without stopping it, so the return below must
      // also cope with an empty list: it hands back a blank message instead of letting callers
      // dereference null. The shared pointer keeps a reply usable after a later request has
      // cleared the session's list.
      EXPECT_EQ(sent.size(), 1u) << "code " << code;
      return sent.empty() ? std::make_shared<OVCPMessage>() : sent.back();
   }
   // Shows the code only. Where a reply is meant to carry no result code, the tests call Request
   // and check that the field is absent, since a number read from here could not tell the two
   // apart.
   static uint32_t Result(RecordingClientSession &session, uint16_t code, const std::function<void(OVCPMessage &)> &fill = nullptr)
   {
      return Request(session, code, fill)->getFieldAsUInt32(VID_RCC);
   }
   // A null value leaves VID_VALUE out of the message altogether, which is not the same as sending
   // an empty one. The lambda copies the pointers and not the text, so strings passed in must
   // outlive the request.
   static std::function<void(OVCPMessage &)> Variable(const wchar_t *name, const wchar_t *value = nullptr)
   {
      return [=](OVCPMessage &m)
      {
         m.setField(VID_NAME, name);
         if (value != nullptr)
            m.setField(VID_VALUE, value);
      };
   }
   // An absent field becomes "(none)", which keeps it distinct from a field sent empty. The buffer
   // holds 2000 wide characters, so the 5000 character value of the long value test is read
   // through the allocating overload instead.
   static std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
   {
      wchar_t buffer[2000];
      return msg.isFieldExist(fieldId) ? msg.getFieldAsString(fieldId, buffer, 2000) : L"(none)";
   }
   // The variable's block of the listing; its first field id, 0 when absent.
   static uint32_t ListedBlock(const OVCPMessage &list, const wchar_t *name)
   {
      // Blocks lie 10 ids apart with the name first: the third variable (i = 2) has its name at
      // VID_LIST_BASE + 20 and its value at VID_LIST_BASE + 21.
      for (uint32_t i = 0, id = VID_LIST_BASE; i < list.getFieldAsUInt32(VID_NUM_VARIABLES); i++, id += 10)
         if (Text(list, id) == name)
            return id;
      return 0;
   }
};

// The user holds a right, but not the one these requests need. One table row per request code
// gives the audit text expected for the refusal, or null where a refusal leaves no record.
TEST_F(ConfigEventRequestsTest, EveryVariableRequestTakesTheServerConfigurationRight)
{
   auto plain = SessionOf(77, SYSTEM_ACCESS_VIEW_EVENT_DB);
   struct Case
   {
      uint16_t code;
      const wchar_t *refusalRecord; // null: refused without a record
   } cases[] = {
       {CMD_GET_CONFIGURATION_VARIABLES, nullptr},
       {CMD_SET_CONFIGURATION_VARIABLE, L"Access denied on setting server configuration variable \"Test.Refused\""},
       {CMD_SET_DEFAULT_CONFIGURATION_VARIABLE_VALUES, L"Access denied for setting server configuration variables to default"},
       {CMD_DELETE_CONFIGURATION_VARIABLE, L"Access denied on delete server configuration variable \"Test.Refused\""},
       {CMD_GET_CONFIG_CLOB, nullptr},
       {CMD_SET_CONFIG_CLOB, L"Access denied on setting server configuration variable \"Test.Refused\""},
   };
   for (const Case &c : cases)
   {
      // Counted anew for each case, as the session's records pile up over the loop.
      size_t records = plain->audit().size();
      // Every code gets the same name and value, even the listing, which needs neither, and the
      // reset, which takes a count and a list. The refusal has to come before the request's fields
      // matter.
      EXPECT_EQ(Result(*plain, c.code, Variable(L"Test.Refused", L"x")), RCC_ACCESS_DENIED) << c.code;
      if (c.refusalRecord == nullptr)
      {
         EXPECT_EQ(plain->audit().size(), records) << c.code;
         continue;
      }
      // Fatal, because back() on an empty list is undefined.
      ASSERT_EQ(plain->audit().size(), records + 1) << c.code;
      EXPECT_EQ(plain->audit().back().text, c.refusalRecord);
      EXPECT_FALSE(plain->audit().back().success);
   }
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='Test.Refused'"), L"<none>");
}

TEST_F(ConfigEventRequestsTest, TheListingShowsVisibleVariablesWithDefaultsRestartFlagsAndAllowedValues)
{
   // Leftovers of an earlier run on the same database would otherwise collide with the inserts
   // below.
   ExecuteSQL(L"DELETE FROM config WHERE var_name LIKE 'Test.List%'");
   ExecuteSQL(L"DELETE FROM config_values WHERE var_name='Test.ListChoice'");
   // The current value '2' and the default '1' differ on purpose: a reply that swapped the two
   // fields would fail the checks at block + 1 and block + 5.
   ExecuteSQL(L"INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description,units) "
              L"VALUES ('Test.ListChoice','2','1',1,1,'N','C','A choice','s')");
   ExecuteSQL(L"INSERT INTO config (var_name,var_value,is_visible,need_server_restart) VALUES ('Test.ListHidden','h',0,0)");
   ExecuteSQL(L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('Test.ListChoice','2','Two')");
   auto admin = SessionOf(78, SYSTEM_ACCESS_SERVER_CONFIG);

   auto list = Request(*admin, CMD_GET_CONFIGURATION_VARIABLES);
   ASSERT_EQ(list->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(ListedBlock(*list, L"Test.ListHidden"), 0u) << "an invisible variable is not listed";
   uint32_t block = ListedBlock(*list, L"Test.ListChoice");
   // Fatal, since with block 0 the checks below would read fields 1 to 6, which have nothing to do
   // with the variable.
   ASSERT_NE(block, 0u);
   EXPECT_EQ(Text(*list, block + 1), L"2");
   // Offset 2 is the restart flag, set to 1 in the insert; the offsets after it are data type,
   // description, default and units.
   EXPECT_EQ(list->getFieldAsInt16(block + 2), 1);
   EXPECT_EQ(Text(*list, block + 3), L"C");
   EXPECT_EQ(Text(*list, block + 4), L"A choice");
   EXPECT_EQ(Text(*list, block + 5), L"1");
   EXPECT_EQ(Text(*list, block + 6), L"s");
   // Allowed values start right after the last variable block and take three ids each: variable
   // name, value, description. With 3 variables the first is at VID_LIST_BASE + 30 and the second
   // at VID_LIST_BASE + 33.
   uint32_t values = VID_LIST_BASE + 10 * list->getFieldAsUInt32(VID_NUM_VARIABLES);
   bool found = false;
   // All entries are searched, because the place of this one among other variables' values is not
   // fixed.
   for (uint32_t j = 0; j < list->getFieldAsUInt32(VID_NUM_VALUES); j++)
      found = found || ((Text(*list, values + 3 * j) == L"Test.ListChoice") && (Text(*list, values + 3 * j + 1) == L"2") &&
                        (Text(*list, values + 3 * j + 2) == L"Two"));
   EXPECT_TRUE(found) << "the allowed value follows the last variable block";

   // The second query fails: the variables already listed stay in the reply.
   ExecuteSQL(L"ALTER TABLE config_values RENAME TO config_values_away");
   auto failed = Request(*admin, CMD_GET_CONFIGURATION_VARIABLES);
   // Renamed back before any check, so that the table is there again for whatever runs next.
   ExecuteSQL(L"ALTER TABLE config_values_away RENAME TO config_values");
   EXPECT_EQ(failed->getFieldAsUInt32(VID_RCC), RCC_DB_FAILURE);
   // The reply reports the failure and still counts every variable of the complete listing above.
   EXPECT_EQ(failed->getFieldAsUInt32(VID_NUM_VARIABLES), list->getFieldAsUInt32(VID_NUM_VARIABLES));
   EXPECT_NE(ListedBlock(*failed, L"Test.ListChoice"), 0u);
}

// The is_public column alone decides: a session without rights reads the public variable, and the
// configuration right does not open the others.
TEST_F(ConfigEventRequestsTest, APublicVariableIsReadByAnySessionAndNoOtherIs)
{
   ExecuteSQL(L"DELETE FROM config WHERE var_name LIKE 'Test.Public%'");
   ExecuteSQL(L"INSERT INTO config (var_name,var_value,is_visible,need_server_restart,is_public) VALUES ('Test.PublicYes','open',1,0,'Y')");
   ExecuteSQL(L"INSERT INTO config (var_name,var_value,is_visible,need_server_restart,is_public) VALUES ('Test.PublicNo','closed',1,0,'N')");
   auto plain = SessionOf(79, 0);
   auto admin = SessionOf(80, SYSTEM_ACCESS_SERVER_CONFIG);

   auto open = Request(*plain, CMD_GET_PUBLIC_CONFIGURATION_VARIABLE, Variable(L"Test.PublicYes"));
   EXPECT_EQ(open->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(Text(*open, VID_VALUE), L"open");
   // A variable that exists but is not public gets the same code as one that does not exist, so
   // the reply does not tell a caller which names are in use.
   for (RecordingClientSession *session : {plain.get(), admin.get()})
   {
      EXPECT_EQ(Result(*session, CMD_GET_PUBLIC_CONFIGURATION_VARIABLE, Variable(L"Test.PublicNo")), RCC_UNKNOWN_VARIABLE);
      EXPECT_EQ(Result(*session, CMD_GET_PUBLIC_CONFIGURATION_VARIABLE, Variable(L"Test.PublicMissing")), RCC_UNKNOWN_VARIABLE);
   }
}

// Follows one variable from creation to deletion and resets another, comparing the reply, the
// audit record and the stored value at each stage.
TEST_F(ConfigEventRequestsTest, ChangesResetsAndDeletionsAreStoredAndAudited)
{
   ExecuteSQL(L"DELETE FROM config WHERE var_name LIKE 'Test.Change%'");
   auto admin = SessionOf(81, SYSTEM_ACCESS_SERVER_CONFIG);

   // Setting an unknown variable creates it, and the record then shows an empty old value.
   EXPECT_EQ(Result(*admin, CMD_SET_CONFIGURATION_VARIABLE, Variable(L"Test.ChangeNew", L"one")), RCC_SUCCESS);
   EXPECT_EQ(admin->audit().back().text, L"Server configuration variable \"Test.ChangeNew\" changed from \"\" to \"one\"");
   EXPECT_EQ(admin->audit().back().newValue, "one");
   // A variable created by a request is visible and needs no restart, though the request said
   // nothing of either.
   EXPECT_EQ(QueryValue(L"SELECT is_visible FROM config WHERE var_name='Test.ChangeNew'"), L"1");
   EXPECT_EQ(QueryValue(L"SELECT need_server_restart FROM config WHERE var_name='Test.ChangeNew'"), L"0");
   EXPECT_EQ(Result(*admin, CMD_SET_CONFIGURATION_VARIABLE, Variable(L"Test.ChangeNew", L"two")), RCC_SUCCESS);
   EXPECT_EQ(admin->audit().back().oldValue, "one");
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='Test.ChangeNew'"), L"two");
   {
      // Writing this value to config.var_value has to fail while the object lives; the enclosing
      // block ends that before the later requests.
      RefusedValue refused(L"config", L"var_value", L"'refused'");
      size_t before = admin->audit().size();
      EXPECT_EQ(Result(*admin, CMD_SET_CONFIGURATION_VARIABLE, Variable(L"Test.ChangeNew", L"refused")), RCC_DB_FAILURE);
      EXPECT_EQ(admin->audit().size(), before) << "nothing changed, so nothing is audited";
   }
   // Read through the configuration functions and not by SQL: a refused write must not leave its
   // value behind for the server's own readers.
   EXPECT_EQ(ConfigReadStr(L"Test.ChangeNew", L"?"), std::wstring(L"two"));

   // Resetting A, then the unknown B: A stays reset with its record, B stops the request.
   ExecuteSQL(L"INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart) VALUES ('Test.ChangeA','now','was',1,0)");
   // The row came in by SQL, so the cache is loaded again before the reset and the ConfigReadStr
   // below.
   ASSERT_TRUE(LoadConfigCache());
   size_t records = admin->audit().size();
   auto reset = [](std::initializer_list<const wchar_t *> names)
   {
      return [names](OVCPMessage &m)
      {
         // The request carries a count and then the names at consecutive ids: for two names the
         // count is 2 and they sit at VID_LIST_BASE and VID_LIST_BASE + 1.
         m.setField(VID_NUM_VARIABLES, static_cast<uint32_t>(names.size()));
         uint32_t id = VID_LIST_BASE;
         for (const wchar_t *name : names)
            m.setField(id++, name);
      };
   };
   EXPECT_EQ(Result(*admin, CMD_SET_DEFAULT_CONFIGURATION_VARIABLE_VALUES, reset({L"Test.ChangeA", L"Test.ChangeB"})), RCC_UNKNOWN_VARIABLE);
   EXPECT_EQ(ConfigReadStr(L"Test.ChangeA", L"?"), std::wstring(L"was"));
   // One record more, for A; the unknown B adds none.
   ASSERT_EQ(admin->audit().size(), records + 1);
   EXPECT_EQ(admin->audit().back().text, L"Server configuration variable Test.ChangeA reset to default value");
   // With no names the reply comes without a result code, so the test looks for the field's
   // absence.
   EXPECT_FALSE(Request(*admin, CMD_SET_DEFAULT_CONFIGURATION_VARIABLE_VALUES, reset({}))->isFieldExist(VID_RCC));

   EXPECT_EQ(Result(*admin, CMD_DELETE_CONFIGURATION_VARIABLE, Variable(L"Test.ChangeNew")), RCC_SUCCESS);
   EXPECT_EQ(admin->audit().back().text, L"Server configuration variable \"Test.ChangeNew\" deleted");
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='Test.ChangeNew'"), L"<none>");
}

// Long values live in config_clob, apart from the ordinary variables, and have requests and result
// codes of their own.
TEST_F(ConfigEventRequestsTest, LongValuesAreReadAndWrittenWhole)
{
   ExecuteSQL(L"DELETE FROM config_clob WHERE var_name='Test.Long'");
   auto admin = SessionOf(82, SYSTEM_ACCESS_SERVER_CONFIG);
   std::wstring text(5000, L'x');

   EXPECT_EQ(Result(*admin, CMD_GET_CONFIG_CLOB, Variable(L"Test.Long")), RCC_UNKNOWN_CONFIG_VARIABLE);
   size_t records = admin->audit().size();
   // No VID_VALUE is sent at all here; that is an invalid request and not an order to store an
   // empty text, and it leaves no record.
   EXPECT_EQ(Result(*admin, CMD_SET_CONFIG_CLOB, Variable(L"Test.Long")), RCC_INVALID_REQUEST);
   EXPECT_EQ(admin->audit().size(), records);
   EXPECT_EQ(Result(*admin, CMD_SET_CONFIG_CLOB, Variable(L"Test.Long", text.c_str())), RCC_SUCCESS);
   // The record names the variable but does not quote its 5000 characters.
   EXPECT_EQ(admin->audit().back().text, L"Server configuration variable (long) \"Test.Long\" changed");
   auto read = Request(*admin, CMD_GET_CONFIG_CLOB, Variable(L"Test.Long"));
   EXPECT_EQ(read->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // This overload allocates a buffer for the whole text, which the test frees with MemFree after
   // the comparison.
   wchar_t *value = read->getFieldAsString(VID_VALUE);
   EXPECT_EQ(std::wstring(value), text);
   MemFree(value);
}

// The session's records go the real way here, into the queue of the
// audit_log rows and to the sessions' listener.
class AuditingSession : public RecordingClientSession
{
 public:
   using RecordingClientSession::RecordingClientSession;

 protected:
   // The qualified call goes past the recording class to ClientSession, so the secrets test looks
   // at the recorder and the collected rows instead of admin.audit().
   void writeAuditLogWithTextValuesV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue,
                                     const wchar_t *newValue, char valueType, const wchar_t *format, va_list args) override
   {
      ClientSession::writeAuditLogWithTextValuesV(subsystem, success, objectId, oldValue, newValue, valueType, format, args);
   }
};

// Taken both by KeepRow and by the test when it reads the collected values.
std::mutex s_rowsLock;
std::vector<std::wstring> s_rowValues;

// Stands in for the audit record queue. It is a plain function with no context argument, hence the
// globals, and it keeps copies of the bound values only; a null value is stored as an empty text.
void KeepRow(const wchar_t *, int count, const int *, const wchar_t *const *values)
{
   std::lock_guard<std::mutex> lock(s_rowsLock);
   for (int i = 0; i < count; i++)
      s_rowValues.push_back((values[i] != nullptr) ? values[i] : L"");
}

// Follows secrets along the ways out of the server: audit rows, records sent to listeners, the
// full listing and the public variable request. Both test values contain "s3cret", so one search
// at the end finds a leak of either, as an old or a new value.
TEST_F(ConfigEventRequestsTest, ASecretNeverLeavesTheServerAndItsMaskKeepsIt)
{
   struct Case
   {
      const wchar_t *name;
      bool hasDefault; // the creation script gives it a default value
   } cases[] = {
       {L"SNMP.Agent.CommunityString", true},
       {L"SNMP.DefaultCommunity", true},
       {L"Server.Security.DefaultPassword", false},
   };
   AuditRecorder recorder;
   // In place before the first change, so that its row is collected too, and taken out again near
   // the end of the test.
   SetAuditRecordQueue(KeepRow);
   // Built by hand because SessionOf makes plain recording sessions, whose audit does not go the
   // real way.
   AuditingSession admin(83);
   admin.setUserForTest(83, SYSTEM_ACCESS_SERVER_CONFIG);
   admin.enterState(true, true);
   auto plain = SessionOf(84, 0);
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "variable " << c.name);
      const wchar_t *secret = c.name;
      EXPECT_EQ(Result(admin, CMD_SET_CONFIGURATION_VARIABLE, Variable(secret, L"first-s3cret")), RCC_SUCCESS);
      // The second change is the one whose old value is known to be a test secret, so its record
      // must mask both sides.
      EXPECT_EQ(Result(admin, CMD_SET_CONFIGURATION_VARIABLE, Variable(secret, L"second-s3cret")), RCC_SUCCESS);
      std::wstring change = std::wstring(L"Server configuration variable \"") + secret + L"\" changed from \"******\" to \"******\"";
      EXPECT_TRUE(recorder.contains(change.c_str())) << recorder.dump();
      std::wstring mask = AuditedConfigValue(secret, L"");
      // A client that saves a listed secret without editing it sends the mask back. That has to
      // count as no change, or the mask would overwrite the secret.
      EXPECT_EQ(Result(admin, CMD_SET_CONFIGURATION_VARIABLE, Variable(secret, mask.c_str())), RCC_SUCCESS);
      EXPECT_EQ(ConfigReadStr(secret, L""), std::wstring(L"second-s3cret")) << "the mask written back keeps the value";
   }

// A macro and not a constant, because the SQL below is put together by joining adjacent string
// literals.
#define SECRET_NAMES L"('SNMP.Agent.CommunityString','SNMP.DefaultCommunity','Server.Security.DefaultPassword')"
   // Made public so that the plain user's request gets past the is_public check; the reply must
   // hold the mask even then.
   ExecuteSQL(L"UPDATE config SET is_public='Y' WHERE var_name IN " SECRET_NAMES);
   auto list = Request(admin, CMD_GET_CONFIGURATION_VARIABLES);
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "variable " << c.name);
      std::wstring mask = AuditedConfigValue(c.name, L"");
      EXPECT_EQ(Text(*Request(*plain, CMD_GET_PUBLIC_CONFIGURATION_VARIABLE, Variable(c.name)), VID_VALUE), mask);
      uint32_t block = ListedBlock(*list, c.name);
      ASSERT_NE(block, 0u);
      EXPECT_EQ(Text(*list, block + 1), mask);
      // The default is sent only where the creation script set one; for the third variable the
      // field is absent, which Text shows as "(none)".
      EXPECT_EQ(Text(*list, block + 5), c.hasDefault ? mask : L"(none)") << "the default of a secret is masked too";
   }
   ExecuteSQL(L"UPDATE config SET is_public='N' WHERE var_name IN " SECRET_NAMES);
#undef SECRET_NAMES
   {
      std::lock_guard<std::mutex> lock(s_rowsLock);
      // Without a collected row the loop below would pass having checked nothing.
      EXPECT_FALSE(s_rowValues.empty());
      for (const std::wstring &value : s_rowValues)
         EXPECT_EQ(value.find(L"s3cret"), std::wstring::npos) << "audit row value";
   }
   SetAuditRecordQueue(nullptr);
   // The records that went to the sessions' listener are searched as whole lines, not just in
   // their value fields.
   for (const std::shared_ptr<OVCPMessage> &record : recorder.records())
      EXPECT_EQ(AuditRecorder::line(*record).find(L"s3cret"), std::wstring::npos);
}

// The policy right is enough to list templates but not to change or delete them, and the server
// configuration right does not even allow the listing.
TEST_F(ConfigEventRequestsTest, EventTemplatesAreListedChangedAndDeletedWithTheirRights)
{
   // Supplies a template with code 1000, which the tests below use for the name clash and for the
   // refused deletion.
   DefineEventTemplates({1000});
   auto policyEditor = SessionOf(85, SYSTEM_ACCESS_EPP);
   auto editor = SessionOf(86, SYSTEM_ACCESS_EDIT_EVENT_DB);
   auto system = SessionOf(0, 0);

   auto list = Request(*policyEditor, CMD_GET_EVENT_TEMPLATES);
   EXPECT_EQ(list->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_GE(list->getFieldAsUInt32(VID_NUM_EVENTS), 1u);
   EXPECT_EQ(Result(*SessionOf(87, SYSTEM_ACCESS_SERVER_CONFIG), CMD_GET_EVENT_TEMPLATES), RCC_ACCESS_DENIED);

   auto create = [](uint32_t code, const wchar_t *name)
   {
      // Code 0 asks for a new template; any other code must belong to an existing one.
      return [=](OVCPMessage &m)
      {
         m.setField(VID_EVENT_CODE, code);
         m.setField(VID_NAME, name);
         m.setField(VID_SEVERITY, 2u);
         m.setField(VID_MESSAGE, L"Disk is full");
      };
   };
   EXPECT_EQ(Result(*policyEditor, CMD_MODIFY_EVENT_TEMPLATE, create(0, L"TEST_DISK_FULL")), RCC_ACCESS_DENIED);
   EXPECT_EQ(policyEditor->audit().back().text, L"Access denied on modify event template TEST_DISK_FULL [0]");
   auto created = Request(*editor, CMD_MODIFY_EVENT_TEMPLATE, create(0, L"TEST_DISK_FULL"));
   ASSERT_EQ(created->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t code = created->getFieldAsUInt32(VID_EVENT_CODE);
   // The new template gets a code of 100000 or more, well apart from the predefined 1000.
   EXPECT_GT(code, 99999u);
   EXPECT_TRUE(created->isFieldExist(VID_GUID));
   // The text quotes the code of the request, so a creation is recorded with [0] and not with the
   // code just assigned.
   EXPECT_EQ(editor->audit().back().text, L"Event template TEST_DISK_FULL [0] modified");
   // A creation has no earlier state to record, while the new value holds the template with its
   // name in quotes.
   EXPECT_TRUE(editor->audit().back().oldValue.empty());
   EXPECT_NE(editor->audit().back().newValue.find("\"TEST_DISK_FULL\""), std::string::npos);
   // The name already belongs to template 1000.
   EXPECT_EQ(Result(*editor, CMD_MODIFY_EVENT_TEMPLATE, create(0, L"TEST_EVENT_1000")), RCC_EVENT_NAME_EXISTS);
   // A code no template has does not create one under that code.
   EXPECT_EQ(Result(*editor, CMD_MODIFY_EVENT_TEMPLATE, create(code + 1000, L"TEST_OTHER")), RCC_INVALID_EVENT_CODE);

   // Template 1000 cannot be deleted even by user 0. The refusal is recorded and the template
   // stays, whereas the editor may delete the newly created one below.
   EXPECT_EQ(Result(*system, CMD_DELETE_EVENT_TEMPLATE, [](OVCPMessage &m) { m.setField(VID_EVENT_CODE, 1000u); }), RCC_ACCESS_DENIED);
   EXPECT_EQ(system->audit().back().text, L"Access denied on delete event template [1000]");
   EXPECT_NE(FindEventTemplateByCode(1000), nullptr);
   auto remove = [code](OVCPMessage &m) { m.setField(VID_EVENT_CODE, code); };
   EXPECT_EQ(Result(*policyEditor, CMD_DELETE_EVENT_TEMPLATE, remove), RCC_ACCESS_DENIED);
   EXPECT_EQ(Result(*editor, CMD_DELETE_EVENT_TEMPLATE, remove), RCC_SUCCESS);
   EXPECT_EQ(editor->audit().back().text, L"Event template [" + std::to_wstring(code) + L"] deleted");
   EXPECT_EQ(FindEventTemplateByCode(code), nullptr);
}

// Success is shown by the event code alone; only a refusal carries a result code.
TEST_F(ConfigEventRequestsTest, AGeneratedEventCodeIsNewEachTimeAndCarriesNoResultCode)
{
   auto editor = SessionOf(88, SYSTEM_ACCESS_EDIT_EVENT_DB);
   auto first = Request(*editor, CMD_GENERATE_EVENT_CODE);
   auto second = Request(*editor, CMD_GENERATE_EVENT_CODE);
   EXPECT_FALSE(first->isFieldExist(VID_RCC));
   EXPECT_NE(first->getFieldAsUInt32(VID_EVENT_CODE), second->getFieldAsUInt32(VID_EVENT_CODE));
   // The right to view the event database does not cover taking a code from it.
   EXPECT_EQ(Result(*SessionOf(89, SYSTEM_ACCESS_VIEW_EVENT_DB), CMD_GENERATE_EVENT_CODE), RCC_ACCESS_DENIED);
}

// Here the policy right is the one needed, and the right to edit event templates is refused, the
// reverse of changing a template.
TEST_F(ConfigEventRequestsTest, AlarmCategoriesAreListedCreatedAndDeletedByPolicyEditors)
{
   LoadAlarmCategories();
   auto policyEditor = SessionOf(90, SYSTEM_ACCESS_EPP);
   auto named = [](uint32_t id, const wchar_t *name)
   {
      return [=](OVCPMessage &m)
      {
         m.setField(VID_CATEGORY_ID, id);
         m.setField(VID_NAME, name);
      };
   };
   EXPECT_EQ(Result(*SessionOf(91, SYSTEM_ACCESS_EDIT_EVENT_DB), CMD_GET_ALARM_CATEGORIES), RCC_ACCESS_DENIED);
   auto empty = Request(*policyEditor, CMD_MODIFY_ALARM_CATEGORY, named(0, L""));
   EXPECT_EQ(empty->getFieldAsUInt32(VID_RCC), RCC_INVALID_ALARM_CATEGORY_NAME);
   // Presence is checked apart from the value, as a zero alone would not show that the field was
   // sent.
   EXPECT_TRUE(empty->isFieldExist(VID_CATEGORY_ID));
   EXPECT_EQ(empty->getFieldAsUInt32(VID_CATEGORY_ID), 0u);
   // An id other than 0 means an existing category, so an unknown one is refused and not created.
   EXPECT_EQ(Result(*policyEditor, CMD_MODIFY_ALARM_CATEGORY, named(0x7FFFFFF0, L"ghost")), RCC_INVALID_OBJECT_ID);

   auto created = Request(*policyEditor, CMD_MODIFY_ALARM_CATEGORY, named(0, L"Storage"));
   ASSERT_EQ(created->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t id = created->getFieldAsUInt32(VID_CATEGORY_ID);
   EXPECT_NE(id, 0u);
   // Kept for the comparison further down, where a refused deletion must leave the count as it
   // was.
   auto list = Request(*policyEditor, CMD_GET_ALARM_CATEGORIES);
   EXPECT_EQ(list->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_GE(list->getFieldAsUInt32(VID_NUM_ELEMENTS), 1u);
   auto remove = [id](OVCPMessage &m) { m.setField(VID_CATEGORY_ID, id); };

   // A rule that assigns the category keeps it.
   ASSERT_TRUE(InitEventSubsystem());
   // The rule is built from a message as a client would send it, with a fresh guid and a category
   // list of one element, the new category's id.
   OVCPMessage rule;
   rule.setField(VID_GUID, uuid::generate());
   rule.setFieldFromInt32Array(VID_ALARM_CATEGORIES, 1, &id);
   SharedObjectArray<EPRule> rules;
   rules.add(std::make_shared<EPRule>(rule, L""));
   uint32_t version = 0;
   // Fatal, because without the rule in the policy the refusal below could not be tested.
   ASSERT_EQ(GetEventProcessingPolicy()->replaceAllRules(0, rules, false, 0, uuid(), L"test", &version), RCC_SUCCESS);
   EXPECT_EQ(Result(*policyEditor, CMD_DELETE_ALARM_CATEGORY, remove), RCC_CATEGORY_IN_USE);
   EXPECT_EQ(Request(*policyEditor, CMD_GET_ALARM_CATEGORIES)->getFieldAsUInt32(VID_NUM_ELEMENTS), list->getFieldAsUInt32(VID_NUM_ELEMENTS));
   // An empty rule set takes away the only use this test made of the category, so the deletion
   // below can succeed.
   ASSERT_EQ(GetEventProcessingPolicy()->replaceAllRules(0, SharedObjectArray<EPRule>(), false, 0, uuid(), L"test", &version), RCC_SUCCESS);
   ShutdownEventSubsystem();

   EXPECT_EQ(Result(*policyEditor, CMD_DELETE_ALARM_CATEGORY, remove), RCC_SUCCESS);
   // The same request again finds no category, which shows that the first one removed it.
   EXPECT_EQ(Result(*policyEditor, CMD_DELETE_ALARM_CATEGORY, remove), RCC_INVALID_OBJECT_ID);
   EXPECT_TRUE(policyEditor->audit().empty()) << "categories are not audited here";
}
} // namespace
