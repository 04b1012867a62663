// SendNotification and SendMail from scripts through channels of the test
// driver: one message per recipient, the markdown flag, the e-mail channel
// chosen by the HTML flag and its configuration variable, the system right
// they need, and their argument errors.
#include "core-db-environment.h"
#include "log-capture.h"
#include "nc-test-support.h"
#include "object-script-run.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <ovjson.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Users and channels are made once for the whole suite and shared by its tests; only the recorded
// driver calls are cleared before each one. A test that changed a channel or a user's rights would
// therefore affect those after it.
class NotificationScriptTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      StartNotificationSubsystem();
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      ASSERT_EQ(CreateNewUser(L"script-sender", false, &s_sender), static_cast<uint32_t>(RCC_SUCCESS));
      ASSERT_EQ(CreateNewUser(L"script-silent", false, &s_silent), static_cast<uint32_t>(RCC_SUCCESS));
      // The right 0x20000 is the one named as requiredAccess in the log lines of the refused
      // scripts. The sender gets it and the silent user does not, which is the difference the
      // tests rely on.
      json_t *json = json_loads(R"({"systemRights":"0x20000"})", 0, nullptr);
      // Start as null so that releasing them below is harmless even if the call sets neither;
      // json_decref accepts null.
      json_t *before = nullptr;
      json_t *after = nullptr;
      ASSERT_EQ(ModifyUserDatabaseObjectFromJson(s_sender, json, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(json);
      json_decref(before);
      json_decref(after);
      for (const wchar_t *name : {L"script-channel", L"SMTP-Text", L"script-mail-html"})
         CreateTestChannel(name, "");
      // Names the channel for HTML mail. No variable is set here for text mail, which the tests
      // expect in SMTP-Text.
      ConfigWriteStr(L"DefaultNotificationChannel.SMTP.Html", L"script-mail-html", true);
   }
   static void TearDownTestSuite()
   {
      // Takes back what SetUpTestSuite made: the channels first, then the user database.
      for (const wchar_t *name : {L"script-channel", L"SMTP-Text", L"script-mail-html"})
         DeleteNotificationChannel(name);
      ShutdownUsers();
   }
   void SetUp() override { ClearDriverCalls(); }

   // The script's result as text; the sender or the silent user runs it,
   // or no context at all (user 0).
   static std::wstring Run(const std::wstring &source, uint32_t user = 0)
   {
      // User 0 gives the script no security context. Such scripts can still send, as the markdown
      // and "last" messages show, so a test of the right has to name a user.
      return RunObjectScript(source.c_str(), nullptr, (user != 0) ? new OVSL_UserSecurityContext(user, L"test", 0) : nullptr);
   }

   // Both ids are zero until SetUpTestSuite fills them. A zero passed to Run would mean no
   // context, and the script would then skip the check of the right.
   static uint32_t s_sender;
   static uint32_t s_silent;
};

uint32_t NotificationScriptTest::s_sender = 0;
uint32_t NotificationScriptTest::s_silent = 0;
} // namespace

TEST_F(NotificationScriptTest, MessagesReachTheNamedChannelOncePerRecipient)
{
   LogCapture log(3);
   // The list ' a; b;;c ' gives three messages, to a, b and c: blanks around a name are dropped
   // and the empty place between the two semicolons is skipped.
   EXPECT_EQ(Run(L"return SendNotification('script-channel', ' a; b;;c ', 'subject', 'body');", s_sender), L"null");
   // With the flag set the driver gets two texts, "bold" without its marks as the body and the
   // untouched "**bold**" beside it. With 0 in the next call the marks stay in the body and the
   // second text is null.
   EXPECT_EQ(Run(L"return SendNotification('script-channel', 'md', 's', '**bold**', 1, null);"), L"null");
   EXPECT_EQ(Run(L"return SendNotification('script-channel', 'plain', 's', '**bold**', 0);"), L"null");
   // A null flag counts as not set, and a location is accepted as the sixth argument.
   EXPECT_EQ(Run(L"return SendNotification('script-channel', 'where', 's', 't', null, new GeoLocation(47.5, 19.0));"), L"null");
   // Three messages from the first script and one from each of the other three make 6. The
   // comparison that follows also checks their order.
   ASSERT_TRUE(WaitFor([] { return CallsOfChannel("script-channel").size() == 6; }));
   EXPECT_EQ(CallsOfChannel("script-channel"),
             (std::vector<std::string>{"a|subject|body|(null)", "b|subject|body|(null)", "c|subject|body|(null)", "md|s|bold|**bold**",
                                       "plain|s|**bold**|(null)", "where|s|t|(null)"}));
   // The log shows the recipients as one string, trimmed at its ends but not yet split.
   EXPECT_TRUE(log.contains(L"Sending notification using channel script-channel to a; b;;c: \"body\"")) << log.dump();
   EXPECT_TRUE(WaitForLogRows(L"script-channel", 6));
}

TEST_F(NotificationScriptTest, MailGoesThroughTheTextOrHtmlChannel)
{
   LogCapture log(3);
   // The flag left out, 0 and null all lead to the text channel, and only true leads to the HTML
   // one. The HTML body arrives with its tags.
   for (const wchar_t *source : {L"SendMail('text@x', 'subject', 'body');", L"SendMail('zero@x', 's', 'b', 0);",
                                 L"SendMail('null@x', 's', 'b', null);", L"SendMail('html@x', 's', '<b>b</b>', true);"})
      EXPECT_EQ(Run(source, s_sender), L"null") << source;
   // Both channels have to be complete before either is compared, since one may finish before the
   // other.
   ASSERT_TRUE(WaitFor([] { return CallsOfChannel("SMTP-Text").size() == 3 && CallsOfChannel("script-mail-html").size() == 1; }));
   EXPECT_EQ(CallsOfChannel("SMTP-Text"), (std::vector<std::string>{"text@x|subject|body|(null)", "zero@x|s|b|(null)", "null@x|s|b|(null)"}));
   EXPECT_EQ(CallsOfChannel("script-mail-html"), (std::vector<std::string>{"html@x|s|<b>b</b>|(null)"}));
   EXPECT_TRUE(log.contains(L"Sending mail to text@x: \"body\"")) << log.dump();
   EXPECT_TRUE(WaitForLogRows(L"SMTP-Text", 3));
   EXPECT_TRUE(WaitForLogRows(L"script-mail-html", 1));
}

TEST_F(NotificationScriptTest, NothingIsSentWithoutTheRightOrARecipient)
{
   LogCapture log(7);
   const std::pair<std::wstring, const wchar_t *> cases[] = {
       {L"return SendNotification('script-channel', 'x', 's', 't');", L"OVSL access validation failed (subsystem=1 requiredAccess=0000000000020000)"},
       {L"return SendMail('x', 's', 't', true);", L"OVSL access validation failed (subsystem=1 requiredAccess=0000000000020000)"},
   };
   for (const auto &[source, line] : cases)
   {
      // A refused call returns null just as a successful one does, so the result alone cannot show
      // the refusal; the log line does.
      EXPECT_EQ(Run(source, s_silent), L"null") << source;
      EXPECT_TRUE(log.contains(line)) << log.dump();
   }
   // Run by the sender, who has the right, so that the script gets as far as the check for
   // recipients.
   EXPECT_EQ(Run(L"return SendNotification('script-channel', '   ', 's', 't');", s_sender), L"null");
   EXPECT_EQ(Run(L"return SendMail(' ', 's', 't');", s_sender), L"null");
   EXPECT_TRUE(log.contains(L"Empty recipients list - notification will not be sent")) << log.dump();
   EXPECT_TRUE(log.contains(L"Empty recipients list - mail will not be sent")) << log.dump();
   // A message still queued would reach the driver soon after this one.
   EXPECT_EQ(Run(L"return SendNotification('script-channel', 'last', 's', 't');"), L"null");
   ASSERT_TRUE(WaitFor([] { return !CallsOfChannel("script-channel").empty(); }));
   // With "last" as the sole call, none of the four earlier scripts got a message through to this
   // channel.
   EXPECT_EQ(CallsOfChannel("script-channel"), (std::vector<std::string>{"last|s|t|(null)"}));
   EXPECT_TRUE(WaitForLogRows(L"script-channel", 1));
}

TEST_F(NotificationScriptTest, ArgumentsAreCheckedBeforeTheRight)
{
   // SendNotification is called with 3 and 7 arguments and SendMail with 2 and 5, one outside what
   // they accept: 4 to 6 and 3 to 4. Error 17 comes for a null, an array or a hash where text is
   // needed, 14 for text in place of the location, and 21 for an object of another class.
   const std::pair<const wchar_t *, const wchar_t *> cases[] = {
       {L"return SendNotification('script-channel', 'x', 's');", L"error 12"},
       {L"return SendNotification('script-channel', 'x', 's', 't', 0, null, 7);", L"error 12"},
       {L"return SendNotification('script-channel', null, 's', 't');", L"error 17"},
       {L"return SendNotification('script-channel', 'x', 's', [1]);", L"error 17"},
       {L"return SendNotification('script-channel', 'x', 's', 't', 0, 'here');", L"error 14"},
       {L"return SendNotification('script-channel', 'x', 's', 't', 0, new ByteStream());", L"error 21"},
       {L"return SendMail('x', 's');", L"error 12"},
       {L"return SendMail('x', 's', 't', true, 5);", L"error 12"},
       {L"return SendMail('x', {}, 't');", L"error 17"},
   };
   // The user here lacks the right. If that were checked first, the scripts would return null as
   // in the test above and not an error.
   for (const auto &[source, expected] : cases)
      EXPECT_EQ(Run(source, s_silent), expected) << source;
}
