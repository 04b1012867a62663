// Two-factor methods and users' own bindings over HTTP: the method registry
// behind its right, bindings a user keeps without any right and another
// user's behind the user management right, and a TOTP binding made over
// HTTP that then accepts a code of oathtool.
#include "event-server-fixture.h"

#include <ovcore-security-2fa.h>
#include <ovcore-security-system-rights.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::string RunCommand(const std::string &command)
{
   // Stays empty if the pipe cannot be opened. Stderr is not captured and the exit status is not
   // looked at, so a caller recognises a failed command by its missing output.
   std::string output;
   FILE *pipe = popen(command.c_str(), "r");
   if (pipe == nullptr)
      return output;
   char buffer[512];
   while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
      output += buffer;
   pclose(pipe);
   // The result is pasted into another command or used as a code, where a newline at the end would
   // be in the way.
   while (!output.empty() && (output.back() == '\n'))
      output.pop_back();
   return output;
}

std::vector<std::wstring> AuditMessages(const AuditTrail &trail)
{
   std::vector<std::wstring> messages;
   // The subsystem is put in front, so one comparison covers it together with the text and the
   // order of the records.
   for (const AuditRow &row : trail.rows())
      messages.push_back(row.subsystem + L": " + row.message);
   return messages;
}
} // namespace

class TwoFactorApiTest : public EventServerTest
{
 protected:
   void SetUp() override
   {
      m_admin = NewUser(SYSTEM_ACCESS_2FA_METHODS);
      // Holds other administrative rights but not the one for methods, so its 403 answers show
      // that these do not stand in for it. The user management right is what later opens other
      // users' bindings to it.
      m_stranger = NewUser(SYSTEM_ACCESS_MANAGE_USERS | SYSTEM_ACCESS_EPP);
   }

   ApiUser m_admin;
   ApiUser m_stranger;
};

TEST_F(TwoFactorApiTest, MethodsAreManagedOnlyWithTheirRight)
{
   // Opened before the first request, since the list at the end expects the record of the creation
   // too.
   AuditTrail trail;
   ApiReply created =
       Post(m_admin, "/v1/2fa/methods", R"({"name":"Phone app","driver":"TOTP","description":"first","configuration":{"Digits":6}})");
   ASSERT_EQ(created.status, 201) << created.body;
   EXPECT_EQ(Text(created.json.get(), "name"), "Phone app");
   EXPECT_EQ(Text(created.json.get(), "driver"), "TOTP");
   EXPECT_EQ(json_integer_value(json_object_get(json_object_get(created.json.get(), "configuration"), "Digits")), 6);

   // The name has a blank, so it must be encoded in the path and decoded by the server to find
   // "Phone app".
   const std::string method = "/v1/2fa/methods/Phone%20app";
   // None of these requests may change the registry or leave an audit record; the checks below
   // depend on that. The name alone decides the 409, as that row asks for another driver, and
   // "totp" is unknown because driver names are compared with their case.
   ExpectAnswers({
       {&m_stranger, "GET", "/v1/2fa/drivers", "", 403, ""},
       {&m_stranger, "GET", "/v1/2fa/methods", "", 403, ""},
       {&m_stranger, "GET", method, "", 403, ""},
       {&m_stranger, "POST", "/v1/2fa/methods", R"({"name":"Other","driver":"TOTP"})", 403, ""},
       {&m_stranger, "PUT", method, "{}", 403, ""},
       {&m_stranger, "DELETE", method, "", 403, ""},
       {&m_admin, "POST", "/v1/2fa/methods", "", 400, ""},
       {&m_admin, "POST", "/v1/2fa/methods", R"({"name":"Other"})", 400, "Missing or invalid required fields (name, driver)"},
       {&m_admin, "POST", "/v1/2fa/methods", R"({"name":"Other","driver":7})", 400, "Missing or invalid required fields (name, driver)"},
       {&m_admin, "POST", "/v1/2fa/methods", R"({"name":"Phone app","driver":"Message"})", 409,
        "Two-factor authentication method with this name already exists"},
       {&m_admin, "POST", "/v1/2fa/methods", R"({"name":"Other","driver":"totp"})", 400, "Unknown two-factor authentication driver"},
       {&m_admin, "POST", "/v1/2fa/methods", R"({"name":"","driver":"TOTP"})", 500, "Database failure"},
       {&m_admin, "GET", "/v1/2fa/methods/Nothing", "", 404, ""},
       {&m_admin, "PUT", "/v1/2fa/methods/Nothing", "{}", 404, ""},
       {&m_admin, "PUT", method, "", 400, ""},
       {&m_admin, "PUT", method, R"({"driver":"none"})", 400, "Unknown two-factor authentication driver"},
   });
   EXPECT_FALSE(Is2FAMethodExists(L"Other"));

   ApiReply drivers = Get(m_admin, "/v1/2fa/drivers");
   EXPECT_EQ(drivers.body, R"(["TOTP", "Message"])");

   // An empty change keeps driver, description and configuration.
   ApiReply kept = Request(m_admin, "PUT", method, "{}");
   ASSERT_EQ(kept.status, 200) << kept.body;
   EXPECT_EQ(Text(kept.json.get(), "driver"), "TOTP");
   EXPECT_EQ(Text(kept.json.get(), "description"), "first");
   EXPECT_EQ(json_integer_value(json_object_get(json_object_get(kept.json.get(), "configuration"), "Digits")), 6);
   ApiReply changed = Request(m_admin, "PUT", method, R"({"description":"second"})");
   EXPECT_EQ(Text(changed.json.get(), "description"), "second");
   // Read again with a new request, to show that the change was stored and not just echoed.
   EXPECT_EQ(Text(Get(m_admin, method).json.get(), "description"), "second");
   ApiReply listed = Get(m_admin, "/v1/2fa/methods");
   // Counts on an empty registry at the start, which is why the other tests delete the methods
   // they make.
   ASSERT_EQ(json_array_size(listed.json.get()), 1u) << listed.body;

   EXPECT_EQ(Request(m_admin, "DELETE", method).status, 204);
   EXPECT_EQ(Get(m_admin, method).status, 404);
   EXPECT_EQ(Request(m_admin, "DELETE", method).status, 204) << "deleting a method that is gone is no failure";

   // The empty change is recorded as an update like the real one, and so is the second deletion,
   // which found nothing to delete. The refused requests are absent.
   std::vector<std::wstring> expected = {
       L"SYSCFG: Two-factor authentication method \"Phone app\" created", L"SYSCFG: Two-factor authentication method \"Phone app\" updated",
       L"SYSCFG: Two-factor authentication method \"Phone app\" updated", L"SYSCFG: Two-factor authentication method \"Phone app\" deleted",
       L"SYSCFG: Two-factor authentication method \"Phone app\" deleted",
   };
   EXPECT_EQ(AuditMessages(trail), expected);
}

TEST_F(TwoFactorApiTest, UsersKeepTheirOwnBindingsAndNeedTheRightForOthers)
{
   // Made directly and before the audit trail is opened, so the trail holds bindings alone. The
   // configuration is text with one "name = value" to a line here, not JSON as over HTTP.
   ASSERT_EQ(Modify2FAMethod(L"Mail code", L"Message", L"", "ChannelName = mail\n"), static_cast<uint32_t>(RCC_SUCCESS));
   ApiUser owner = NewUser();
   // The right to manage methods does not reach other users' bindings: each request of this user
   // below is refused with 403.
   ApiUser other = NewUser(SYSTEM_ACCESS_2FA_METHODS);
   const std::string bindings = "/v1/users/" + std::to_string(owner.id) + "/2fa-bindings";
   const std::string binding = bindings + "/Mail%20code";

   AuditTrail trail;
   // The first row creates the binding that the checks below read. An empty body is refused with
   // 400, and the user id 0 likewise, while an unknown id is 404 even for a user with the right.
   ExpectAnswers({
       {&owner, "PUT", binding, R"({"Recipient":"owner@example.org","Subject":"Code","Count":3})", 200, ""},
       {&owner, "PUT", bindings + "/Nothing", "{}", 404, "Unknown two-factor authentication method"},
       {&owner, "PUT", binding, "", 400, ""},
       {&owner, "GET", "/v1/users/0/2fa-bindings", "", 400, ""},
       {&other, "GET", bindings, "", 403, ""},
       {&other, "PUT", binding, "{}", 403, ""},
       {&other, "DELETE", binding, "", 403, ""},
       {&m_stranger, "GET", "/v1/users/4000000/2fa-bindings", "", 404, ""},
   });

   ApiReply own = Get(owner, bindings);
   ASSERT_EQ(own.status, 200) << own.body;
   ASSERT_EQ(json_array_size(own.json.get()), 1u) << own.body;
   json_t *entry = json_array_get(own.json.get(), 0);
   EXPECT_EQ(Text(entry, "methodName"), "Mail code");
   EXPECT_EQ(Text(json_object_get(entry, "configuration"), "Recipient"), "owner@example.org");
   // The number 3 was dropped without an error: the request that carried it was answered with 200.
   EXPECT_EQ(json_object_get(json_object_get(entry, "configuration"), "Count"), nullptr) << "only text members are settings";
   EXPECT_EQ(Get(m_stranger, bindings).body, own.body) << "the user management right reads another user's bindings";

   EXPECT_EQ(Request(owner, "DELETE", binding).status, 204);
   // Unlike a method, a binding that is already gone answers 404, and this second attempt leaves
   // no record in the trail.
   EXPECT_EQ(Request(owner, "DELETE", binding).status, 404);
   EXPECT_EQ(json_array_size(Get(owner, bindings).json.get()), 0u);

   std::wstring id = std::to_wstring(owner.id);
   // Creating the binding is recorded as an update. The refused requests and the failed deletion
   // add nothing, so two records remain.
   std::vector<std::wstring> expected = {
       L"SECURITY: Two-factor authentication binding \"Mail code\" updated for user " + id,
       L"SECURITY: Two-factor authentication binding \"Mail code\" deleted for user " + id,
   };
   EXPECT_EQ(AuditMessages(trail), expected);
   // The registry outlives the test, and the methods test expects to find its own method alone.
   Delete2FAMethod(L"Mail code");
}

TEST_F(TwoFactorApiTest, ATotpBindingMadeOverHttpAcceptsTheAuthenticatorsCode)
{
   ASSERT_EQ(Post(m_admin, "/v1/2fa/methods", R"({"name":"Authenticator","driver":"TOTP"})").status, 201);
   ApiUser owner = NewUser();
   const std::string bindings = "/v1/users/" + std::to_string(owner.id) + "/2fa-bindings";
   ASSERT_EQ(Request(owner, "PUT", bindings + "/Authenticator", "{}").status, 200);

   auto enrolment = Prepare2FAChallenge(L"Authenticator", owner.id);
   // Both checks must stop the test, as the pointers are used right after them.
   ASSERT_NE(enrolment, nullptr);
   ASSERT_NE(enrolment->getQRText(), nullptr);
   std::wstring wideUri = enrolment->getQRText();
   // Copies character by character, which is right for a URI because it is plain ASCII.
   std::string uri(wideUri.begin(), wideUri.end());
   // The URI is handed over as an argument in single quotes, so the shell leaves its ? and &
   // alone. pyotp reads the secret from it as an authenticator app would.
   std::string secret = RunCommand("/usr/bin/python3 -c 'import sys,pyotp; print(pyotp.parse_uri(sys.argv[1]).secret)' '" + uri + "'");
   ASSERT_FALSE(secret.empty());
   // Looked at before the next command is put together, where the secret stands without quotes.
   // The cast is needed because isalnum is undefined for negative values.
   for (char c : secret)
      ASSERT_TRUE(isalnum(static_cast<unsigned char>(c))) << "the secret goes to a shell";
   // With -b the secret is read as base32. The code depends on the current time step, so it is
   // made right before it is validated.
   std::string code = RunCommand("oathtool --totp -b " + secret);
   EXPECT_TRUE(Validate2FAResponse(enrolment.get(), String(code.c_str()), owner.id, nullptr)) << code;

   // The binding as shown never holds the secret.
   ApiReply shown = Get(owner, bindings);
   ASSERT_EQ(shown.status, 200);
   // Looks for the value as well as for the name of the setting, so a secret shown under another
   // name would also be found.
   EXPECT_EQ(shown.body.find(secret), std::string::npos) << shown.body;
   EXPECT_EQ(shown.body.find("Secret"), std::string::npos) << shown.body;
   Delete2FAMethod(L"Authenticator");
}
