// Chat bots managed through the web API with the bots of the test
// notification driver: the life of a bot from creation to deletion, the
// right it needs, and the codes the registry refuses with.
#include "restapi-server-fixture.h"

#include "chat-bot-test-support.h"

#include <ovcore-security-system-rights.h>

namespace
{
// Drives the chat bot endpoints of the web API over HTTP, with the test driver behind them. The
// suite starts the server fixture and then the test drivers, and each test begins and ends with an
// empty bot registry, so a test may reuse a name such as alpha and compare exact list sizes. One
// test takes a single bot through its whole life. The other sets up two bots and sends a table of
// requests that must be refused without changing either of them.
class ChatBotApiTest : public RestApiServerTest
{
 protected:
   // GoogleTest calls the suite setup found in the derived class, which hides the inherited one,
   // so the server fixture has to be started by hand here, and before the drivers.
   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      StartChatBotTestDrivers();
   }
   // Bots are deleted on both sides of a test: before it, so that leftovers can't upset the list
   // sizes, and after it, so that a test stopped by a failed ASSERT leaves none behind.
   void SetUp() override { DeleteAllChatBots(); }
   void TearDown() override { DeleteAllChatBots(); }

   // Jansson passes a null through these calls, so a reply without a document, without the member
   // or with a member that isn't a string gives an empty text. The result is a copy and outlives a
   // temporary reply.
   static std::string Member(const ApiReply &reply, const char *member)
   {
      const char *text = json_string_value(json_object_get(reply.json.get(), member));
      return (text != nullptr) ? text : "";
   }
};

TEST_F(ChatBotApiTest, BotIsCreatedReadChangedRenamedAndDeleted)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   ApiReply created = Post(admin, "/v1/chat-bots", R"({"name":"alpha","driverName":"TEST","configuration":"Key=alpha","description":"first"})");
   ASSERT_EQ(created.status, 201) << created.body;
   EXPECT_EQ(Member(created, "configuration"), "Key=alpha");
   ASSERT_TRUE(WaitForChatCalls("alpha", 1));

   ApiReply list = Get(admin, "/v1/chat-bots");
   ASSERT_EQ(list.status, 200);
   ASSERT_EQ(json_array_size(list.json.get()), 1u);
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(list.json.get(), 0), "name")), "alpha");

   // The body names just the description. The bot must still answer under alpha afterwards, and
   // the separate read shows that the change was kept and not merely echoed.
   ApiReply changed = Request(admin, "PUT", "/v1/chat-bots/alpha", R"({"description":"changed"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(Member(changed, "description"), "changed");
   EXPECT_EQ(Member(Get(admin, "/v1/chat-bots/alpha"), "description"), "changed");

   // A rename moves the bot: the new name is in the reply, and the old one must answer 404 at
   // once.
   ApiReply renamed = Post(admin, "/v1/chat-bots/alpha/rename", R"({"newName":"beta"})");
   ASSERT_EQ(renamed.status, 200) << renamed.body;
   EXPECT_EQ(Member(renamed, "name"), "beta");
   EXPECT_EQ(Get(admin, "/v1/chat-bots/alpha").status, 404);

   EXPECT_EQ(Request(admin, "DELETE", "/v1/chat-bots/beta").status, 204);
   EXPECT_EQ(Get(admin, "/v1/chat-bots/beta").status, 404);
   EXPECT_EQ(json_array_size(Get(admin, "/v1/chat-bots").json.get()), 0u);

   ApiReply drivers = Get(admin, "/v1/chat-bot-drivers");
   ASSERT_EQ(drivers.status, 200);
   bool hasTestDriver = false;
   // The std::string on the right makes this a comparison of text, not of pointers. Other drivers
   // may be listed too, in whatever order.
   for (size_t i = 0; i < json_array_size(drivers.json.get()); i++)
      hasTestDriver |= (json_string_value(json_array_get(drivers.json.get(), i)) == std::string("TEST"));
   EXPECT_TRUE(hasTestDriver);
}

TEST_F(ChatBotApiTest, RefusalsAnswerTheirStatus)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   ASSERT_EQ(Post(admin, "/v1/chat-bots", R"({"name":"alpha","driverName":"TEST","configuration":"Key=alpha"})").status, 201);
   ASSERT_EQ(Post(admin, "/v1/chat-bots", R"({"name":"beta","driverName":"TEST","configuration":"Key=beta"})").status, 201);
   // This user holds a right, just not the one for server configuration, so the 403 replies show
   // that this particular right is needed.
   ApiUser other = NewUser(SYSTEM_ACCESS_VIEW_EVENT_LOG);

   // The cases run in order against the same two bots, and later ones depend on earlier refusals:
   // had the delete without the right removed alpha, the duplicate name case would no longer meet
   // a taken name.
   struct
   {
      const char *label;
      // A reference, so both users must be declared before the table and outlive it.
      const ApiUser &user;
      const char *method;
      const char *path;
      const char *body;
      int status;
      const char *reason;
   } cases[] = {
      {"list without the right", other, "GET", "/v1/chat-bots", "", 403, ""},
      {"read without the right", other, "GET", "/v1/chat-bots/alpha", "", 403, ""},
      {"create without the right", other, "POST", "/v1/chat-bots", R"({"name":"x","driverName":"TEST"})", 403, ""},
      {"change without the right", other, "PUT", "/v1/chat-bots/alpha", R"({"description":"x"})", 403, ""},
      {"rename without the right", other, "POST", "/v1/chat-bots/alpha/rename", R"({"newName":"x"})", 403, ""},
      {"delete without the right", other, "DELETE", "/v1/chat-bots/alpha", "", 403, ""},
      {"drivers without the right", other, "GET", "/v1/chat-bot-drivers", "", 403, ""},
      {"duplicate name", admin, "POST", "/v1/chat-bots", R"({"name":"alpha","driverName":"TEST","configuration":"Key=x"})", 409,
       "Chat bot with given name already exists"},
      {"rename onto a taken name", admin, "POST", "/v1/chat-bots/alpha/rename", R"({"newName":"beta"})", 409,
       "Chat bot with given name already exists"},
      {"rename without newName", admin, "POST", "/v1/chat-bots/alpha/rename", R"({"other":1})", 400,
       "Missing or invalid required field (newName)"},
      {"no driver name", admin, "POST", "/v1/chat-bots", R"({"name":"gamma"})", 400, "Missing or invalid required fields"},
      {"create without a document", admin, "POST", "/v1/chat-bots", "", 400, ""},
      {"update an unknown bot", admin, "PUT", "/v1/chat-bots/none", R"({"description":"x"})", 404, "Chat bot not found"},
      {"delete an unknown bot", admin, "DELETE", "/v1/chat-bots/none", "", 404, "Chat bot not found"},
   };
   for (const auto &c : cases)
   {
      ApiReply reply = Request(c.user, c.method, c.path, c.body);
      EXPECT_EQ(reply.status, c.status) << c.label << ": " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.label;
   }
   // Still alpha and beta: no refused create added a bot and no refused delete removed one.
   EXPECT_EQ(json_array_size(Get(admin, "/v1/chat-bots").json.get()), 2u);
}
} // namespace
