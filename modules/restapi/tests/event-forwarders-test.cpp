// Event forwarders through the web API: one forwarder created, read,
// changed, renamed and deleted with its audit records and the notice client
// sessions hear, its driver told to fail, the requests refused before any
// change, changes the database refuses, which answer and audit as refused
// and leave the forwarder as it was, and secrets answered masked and kept
// by a change that leaves them out or sends the mask back.
#include "event-server-fixture.h"
#include "registry-test-support.h"

#include "../../../core/events/event-forwarder.h"

#include <ovcore-security-system-rights.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovunicode-string.h>

#include <cstring>
#include <string>

namespace
{
// Runs the forwarder requests as one user who holds the server configuration right, while m_client
// records what client sessions are sent. The tests use different forwarder names, so forwarders
// that one test leaves behind do not collide with those another creates.
class ForwarderTest : public EventServerTest
{
 protected:
   void SetUp() override { m_configurator = NewUser(SYSTEM_ACCESS_SERVER_CONFIG); }

   // How often the client heard that the forwarder set changed (the
   // forwarders also tell of changes of their own send status).
   size_t forwarderNotices()
   {
      // Counts over all messages recorded since the client was last cleared, so a caller either
      // clears the client first or compares with an earlier count. Both conditions are needed:
      // other notification codes also arrive as CMD_NOTIFY.
      size_t count = 0;
      for (const std::shared_ptr<OVCPMessage> &msg : m_client.messages())
         if ((msg->getCode() == CMD_NOTIFY) && (msg->getFieldAsUInt32(VID_NOTIFICATION_CODE) == NOTIFY_EVENT_FORWARDERS_CHANGED))
            count++;
      return count;
   }
   ApiReply create(const std::string &name, const std::string &extra = "")
   {
      // The extra text is pasted in just before the closing brace, so it must start with a comma.
      // An extra of ,"description":"b" with the name a sends
      // {"name":"a","driverName":"web-outlet","description":"b"}. Neither argument is escaped, so
      // a quote in the name would break the JSON.
      return Post(m_configurator, "/v1/event-forwarders", R"({"name":")" + name + R"(","driverName":"web-outlet")" + extra + "}");
   }

   ApiUser m_configurator;
   RecordingClient m_client;
};
} // namespace

TEST_F(ForwarderTest, AForwarderIsCreatedChangedRenamedAndDeletedWithItsAuditRecords)
{
   // A trail covers what is written after it is opened, so it has to stand before the request it
   // checks.
   AuditTrail created;
   ApiReply reply = create("outlet-one", R"(,"description":"first","configuration":{"target":"a"})");
   ASSERT_EQ(reply.status, 201) << reply.body;
   EXPECT_EQ(Text(reply.json.get(), "name"), "outlet-one");
   EXPECT_EQ(Text(reply.json.get(), "driverName"), "web-outlet");
   EXPECT_EQ(Text(reply.json.get(), "description"), "first");
   EXPECT_EQ(Text(json_object_get(reply.json.get(), "configuration"), "target"), "a");
   EXPECT_TRUE(json_is_true(json_object_get(reply.json.get(), "driverInitialized")));
   created.expectOne(m_configurator, true, L"Event forwarder \"outlet-one\" created via REST API");
   size_t notices = forwarderNotices();
   // Tells whether the count has grown since the last call and moves the baseline along. If the
   // count was 1 and a change raises it to 2, the call returns true, and a second call without a
   // new notice returns false.
   auto heardOfChange = [&]
   {
      size_t before = notices;
      notices = forwarderNotices();
      return notices > before;
   };
   EXPECT_GT(notices, 0u);

   ApiReply list = Get(m_configurator, "/v1/event-forwarders");
   ASSERT_EQ(list.status, 200);
   bool listed = false;
   // Looks through the whole list, because neither the order nor the absence of other forwarders
   // is assumed. An answer that is not an array has size 0 in jansson, which leaves the flag false
   // and fails the check below.
   for (size_t i = 0; i < json_array_size(list.json.get()); i++)
      listed = listed || (Text(json_array_get(list.json.get(), i), "name") == "outlet-one");
   EXPECT_TRUE(listed);
   ApiReply drivers = Get(m_configurator, "/v1/event-forwarder-drivers");
   ASSERT_EQ(drivers.status, 200);
   bool driverListed = false;
   // The driver answer is an array of plain strings, unlike the forwarder list, whose entries are
   // objects with a name.
   for (size_t i = 0; i < json_array_size(drivers.json.get()); i++)
      driverListed = driverListed || (json_string_value(json_array_get(drivers.json.get(), i)) == std::string("web-outlet"));
   EXPECT_TRUE(driverListed);

   // What the request leaves out stays; the driver told to fail leaves the
   // forwarder without one.
   AuditTrail updated;
   reply = Request(m_configurator, "PUT", "/v1/event-forwarders/outlet-one", R"({"description":"second"})");
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(Text(reply.json.get(), "description"), "second");
   EXPECT_EQ(Text(reply.json.get(), "driverName"), "web-outlet");
   EXPECT_EQ(Text(json_object_get(reply.json.get(), "configuration"), "target"), "a");
   // Checked before the next PUT, since that change comes after the trail was opened as well and
   // expectOne wants a single record.
   updated.expectOne(m_configurator, true, L"Event forwarder \"outlet-one\" updated via REST API");
   EXPECT_TRUE(heardOfChange());
   reply = Request(m_configurator, "PUT", "/v1/event-forwarders/outlet-one", R"({"configuration":{"refuse":true}})");
   ASSERT_EQ(reply.status, 200) << reply.body;
   // A driver that fails to start does not fail the request: the change is answered 200 and this
   // field reports the state. json_is_false is also false for a missing field, so the field must
   // be present.
   EXPECT_TRUE(json_is_false(json_object_get(reply.json.get(), "driverInitialized")));
   EXPECT_EQ(Text(reply.json.get(), "description"), "second");

   AuditTrail renamed;
   reply = Post(m_configurator, "/v1/event-forwarders/outlet-one/rename", R"({"newName":"outlet-two"})");
   EXPECT_EQ(reply.status, 200) << reply.body;
   // Rename answers without the forwarder's data, so its effect is read back below under both
   // names.
   EXPECT_TRUE(reply.body.empty());
   renamed.expectOne(m_configurator, true, L"Event forwarder \"outlet-one\" renamed to \"outlet-two\" via REST API");
   EXPECT_TRUE(heardOfChange());
   EXPECT_EQ(Get(m_configurator, "/v1/event-forwarders/outlet-one").status, 404);
   // The description set before the rename is found under the new name, which shows that the
   // forwarder itself moved and was not made anew.
   EXPECT_EQ(Text(Get(m_configurator, "/v1/event-forwarders/outlet-two").json.get(), "description"), "second");

   AuditTrail deleted;
   EXPECT_EQ(Request(m_configurator, "DELETE", "/v1/event-forwarders/outlet-two").status, 204);
   deleted.expectOne(m_configurator, true, L"Event forwarder \"outlet-two\" deleted via REST API");
   EXPECT_TRUE(heardOfChange());
   EXPECT_EQ(Get(m_configurator, "/v1/event-forwarders/outlet-two").status, 404);
}

TEST_F(ForwarderTest, SecretsAreAnsweredMaskedAndKeptByChangesThatDoNotReplaceThem)
{
   ApiReply reply = create("outlet-secret", R"(,"configuration":{"target":"a","apiKey":"web-key"})");
   ASSERT_EQ(reply.status, 201) << reply.body;
   // Reads the key from the database row and not through the API, where it would be masked. The
   // raw column must not show the key in clear; only after decoding may it appear. The key is
   // copied into a string before the decoded document is released.
   auto storedKey = []
   {
      std::wstring row = QueryValue(L"SELECT configuration FROM event_forwarders WHERE name='outlet-secret'");
      EXPECT_EQ(row.find(L"web-key"), std::wstring::npos) << WideToUTF8(row.c_str());
      json_t *stored = ForwarderConfigurationFromStore(WideToUTF8(row.c_str()).c_str());
      std::string key = Text(stored, "apiKey");
      json_decref(stored);
      return key;
   };
   // The rows run in order against one forwarder, and storedKey is what the database must hold
   // after that row. The row that replaces the key comes last because the rows before it expect
   // the first key to be still there.
   struct
   {
      const char *method;
      const char *path;
      const char *body;
      const char *storedKey;
   } cases[] = {
       {"POST", "/v1/event-forwarders", "", "web-key"},
       {"GET", "/v1/event-forwarders/outlet-secret", "", "web-key"},
       {"GET", "/v1/event-forwarders", "", "web-key"},
       {"PUT", "/v1/event-forwarders/outlet-secret", R"({"description":"no configuration"})", "web-key"},
       {"PUT", "/v1/event-forwarders/outlet-secret", R"({"configuration":{"target":"b","apiKey":"********"}})", "web-key"},
       {"PUT", "/v1/event-forwarders/outlet-secret", R"({"configuration":{"target":"b","apiKey":"other-key"}})", "other-key"},
   };
   for (const auto &c : cases)
   {
      // The POST row sends nothing: it checks the reply of the create request above, which is
      // still held in reply.
      if (strcmp(c.method, "POST") != 0)
         reply = Request(m_configurator, c.method, c.path, c.body);
      // Integer division accepts the whole success range, so 201 from the create and 200 from the
      // others both give 2.
      ASSERT_EQ(reply.status / 100, 2) << c.method << " " << c.body << ": " << reply.body;
      // The pattern ends both web-key and other-key as quoted values, but does not match the field
      // name apiKey, which has no hyphen. One search thus covers the old and the new secret.
      EXPECT_EQ(reply.body.find("-key\""), std::string::npos) << c.method << " " << c.body << ": " << reply.body;
      // The match includes the space after the colon, so it depends on how the reply is formatted
      // as well as on the mask.
      EXPECT_NE(reply.body.find(R"("apiKey": "********")"), std::string::npos) << c.method << " " << c.body << ": " << reply.body;
      EXPECT_EQ(storedKey(), c.storedKey) << c.method << " " << c.body;
   }
   EXPECT_EQ(Request(m_configurator, "DELETE", "/v1/event-forwarders/outlet-secret").status, 204);
}

TEST_F(ForwarderTest, RequestsThatCannotBeCarriedOutChangeNothing)
{
   // The first forwarder is the one the refused requests aim at; the second holds a name that a
   // rename must not take.
   ASSERT_EQ(create("outlet-kept").status, 201);
   ASSERT_EQ(create("outlet-other").status, 201);
   // The action refers to outlet-kept, and this reference is what makes the DELETE below answer
   // 409.
   uint32_t actionId = ActionUsing(L"forward to outlet-used", ACTION_FORWARD_EVENT, "outlet-kept");
   ASSERT_NE(actionId, 0u);

   // The outsider holds a system right, but a different one, so the 403 answers show that this
   // particular right is asked for.
   ApiUser outsider = NewUser(SYSTEM_ACCESS_EDIT_EVENT_DB);
   // Each row gives the user, method, path, body, expected status and expected reason. Renaming a
   // forwarder to its own name is refused with 409 like any other taken name, not accepted as a
   // change without effect.
   std::vector<ExpectedAnswer> cases = {
       {&outsider, "GET", "/v1/event-forwarders", "", 403, ""},
       {&outsider, "GET", "/v1/event-forwarder-drivers", "", 403, ""},
       {&outsider, "POST", "/v1/event-forwarders", R"({"name":"x","driverName":"web-outlet"})", 403, ""},
       {&m_configurator, "POST", "/v1/event-forwarders", "", 400, ""},
       {&m_configurator, "POST", "/v1/event-forwarders", R"({"name":"x"})", 400, "Missing or invalid required fields (name, driverName)"},
       {&m_configurator, "POST", "/v1/event-forwarders", R"({"name":5,"driverName":"web-outlet"})", 400,
        "Missing or invalid required fields (name, driverName)"},
       {&m_configurator, "POST", "/v1/event-forwarders", R"({"name":"","driverName":"web-outlet"})", 400,
        "Event forwarder name cannot be empty"},
       {&m_configurator, "POST", "/v1/event-forwarders", R"({"name":"x","driverName":""})", 400, "Driver name cannot be empty"},
       {&m_configurator, "POST", "/v1/event-forwarders", R"({"name":"outlet-kept","driverName":"web-outlet"})", 409,
        "Event forwarder with this name already exists"},
       {&m_configurator, "GET", "/v1/event-forwarders/outlet-none", "", 404, ""},
       {&m_configurator, "PUT", "/v1/event-forwarders/outlet-none", R"({"description":"x"})", 404, ""},
       {&m_configurator, "PUT", "/v1/event-forwarders/outlet-kept", "", 400, ""},
       {&m_configurator, "DELETE", "/v1/event-forwarders/outlet-none", "", 404, ""},
       {&m_configurator, "DELETE", "/v1/event-forwarders/outlet-kept", "", 409, "Event forwarder is used in server actions"},
       {&m_configurator, "POST", "/v1/event-forwarders/outlet-none/rename", R"({"newName":"x"})", 404, ""},
       {&m_configurator, "POST", "/v1/event-forwarders/outlet-kept/rename", R"({"newName":5})", 400,
        "Missing or invalid required field (newName)"},
       {&m_configurator, "POST", "/v1/event-forwarders/outlet-kept/rename", R"({"newName":""})", 400,
        "New event forwarder name cannot be empty"},
       {&m_configurator, "POST", "/v1/event-forwarders/outlet-kept/rename", R"({"newName":"outlet-kept"})", 409,
        "Event forwarder with this name already exists"},
       {&m_configurator, "POST", "/v1/event-forwarders/outlet-kept/rename", R"({"newName":"outlet-other"})", 409,
        "Event forwarder with this name already exists"},
   };
   // Opened and cleared only now, because the two creations above write audit records and send
   // notices of their own, which would spoil the checks for none.
   AuditTrail trail;
   m_client.clear();
   ExpectAnswers(cases);
   EXPECT_TRUE(trail.rows().empty());
   EXPECT_EQ(forwarderNotices(), 0u);
   // The refused DELETE and renames were aimed at this name, so it must still be known to the
   // server.
   EXPECT_TRUE(IsEventForwarderExists(L"outlet-kept"));
   EXPECT_EQ(DeleteAction(actionId), static_cast<uint32_t>(RCC_SUCCESS));
}

TEST_F(ForwarderTest, AChangeTheDatabaseRefusesIsAnsweredAndAuditedAsRefused)
{
   ASSERT_EQ(create("outlet-stored", R"(,"description":"kept")").status, 201);
   // From here on the database refuses the value in this column. It is given as an SQL literal,
   // quotes included; other descriptions, such as the one stored above, are not affected.
   RefusedValue refused(L"event_forwarders", L"description", L"'refused'");
   // Drops the notice of the successful creation, so that the count at the end covers just the two
   // failed changes.
   m_client.clear();

   AuditTrail creation;
   ApiReply reply = create("outlet-refused", R"(,"description":"refused")");
   EXPECT_EQ(reply.status, 500);
   EXPECT_EQ(Reason(reply), "Database failure");
   creation.expectOne(m_configurator, false, L"Event forwarder \"outlet-refused\" created via REST API");
   // Asked through the API, so a forwarder left in the server's memory after the failed insert
   // would show up here.
   EXPECT_EQ(Get(m_configurator, "/v1/event-forwarders/outlet-refused").status, 404) << "nothing was created";

   AuditTrail change;
   reply = Request(m_configurator, "PUT", "/v1/event-forwarders/outlet-stored", R"({"description":"refused"})");
   EXPECT_EQ(reply.status, 500);
   EXPECT_EQ(Reason(reply), "Database failure");
   change.expectOne(m_configurator, false, L"Event forwarder \"outlet-stored\" updated via REST API");
   // The old description must still be answered: a server that changed its own copy before the
   // database accepted the change would return the refused text.
   EXPECT_EQ(Text(Get(m_configurator, "/v1/event-forwarders/outlet-stored").json.get(), "description"), "kept");
   EXPECT_EQ(forwarderNotices(), 0u);
}
