// The small registries through the web API: mapping tables with their
// request checks and refusal audits, notification channels on the real
// mail driver delivering to a local mail peer (the configuration's password
// kept out of the audit records) beside one a chat bot provides, object
// categories and geo areas served alike and kept while a node uses them,
// and the search of hardware addresses over a small switch world limited
// by what the user may read.
#include "event-server-fixture.h"
#include "l2-world.h"
#include "ncd-peers.h"
#include "registry-test-support.h"

#include <ovcore-config-tools-geo-areas.h>
#include <ovcore-config-tools-mapping.h>
#include <ovcore-config-tools.h>
#include <ovcore-events-nc.h>
#include <ovcore-events.h>
#include <ovcore-objects-categories.h>
#include <ovcore-objects.h>
#include <ovcore-security-system-rights.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Puts the registries on a running event server once for the suite, then lets each test send web
// API requests and compare three traces of them: the reply, the audit rows written meanwhile and,
// for notification channels, the notices a connected client received. The registries are shared by
// the tests of the suite, so each test works with entry names of its own or deletes what it made.
class RegistryTest : public EventServerTest
{
 protected:
   // The base class comes first because the loaders work on the server it brings up. The library
   // folder must be set before the drivers are loaded, and the drivers before the channels, since
   // a channel refers to its driver by name.
   static void SetUpTestSuite()
   {
      EventServerTest::SetUpTestSuite();
      LoadMappingTables();
      LoadGeoAreas();
      LoadObjectCategories();
      // The copy is bounded by MAX_PATH and always terminated; it points the driver search at the
      // folder given by the build instead of an installed one.
      wcslcpy(g_orvanedLibDir, String(NCD_LIBRARY_FOLDER).cstr(), MAX_PATH);
      LoadNotificationChannelDrivers();
      LoadNotificationChannels();
   }
   // The channels' workers read the configuration: they end while the
   // database is still there.
   static void TearDownTestSuite()
   {
      ShutdownNotificationChannels();
      EventServerTest::TearDownTestSuite();
   }

   // Searches a reply whose body is an array. With a member name the entries are objects and that
   // member is compared; with nullptr the entries are themselves strings, as in the driver list. A
   // body that is empty, not JSON or not an array has size 0 for jansson, so the answer is false
   // rather than a crash.
   static bool Listed(const ApiReply &reply, const char *member, const std::string &value)
   {
      for (size_t i = 0; i < json_array_size(reply.json.get()); i++)
      {
         json_t *entry = json_array_get(reply.json.get(), i);
         json_t *text = (member != nullptr) ? json_object_get(entry, member) : entry;
         // The type check has to come first: json_string_value gives null for anything but a
         // string, and comparing a std::string with null is undefined.
         if (json_is_string(text) && (value == json_string_value(text)))
            return true;
      }
      return false;
   }
   // Waits for work done on other threads. The condition is tried before the first pause, so a
   // result already there costs no time; 400 tries with 50 ms between them give up after about 20
   // s plus the time the condition itself takes.
   static bool Eventually(const std::function<bool()> &condition)
   {
      for (int i = 0; i < 400; i++)
      {
         if (condition())
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return false;
   }
   static uint32_t Id(const ApiReply &reply) { return static_cast<uint32_t>(Number(reply.json.get(), "id")); }

   // How often the client heard that the channel set changed.
   size_t channelNotices()
   {
      size_t count = 0;
      // This is a running total, so a caller has to compare it with an earlier one. The message
      // code is tested before the notification code because the field is meant to be read only
      // from a CMD_NOTIFY message.
      for (const std::shared_ptr<OVCPMessage> &msg : m_client.messages())
         if ((msg->getCode() == CMD_NOTIFY) && (msg->getFieldAsUInt32(VID_NOTIFICATION_CODE) == NOTIFY_CHANNELS_CHANGED))
            count++;
      return count;
   }

   // Googletest builds a new fixture object for each test, so this client and what it recorded
   // belong to one test only.
   RecordingClient m_client;
};

// Looks for one row with exactly this text and outcome and ignores the others, which suits a trail
// that spans several refusals. Where a single request must leave a single row, the tests use
// expectOne instead.
bool AuditHolds(const AuditTrail &trail, const std::wstring &message, bool success)
{
   for (const AuditRow &row : trail.rows())
      if ((row.message == message) && (row.success == success))
         return true;
   return false;
}

// A driver a chat bot would give its channel; it never delivers.
class SilentDriver : public NCDriver
{
 public:
   // A fixed result that leaves the message untouched; the test using this driver reads and tries
   // to change the channel but sends nothing through it.
   int send(const NCMessage &) override { return -1; }
   bool checkHealth() override { return true; }
};
} // namespace

TEST_F(RegistryTest, AMappingTableIsCreatedReadChangedAndDeleted)
{
   // Both users are logged in and hold one right each. The second right has nothing to do with
   // changing mapping tables, so a 403 for that user comes from the missing right and not from a
   // missing login.
   ApiUser editor = NewUser(SYSTEM_ACCESS_MANAGE_MAPPING_TBLS);
   ApiUser other = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);

   // A trail is opened right before the requests it judges, so that rows of earlier steps do not
   // count.
   AuditTrail creation;
   // The second element has a null value, which is accepted like a missing one and not dropped:
   // the read below expects both elements. A number in its place is refused, as the next test
   // shows.
   ApiReply created = Post(editor, "/v1/mapping-tables",
                           R"({"name":"codes","description":"status codes","flags":1,"elements":[{"key":"1","value":"up"},{"key":"2","value":null}]})");
   ASSERT_EQ(created.status, 201) << created.body;
   EXPECT_EQ(Text(created.json.get(), "name"), "codes");
   uint32_t id = Id(created);
   // The test stops here on 0, since the id goes into every path and audit text that follows, and
   // 0 is refused as an id further down.
   ASSERT_NE(id, 0u);
   creation.expectOne(editor, true, L"Mapping table codes [" + std::to_wstring(id) + L"] created");
   std::string path = "/v1/mapping-tables/" + std::to_string(id);

   // The list is read by the editor because it needs the right, while the single table below is
   // read by the other user.
   EXPECT_TRUE(Listed(Get(editor, "/v1/mapping-tables"), "name", "codes"));
   ApiReply read = Get(other, path);
   ASSERT_EQ(read.status, 200) << "a single table needs no right";
   EXPECT_EQ(json_array_size(json_object_get(read.json.get(), "elements")), 2u);

   // Without "name" the update keeps it.
   ApiReply changed = Request(editor, "PUT", path, R"({"description":"changed"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(Text(changed.json.get(), "name"), "codes");
   EXPECT_EQ(Text(changed.json.get(), "description"), "changed");

   // The name is taken regardless of case: "CODES" collides with the existing "codes". Id 0 is
   // answered 400, as a malformed id, and not 404 as an unknown one.
   ExpectAnswers({
      {&editor, "POST", "/v1/mapping-tables", R"({"name":"CODES"})", 409, "Mapping table with same name or GUID already exists"},
      {&other, "GET", "/v1/mapping-tables", "", 403, ""},
      {&editor, "GET", "/v1/mapping-tables/0", "", 400, ""},
      {&editor, "PUT", "/v1/mapping-tables/0", R"({"name":"x"})", 400, ""},
   });

   // One trail covers all three refusals, so each row is looked up by its text. The create has no
   // id to name, while update and delete name the table they were aimed at.
   AuditTrail refusals;
   ExpectAnswers({
      {&other, "POST", "/v1/mapping-tables", R"({"name":"x"})", 403, ""},
      {&other, "PUT", path, R"({"name":"x"})", 403, ""},
      {&other, "DELETE", path, "", 403, ""},
   });
   EXPECT_TRUE(AuditHolds(refusals, L"Access denied on creating mapping table", false));
   EXPECT_TRUE(AuditHolds(refusals, L"Access denied on updating mapping table [" + std::to_wstring(id) + L"]", false));
   EXPECT_TRUE(AuditHolds(refusals, L"Access denied on deleting mapping table [" + std::to_wstring(id) + L"]", false));
   // The description from the editor's update is still there, so neither the refused update nor
   // the refused delete touched the table.
   EXPECT_EQ(Text(Get(editor, path).json.get(), "description"), "changed");

   // After the delete an update is answered 404 as well: PUT changes an existing table and does
   // not create one under a given id.
   EXPECT_EQ(Request(editor, "DELETE", path).status, 204);
   ExpectAnswers({
      {&editor, "GET", path, "", 404, ""},
      {&editor, "DELETE", path, "", 404, ""},
      {&editor, "PUT", path, R"({"description":"gone"})", 404, ""},
   });
}

// Each body has one fault, so the expected reason shows which check refused it. The rows go from
// the body as a whole to single fields and then to the members of one element.
TEST_F(RegistryTest, AMappingTableRequestIsCheckedWholeBeforeAnyChange)
{
   ApiUser editor = NewUser(SYSTEM_ACCESS_MANAGE_MAPPING_TBLS);
   // One character more than the 63 allowed; the description below is likewise one over its limit,
   // with 4001 against 4000.
   std::string tooLong(64, 'n');
   ExpectAnswers({
      {&editor, "POST", "/v1/mapping-tables", R"([1])", 400, "Request body must be a JSON object"},
      {&editor, "POST", "/v1/mapping-tables", R"({"description":"x"})", 400, "Field \"name\" is required"},
      {&editor, "POST", "/v1/mapping-tables", R"({"name":""})", 400, "Field \"name\" cannot be empty"},
      {&editor, "POST", "/v1/mapping-tables", R"({"name":7})", 400, "Field \"name\" must be a string"},
      {&editor, "POST", "/v1/mapping-tables", R"({"name":")" + tooLong + R"("})", 400,
       "Field \"name\" is too long (maximum length is 63 characters)"},
      {&editor, "POST", "/v1/mapping-tables", R"({"name":"t","description":")" + std::string(4001, 'd') + R"("})", 400,
       "Field \"description\" is too long (maximum length is 4000 characters)"},
      {&editor, "POST", "/v1/mapping-tables", R"({"name":"t","flags":"1"})", 400, "Field \"flags\" must be an integer"},
      {&editor, "POST", "/v1/mapping-tables", R"({"name":"t","elements":{}})", 400, "Field \"elements\" must be an array"},
      {&editor, "POST", "/v1/mapping-tables", R"({"name":"t","elements":[{"key":"a"},1]})", 400, "Mapping table element must be a JSON object"},
      {&editor, "POST", "/v1/mapping-tables", R"({"name":"t","elements":[{"value":"v"}]})", 400,
       "Field \"key\" is required for mapping table element"},
      {&editor, "POST", "/v1/mapping-tables", R"({"name":"t","elements":[{"key":""}]})", 400, "Field \"key\" cannot be empty"},
      {&editor, "POST", "/v1/mapping-tables", R"({"name":"t","elements":[{"key":"k","value":5}]})", 400, "Field \"value\" must be a string"},
      {&editor, "POST", "/v1/mapping-tables", R"({"name":"t","elements":[{"key":"k","description":[]}]})", 400,
       "Field \"description\" must be a string"},
   });
   // Many of the refused bodies carried the valid name "t", and one had a good first element
   // before the bad second. None may have left a table behind, not even one with only the good
   // part.
   EXPECT_FALSE(Listed(Get(editor, "/v1/mapping-tables"), "name", "t"));

   // Characters are counted, not bytes.
   std::string wide;
   // Each round adds one character of two bytes in UTF-8. The name ends at 63 characters, just
   // within the limit, but at 126 bytes, which a check on bytes would refuse.
   for (int i = 0; i < 63; i++)
      wide += "\xC3\xA4";
   ApiReply accepted = Post(editor, "/v1/mapping-tables", R"({"name":")" + wide + R"("})");
   EXPECT_EQ(accepted.status, 201) << accepted.body;
}

TEST_F(RegistryTest, AMailChannelIsCreatedUsedRenamedAndDeleted)
{
   // The peer has to run before the channel is created, because the port it listens on becomes
   // part of the channel's configuration.
   PeerProcess smtp("smtp-peer.py");
   ASSERT_TRUE(smtp.started());
   ApiUser admin = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   ApiUser other = NewUser(SYSTEM_ACCESS_MANAGE_MAPPING_TBLS);

   ApiReply drivers = Get(admin, "/v1/notification-drivers");
   ASSERT_EQ(drivers.status, 200);
   // The driver list is an array of plain strings, hence no member name.
   EXPECT_TRUE(Listed(drivers, nullptr, "SMTP"));

   // The doubled backslash puts the two characters \n into the request, which the JSON parser
   // turns into a line break. A raw line break inside a JSON string would make the body invalid.
   std::string configuration = "Server = localhost\\nPort = " + std::to_string(smtp.port("plain")) +
                               "\\nTLSMode = NONE\\nLogin = ops\\nPassword = secret\\nFromAddr = noc@example.org\\n";
   // The starting total is taken before the first change, so notices that arrived earlier are not
   // credited to the create.
   size_t notices = channelNotices();
   // Tells whether a notice came since the last call and stores the new total, so each change
   // needs a notice of its own. It looks once and does not wait: the notice has to be recorded by
   // the time the reply is back.
   auto heardOfChange = [&]
   {
      size_t before = notices;
      notices = channelNotices();
      return notices > before;
   };
   AuditTrail creation;
   ApiReply created = Post(admin, "/v1/notification-channels",
                           R"({"name":"mail","driverName":"SMTP","description":"operators","configuration":")" + configuration + R"("})");
   ASSERT_EQ(created.status, 201) << created.body;
   EXPECT_EQ(Text(created.json.get(), "driverName"), "SMTP");
   // Shows that the driver took the configuration, beyond the channel having been stored.
   EXPECT_TRUE(json_is_true(json_object_get(created.json.get(), "driverInitialized")));
   EXPECT_NE(Text(created.json.get(), "configuration").find("Password = secret"), std::string::npos);
   creation.expectOne(admin, true, L"Notification channel \"mail\" created via REST API");
   // The administrator's reply does carry the password, so its absence is checked in the audit
   // rows. Message, old value and new value are joined so that one search covers all three.
   for (const AuditRow &row : creation.rows())
      EXPECT_EQ((row.message + row.oldValue + row.newValue).find(L"secret"), std::wstring::npos);
   EXPECT_TRUE(heardOfChange());

   EXPECT_TRUE(Listed(Get(admin, "/v1/notification-channels"), "name", "mail"));

   // Two recipients in one text give one mail each, trimmed; sending is no change.
   AuditTrail sending;
   ApiReply sent = Post(admin, "/v1/notification-channels/mail/send",
                        R"({"recipient":"ops@example.org; duty@example.org ","subject":"Node down","body":"r1 is down"})");
   ASSERT_EQ(sent.status, 204) << sent.body;
   // The 204 says only that the message was accepted; delivery happens later on the channel's own
   // worker, so the test waits for the peer to have seen two mails before reading them.
   ASSERT_TRUE(Eventually([&] { return smtp.recordCount() >= 2; }));
   std::vector<json_t *> records = smtp.records();
   // A set is used because the order in which the two mails arrive does not matter.
   std::set<std::string> recipients;
   // Only the first address of each mail is taken. A single mail addressed to both would therefore
   // give one entry and fail the comparison below.
   for (json_t *record : records)
      recipients.insert(json_string_value(json_array_get(json_object_get(record, "to"), 0)));
   // The addresses were copied into the set, so the records can be released before the comparison.
   FreeRecords(&records);
   EXPECT_EQ(recipients, (std::set<std::string>{"ops@example.org", "duty@example.org"}));
   EXPECT_NE(smtp.mail(1).find("r1 is down"), std::string::npos);
   EXPECT_TRUE(sending.rows().empty());

   // Only what the request holds changes; the configuration stays.
   AuditTrail update;
   ApiReply changed = Request(admin, "PUT", "/v1/notification-channels/mail", R"({"description":"duty"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(Text(changed.json.get(), "description"), "duty");
   EXPECT_EQ(Text(changed.json.get(), "driverName"), "SMTP");
   EXPECT_NE(Text(changed.json.get(), "configuration").find("Password = secret"), std::string::npos);
   update.expectOne(admin, true, L"Notification channel \"mail\" updated via REST API");
   EXPECT_TRUE(heardOfChange());

   // A server action that refers to the channel by name blocks its deletion.
   uint32_t actionId = ActionUsing(L"mail the operators", ACTION_NOTIFICATION, "mail");
   ASSERT_NE(actionId, 0u);
   ExpectAnswers({{&admin, "DELETE", "/v1/notification-channels/mail", "", 409, "Notification channel is used in server actions"}});
   // The action is removed again so that it cannot block the delete at the end of the test.
   EXPECT_EQ(DeleteAction(actionId), static_cast<uint32_t>(RCC_SUCCESS));

   // Unlike the mapping tables, channels leave no audit row for a refused request, whether the
   // body, the name or the right was at fault; the trail over the whole table must stay empty.
   AuditTrail refusals;
   // The parser stops after the word "not", which is why the error names column 3. Renaming a
   // channel to its own name is a conflict too, as the name is in use. A send needs recipient and
   // body; the subject is not among the required fields.
   ExpectAnswers({
      {&admin, "POST", "/v1/notification-channels", "not json", 400, "Invalid JSON at line 1, column 3"},
      {&admin, "POST", "/v1/notification-channels", R"({"name":"mail","driverName":"SMTP"})", 409, "Notification channel with this name already exists"},
      {&admin, "POST", "/v1/notification-channels", R"({"name":"x"})", 400, "Missing or invalid required fields (name, driverName)"},
      {&admin, "POST", "/v1/notification-channels", R"({"name":"x","driverName":3})", 400, "Missing or invalid required fields (name, driverName)"},
      {&admin, "POST", "/v1/notification-channels", R"({"name":"","driverName":"SMTP"})", 400, "Channel name cannot be empty"},
      {&admin, "POST", "/v1/notification-channels", R"({"name":"x","driverName":""})", 400, "Driver name cannot be empty"},
      {&admin, "POST", "/v1/notification-channels", R"({"name":"x","driverName":"SMPT"})", 400, "Unknown notification driver \"SMPT\""},
      {&admin, "PUT", "/v1/notification-channels/mail", R"({"driverName":"SMPT"})", 400, "Unknown notification driver \"SMPT\""},
      {&admin, "POST", "/v1/notification-channels/mail/send", R"({"recipient":"a@example.org"})", 400,
       "Missing or invalid required fields (recipient, body)"},
      {&admin, "POST", "/v1/notification-channels/mail/rename", R"({"newName":"mail"})", 409, "Notification channel with this name already exists"},
      {&admin, "POST", "/v1/notification-channels/mail/rename", R"({"newName":""})", 400, "New channel name cannot be empty"},
      {&admin, "POST", "/v1/notification-channels/mail/rename", R"({"name":"x"})", 400, "Missing or invalid required field (newName)"},
      {&admin, "PUT", "/v1/notification-channels/none", R"({})", 404, ""},
      {&admin, "POST", "/v1/notification-channels/none/send", R"({"recipient":"a","body":"b"})", 404, ""},
      {&admin, "POST", "/v1/notification-channels/none/clear-queue", "", 404, ""},
      {&admin, "DELETE", "/v1/notification-channels/none", "", 404, ""},
      {&other, "GET", "/v1/notification-channels", "", 403, ""},
      {&other, "GET", "/v1/notification-channels/mail", "", 403, ""},
      {&other, "GET", "/v1/notification-drivers", "", 403, ""},
      {&other, "PUT", "/v1/notification-channels/mail", R"({"description":"x"})", 403, ""},
      {&other, "DELETE", "/v1/notification-channels/mail", "", 403, ""},
      {&other, "POST", "/v1/notification-channels/mail/rename", R"({"newName":"x"})", 403, ""},
      {&other, "POST", "/v1/notification-channels/mail/send", R"({"recipient":"a","body":"b"})", 403, ""},
   });
   EXPECT_TRUE(refusals.rows().empty());
   // The table held two updates of this channel, one with an unknown driver and one by a user
   // without the right, and neither changed it.
   EXPECT_EQ(Text(Get(admin, "/v1/notification-channels/mail").json.get(), "description"), "duty");

   AuditTrail renaming;
   EXPECT_EQ(Post(admin, "/v1/notification-channels/mail/rename", R"({"newName":"mail-two"})").status, 200);
   renaming.expectOne(admin, true, L"Notification channel \"mail\" renamed to \"mail-two\" via REST API");
   EXPECT_TRUE(heardOfChange());
   // The rename moves the channel instead of copying it: the old name is unknown from now on, and
   // the new one has the description set before.
   EXPECT_EQ(Get(admin, "/v1/notification-channels/mail").status, 404);
   EXPECT_EQ(Text(Get(admin, "/v1/notification-channels/mail-two").json.get(), "description"), "duty");

   AuditTrail clearing;
   // Clearing the queue is audited as a change, unlike sending a message.
   EXPECT_EQ(Post(admin, "/v1/notification-channels/mail-two/clear-queue", "").status, 204);
   clearing.expectOne(admin, true, L"Notification channel \"mail-two\" queue cleared via REST API");

   AuditTrail deletion;
   EXPECT_EQ(Request(admin, "DELETE", "/v1/notification-channels/mail-two").status, 204);
   deletion.expectOne(admin, true, L"Notification channel \"mail-two\" deleted via REST API");
   EXPECT_TRUE(heardOfChange());
   EXPECT_EQ(Get(admin, "/v1/notification-channels/mail-two").status, 404);
}

TEST_F(RegistryTest, AChannelAChatBotProvidesIsShownButNotChanged)
{
   // The driver is passed on as a raw pointer and not deleted in this test; the channel stays
   // registered until it is unregistered by name at the end.
   ASSERT_TRUE(RegisterChatBotNotificationChannel(L"bot-channel", L"from a bot", new SilentDriver()));
   ApiUser admin = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   ApiReply read = Get(admin, "/v1/notification-channels/bot-channel");
   ASSERT_EQ(read.status, 200) << read.body;
   EXPECT_TRUE(json_is_true(json_object_get(read.json.get(), "providedByChatBot")));
   // The user has the right that manages channels, so these refusals come from the kind of
   // channel. They are conflicts (409) and not denied access (403), and each operation has its own
   // text.
   ExpectAnswers({
      {&admin, "PUT", "/v1/notification-channels/bot-channel", R"({"description":"x"})", 409,
       "Notification channel is provided by chat bot and cannot be modified"},
      {&admin, "POST", "/v1/notification-channels/bot-channel/rename", R"({"newName":"x"})", 409,
       "Notification channel is provided by chat bot and cannot be renamed"},
      {&admin, "DELETE", "/v1/notification-channels/bot-channel", "", 409,
       "Notification channel is provided by chat bot and cannot be deleted"},
   });
   EXPECT_EQ(Text(Get(admin, "/v1/notification-channels/bot-channel").json.get(), "description"), "from a bot");
   // Takes the channel away again, so that tests running later in the suite do not find it.
   UnregisterChatBotNotificationChannel(L"bot-channel");
}

// Object categories and geo areas are served alike: one table of both.
TEST_F(RegistryTest, CategoriesAndGeoAreasAreCreatedReadChangedAndDeleted)
{
   // Holds all that differs between the two registries: path, right, a valid body, the text for an
   // empty name and the name used in audit rows. The loop below runs the same steps for each row.
   struct Kind
   {
      const char *path;
      uint64_t right;
      const char *body;
      const char *emptyName;
      const wchar_t *auditName;
   } kinds[] = {
      {"/v1/object-categories", SYSTEM_ACCESS_OBJECT_CATEGORIES, R"({"name":"routers","icon":"e2b7d6c4-6d0e-4f7a-9a39-4d8f6e1b2c3a"})",
       "Category name cannot be empty", L"Object category"},
      {"/v1/geo-areas", SYSTEM_ACCESS_GEO_AREAS,
       R"({"name":"routers","comments":"north","border":[{"latitude":1,"longitude":2.5},{"latitude":"x","longitude":3},{"latitude":3,"longitude":4}]})",
       "Geo area name cannot be empty", L"Geo area"},
   };
   for (const Kind &k : kinds)
   {
      // Adds the path to each failure message, since both rounds run through the same lines.
      SCOPED_TRACE(k.path);
      // Each round makes new users, and the editor holds only the right of this registry, so a
      // right left from the other round cannot hide a missing check.
      ApiUser editor = NewUser(k.right);
      ApiUser reader = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
      AuditTrail creation;
      ApiReply created = Post(editor, k.path, k.body);
      ASSERT_EQ(created.status, 201) << created.body;
      uint32_t id = Id(created);
      ASSERT_NE(id, 0u);
      std::wstring auditName = std::wstring(k.auditName) + L" [" + std::to_wstring(id) + L"]";
      creation.expectOne(editor, true, auditName + L" created via REST API");
      std::string path = std::string(k.path) + "/" + std::to_string(id);
      // Only the reply for a geo area has a border. Three points were sent and the second has the
      // text "x" as latitude, so two remain; the bad point does not fail the request.
      if (json_object_get(created.json.get(), "border") != nullptr)
      {
         EXPECT_EQ(json_array_size(json_object_get(created.json.get(), "border")), 2u) << "a point that is no number is skipped";
      }

      // The reader lacks the registry's right and can still list and read. The right guards
      // changes only.
      EXPECT_TRUE(Listed(Get(reader, k.path), "name", "routers"));
      EXPECT_EQ(Text(Get(reader, path).json.get(), "name"), "routers");

      AuditTrail update;
      ApiReply changed = Request(editor, "PUT", path, R"({"name":"switches"})");
      ASSERT_EQ(changed.status, 200) << changed.body;
      EXPECT_EQ(Text(changed.json.get(), "name"), "switches");
      update.expectOne(editor, true, auditName + L" updated via REST API");

      AuditTrail refusals;
      // An update without a name is refused with the text for an empty name, so here, unlike for
      // mapping tables, a PUT has to repeat the name. A create tells the two apart: an empty name
      // gets that text, and a missing or non-text one gets "Missing or invalid name field".
      ExpectAnswers({
         {&editor, "PUT", path, R"({"comments":"x"})", 400, k.emptyName},
         {&editor, "PUT", path, "not json", 400, "Invalid JSON at line 1, column 3"},
         {&editor, "POST", k.path, R"({"name":""})", 400, k.emptyName},
         {&editor, "POST", k.path, R"({"icon":"x"})", 400, "Missing or invalid name field"},
         {&editor, "POST", k.path, R"({"name":5})", 400, "Missing or invalid name field"},
         {&editor, "PUT", std::string(k.path) + "/0", R"({"name":"x"})", 400, ""},
         {&editor, "PUT", std::string(k.path) + "/999999", R"({"name":"x"})", 404, ""},
         {&editor, "DELETE", std::string(k.path) + "/999999", "", 404, ""},
         {&reader, "GET", std::string(k.path) + "/0", "", 400, ""},
         {&reader, "POST", k.path, k.body, 403, ""},
         {&reader, "PUT", path, R"({"name":"x"})", 403, ""},
         {&reader, "DELETE", path, "", 403, ""},
      });
      // Refusals leave no audit row here either, including those for the missing right.
      EXPECT_TRUE(refusals.rows().empty());
      EXPECT_EQ(Text(Get(reader, path).json.get(), "name"), "switches");

      AuditTrail deletion;
      EXPECT_EQ(Request(editor, "DELETE", path).status, 204);
      deletion.expectOne(editor, true, auditName + L" deleted via REST API");
      EXPECT_EQ(Get(reader, path).status, 404);
   }
}

// A node that uses the entry keeps it until the delete is forced, which
// takes it from the node.
TEST_F(RegistryTest, ACategoryOrGeoAreaInUseGoesOnlyWhenForced)
{
   // Each row brings two functions besides its texts: one ties a node to the entry, the other asks
   // the node whether it still refers to it. This hides that a node has one category but a list of
   // geo areas.
   struct Kind
   {
      const char *path;
      const wchar_t *nodeName;
      uint64_t right;
      const char *inUse;
      std::function<void(Node &, uint32_t)> use;
      std::function<bool(const Node &, uint32_t)> uses;
   } kinds[] = {
      {"/v1/object-categories", L"category user", SYSTEM_ACCESS_OBJECT_CATEGORIES, "Object category is in use by one or more objects",
       [](Node &node, uint32_t id) { node.setCategoryId(id); }, [](const Node &node, uint32_t id) { return node.getCategoryId() == id; }},
      {"/v1/geo-areas", L"geo area user", SYSTEM_ACCESS_GEO_AREAS, "Geo area is in use by one or more objects",
       [](Node &node, uint32_t id)
       {
          // The geo areas are set through a modification message, as a list with a count of one
          // holding this id.
          OVCPMessage change;
          change.setFieldFromInt32Array(VID_GEO_AREAS, 1, &id);
          EXPECT_EQ(node.modifyFromMessage(change, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
       },
       [](const Node &node, uint32_t id) { return node.isGeoAreaReferenced(id); }},
   };
   for (const Kind &k : kinds)
   {
      SCOPED_TRACE(k.path);
      ApiUser editor = NewUser(k.right);
      ApiReply created = Post(editor, k.path, R"({"name":"depot"})");
      ASSERT_EQ(created.status, 201) << created.body;
      uint32_t id = Id(created);
      std::string path = std::string(k.path) + "/" + std::to_string(id);
      // The node goes into the server's object set, where the check for use can find it; a node
      // kept only in the test would not block the delete.
      auto node = Insert(std::make_shared<Node>(k.nodeName, InetAddress::LOOPBACK, 0));
      k.use(*node, id);
      // Makes sure the reference took hold, as otherwise the refusals below would have no cause to
      // test.
      ASSERT_TRUE(k.uses(*node, id));

      // Leaving the parameter out and giving "no" mean the same: the delete is refused.
      ExpectAnswers({
         {&editor, "DELETE", path, "", 409, k.inUse},
         {&editor, "DELETE", path + "?force=no", "", 409, k.inUse},
      });
      EXPECT_EQ(Get(editor, path).status, 200);
      EXPECT_EQ(Request(editor, "DELETE", path + "?force=yes").status, 204);
      EXPECT_EQ(Get(editor, path).status, 404);
      // The node must have let go of the id, or it would refer to an entry that no longer exists.
      EXPECT_FALSE(k.uses(*node, id));
   }
}

TEST_F(RegistryTest, MacAddressesAreFoundWholeOrInPartWhereTheUserMayRead)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   Insert(std::make_shared<Zone>(0, L"default"));
   // Two switches, of which the user will be able to read only the first; whatever is known
   // through the other must not show up in a result.
   auto sw = L2Builders::node(L"mac-sw", NC_IS_BRIDGE);
   auto hidden = L2Builders::node(L"mac-hidden", NC_IS_BRIDGE);
   // The builder's three bytes follow the prefix 02:00:00, so this port is 02:00:00:AB:CD:01 and
   // the next one 02:00:00:11:AB:CD. The part AB:CD sits at different places in the two, which
   // shows that a match may start at a later byte.
   auto first = L2Builders::port(sw, 1, L2Builders::Mac(0xAB, 0xCD, 1));
   auto second = L2Builders::port(sw, 2, L2Builders::Mac(0x11, 0xAB, 0xCD));
   // This address contains AB:CD as well, but its port is on the unreadable switch and must not be
   // counted.
   L2Builders::port(hidden, 1, L2Builders::Mac(0xAB, 0xCD, 2));
   // Two hosts the user may read, one seen on a port of each switch.
   auto seenOnHidden = L2Builders::node(L"mac-host-1", 0);
   auto seenOnReadable = L2Builders::node(L"mac-host-2", 0);
   auto hiddenHostPort = L2Builders::port(seenOnHidden, 1, L2Builders::Mac(0x77, 0x77, 1));
   auto readableHostPort = L2Builders::port(seenOnReadable, 1, L2Builders::Mac(0x77, 0x77, 2));
   // Each switch reports one learned host address: the hidden one has the first host on port 1,
   // the readable one the second host on port 2.
   hidden->setSwitchForwardingDatabase(FdbSnapshot(hidden->getId(), {{L2Builders::Mac(0x77, 0x77, 1), 1, FDB_DYNAMIC}}));
   sw->setSwitchForwardingDatabase(FdbSnapshot(sw->getId(), {{L2Builders::Mac(0x77, 0x77, 2), 2, FDB_DYNAMIC}}));

   ApiUser searcher = NewUser(SYSTEM_ACCESS_NETWORK_SEARCH);
   // Read access goes to everything except the hidden switch and its port. Both hosts are
   // readable, so if one of them is not found, the reason is the switch it was seen on.
   for (const std::shared_ptr<NetObj> &object : std::vector<std::shared_ptr<NetObj>>{sw, first, second, seenOnHidden, seenOnReadable,
                                                                                      hiddenHostPort, readableHostPort})
      object->setUserAccess(searcher.id, OBJECT_ACCESS_READ);

   // AB:CD matches three ports and finds two, as one is hidden. The form without colons works too,
   // and a limit of 1 cuts its two matches to one. Limits of 0 and -3 give nothing, so neither
   // means unlimited. "zz" is no hexadecimal text and gives an empty list with status 200. For
   // 77:77 only the host behind the readable switch remains.
   struct
   {
      const char *query;
      size_t found;
   } cases[] = {
      {"macAddress=AB:CD", 2}, {"macAddress=02:00:00:AB:CD:01", 1}, {"macAddress=abcd&searchLimit=1", 1},
      {"macAddress=AB:CD&searchLimit=0", 0}, {"macAddress=AB:CD&searchLimit=-3", 0}, {"macAddress=zz", 0},
      {"macAddress=77:77", 1},
   };
   for (const auto &c : cases)
   {
      ApiReply reply = Get(searcher, std::string("/v1/find/mac-address?") + c.query);
      ASSERT_EQ(reply.status, 200) << c.query;
      EXPECT_EQ(json_array_size(reply.json.get()), c.found) << c.query << " " << reply.body;
   }

   // The entry tells where the address was seen: the address is the host's, while node, interface
   // and index belong to the switch and its port 2.
   ApiReply seen = Get(searcher, "/v1/find/mac-address?macAddress=77:77");
   json_t *place = json_array_get(seen.json.get(), 0);
   EXPECT_EQ(Text(place, "localMacAddress"), "02:00:00:77:77:02");
   EXPECT_EQ(Number(place, "nodeId"), static_cast<int64_t>(sw->getId()));
   EXPECT_EQ(Number(place, "interfaceId"), static_cast<int64_t>(second->getId()));
   EXPECT_EQ(Number(place, "interfaceIndex"), 2);
   EXPECT_EQ(Text(place, "type"), "DIRECT");
   EXPECT_EQ(json_object_get(place, "node"), nullptr) << "objects only when asked for";

   // This address is the switch port's own, so the local node is the switch itself. With
   // includeObjects the entry also holds the interface as an object, whose id is compared.
   ApiReply withObjects = Get(searcher, "/v1/find/mac-address?macAddress=02:00:00:AB:CD:01&includeObjects=yes");
   ASSERT_EQ(json_array_size(withObjects.json.get()), 1u);
   json_t *entry = json_array_get(withObjects.json.get(), 0);
   EXPECT_EQ(Text(entry, "localMacAddress"), "02:00:00:AB:CD:01");
   EXPECT_EQ(Number(entry, "localNodeId"), static_cast<int64_t>(sw->getId()));
   EXPECT_EQ(Number(json_object_get(entry, "localInterface"), "id"), static_cast<int64_t>(first->getId()));

   // Without the search right the request is refused outright, which differs from the empty list a
   // permitted search gives when nothing matches.
   ApiReply refused = Get(NewUser(SYSTEM_ACCESS_SERVER_CONFIG), "/v1/find/mac-address?macAddress=AB:CD");
   EXPECT_EQ(refused.status, 403);
   EXPECT_EQ(Reason(refused), "Access denied");
}
