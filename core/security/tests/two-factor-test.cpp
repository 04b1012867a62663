// Two-factor methods on a database made by the creation script, with the
// codes' clock moved by the test: TOTP enrolment read back by pyotp, codes of
// oathtool across the accepted window and replayed, message codes caught at
// the channel hook, trusted devices through their lifetime and the
// housekeeper's clean-up, failures counted toward lockout, the method list
// with and without configuration, and renames.
#include "core-db-environment.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-2fa.h>
#include <ovcore-security-trusted-devices.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <gtest/gtest.h>
#include <jansson.h>
#include <openssl/sha.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// SetUpTestSuite() hands TestClock to the two-factor code, so a test moves time by assigning here
// and never has to sleep until a code or a device expires.
std::atomic<time_t> s_now{0};
time_t TestClock()
{
   return s_now;
}

// Holds its own copies of the hook's arguments, so an entry stays valid after the sender has
// released its buffers.
struct SentMessage
{
   std::wstring channel;
   std::wstring recipients;
   std::wstring subject;
   std::wstring body;
};
// Held for every access to s_sent: in the hook, in SetUp() and where a test copies the list.
std::mutex s_sentLock;
std::vector<SentMessage> s_sent;
void RecordMessage(const wchar_t *channel, wchar_t *recipients, const wchar_t *subject, const wchar_t *body)
{
   std::lock_guard<std::mutex> guard(s_sentLock);
   s_sent.push_back({channel, recipients, subject, body});
}

// Gives the command's standard output without its trailing newlines, so it can be compared
// directly. A command that does not start or prints nothing gives an empty string, which then
// fails the caller's comparison.
std::string RunCommand(const std::string &command)
{
   std::string output;
   FILE *pipe = popen(command.c_str(), "r");
   if (pipe == nullptr)
      return output;
   char buffer[512];
   while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
      output += buffer;
   pclose(pipe);
   while (!output.empty() && (output.back() == '\n'))
      output.pop_back();
   return output;
}

// The converter returns a heap buffer that belongs to the caller, so it is copied into the string
// and freed here; Wide() does the same in the other direction.
std::string Utf8(const std::wstring &text)
{
   char *utf8 = UTF8StringFromWideString(text.c_str());
   std::string result = utf8;
   MemFree(utf8);
   return result;
}

std::wstring Wide(const std::string &text)
{
   wchar_t *wide = WideStringFromUTF8String(text.c_str());
   std::wstring result = wide;
   MemFree(wide);
   return result;
}

// The Base32 secret of a provisioning URI, read by pyotp.
std::string UriSecret(const std::wstring &uri)
{
   return RunCommand("/usr/bin/python3 -c 'import sys,pyotp; print(pyotp.parse_uri(sys.argv[1]).secret)' '" + Utf8(uri) + "'");
}

// The code comes from oathtool, not from the code under test, so the two implementations check
// each other. -b reads the secret as Base32 and -N replaces the current time with the given one;
// the defaults are six digits and steps of 30 seconds.
std::wstring Oathtool(const std::string &secret, time_t when)
{
   return Wide(RunCommand("oathtool --totp -b -N @" + std::to_string(when) + " " + secret));
}

std::string BindingEntry(uint32_t userId, const wchar_t *method, const char *key)
{
   std::shared_ptr<const std::string> binding = GetUser2FABinding(userId, method);
   if (binding == nullptr)
      return "<none>";
   json_t *json = json_loads(binding->c_str(), 0, nullptr);
   json_t *value = json_object_get(json, key);
   // The value is borrowed from the JSON document, so its text has to be copied before
   // json_decref() frees both.
   std::string text = json_is_string(value) ? json_string_value(value) : json_is_true(value) ? "true" : json_is_false(value) ? "false" : "";
   json_decref(json);
   return text;
}

// Reads the number from the JSON form of the user's copy. The user must exist, as the first copy
// is used unchecked; a missing key reads as 0.
json_int_t UserJsonNumber(uint32_t userId, const char *key)
{
   auto copies = FindUserDBObjects({userId});
   json_t *json = copies.front()->toJson();
   json_int_t value = json_integer_value(json_object_get(json, key));
   json_decref(json);
   return value;
}

class TwoFactorTest : public testing::Test
{
 protected:
   // This moment lies 20 seconds into a 30-second step (1700000000 = 56666666 * 30 + 20). Adding
   // 30 therefore lands at the same place in the next step, and no test sits on a step boundary.
   static constexpr time_t START = 1700000000;
   // The user of the current test. SetUp() makes a new one each time, and the counter keeps the
   // names apart ("jdoe1", "jdoe2"), because the users of earlier tests are not removed.
   static inline uint32_t s_user = 0;
   static inline int s_userCount = 0;

   static void SetUpTestSuite()
   {
      Set2FAClock(TestClock);
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
   }
   static void TearDownTestSuite()
   {
      // The clock is process-wide, so it is taken out again for the suites that run after this
      // one.
      Set2FAClock(nullptr);
      ShutdownUsers();
   }

   void SetUp() override
   {
      s_now = START;
      // Methods also live in memory, so clearing the table alone would leave those of the previous
      // test in force. They are deleted through the API first, and the tables are then emptied of
      // what remains.
      json_t *methods = Get2FAMethodsAsJson();
      for (size_t i = 0; i < json_array_size(methods); i++)
         Delete2FAMethod(Wide(json_string_value(json_object_get(json_array_get(methods, i), "name"))).c_str());
      json_decref(methods);
      ClearTables({L"trusted_devices", L"two_factor_auth_methods"});
      // Trusted devices and lockout both start switched off at 0, so a test that needs either one
      // sets its own value, and refused codes elsewhere do not lock the user.
      ASSERT_TRUE(ConfigWriteInt(L"Server.Security.2FA.TrustedDeviceTTL", 0, true));
      ASSERT_TRUE(ConfigWriteInt(L"Server.Security.IntruderLockoutThreshold", 0, true));
      ASSERT_TRUE(ConfigWriteStr(L"Server.Name", L"Core 1", true));
      std::wstring name = L"jdoe" + std::to_wstring(++s_userCount);
      ASSERT_EQ(CreateNewUser(name.c_str(), false, &s_user), static_cast<uint32_t>(RCC_SUCCESS));
      ASSERT_EQ(Modify2FAMethod(L"Authenticator", L"TOTP", L"phone app", nullptr), static_cast<uint32_t>(RCC_SUCCESS));
      {
         std::lock_guard<std::mutex> guard(s_sentLock);
         s_sent.clear();
      }
      Set2FAMessageSender(RecordMessage);
   }

   // Answers as the current test's user. With a vector given, a successful answer can also return
   // a trusted device token in it.
   static bool Answer(const TwoFactorAuthenticationToken *token, const std::wstring &response,
                      std::vector<uint8_t> *deviceToken = nullptr)
   {
      return Validate2FAResponse(token, response.c_str(), s_user, deviceToken);
   }

   // Binds the user to the TOTP method and proves the secret at START; the
   // Base32 secret comes back.
   static std::string Enrol()
   {
      // A binding without settings has no proven secret yet, so the challenge that follows carries
      // a provisioning URI. Accepting the code for START uses up that step: a test that answers
      // again must first move the clock by at least 30 seconds.
      EXPECT_EQ(ModifyUser2FAMethodBinding(s_user, L"Authenticator", {}), static_cast<uint32_t>(RCC_SUCCESS));
      auto token = Prepare2FAChallenge(L"Authenticator", s_user);
      EXPECT_NE(token, nullptr);
      // The EXPECT macros do not leave the function, and ASSERT cannot be used in one that returns
      // a value, so a missing URI needs its own exit. Callers see it as an empty secret.
      if ((token == nullptr) || (token->getQRText() == nullptr))
         return "";
      std::string secret = UriSecret(token->getQRText());
      EXPECT_TRUE(Answer(token.get(), Oathtool(secret, START)));
      return secret;
   }
};

TEST_F(TwoFactorTest, EnrolmentOffersAProvisioningUriAndKeepsTheSecretEncrypted)
{
   ASSERT_EQ(ModifyUser2FAMethodBinding(s_user, L"Authenticator", {}), static_cast<uint32_t>(RCC_SUCCESS));
   auto first = Prepare2FAChallenge(L"Authenticator", s_user);
   ASSERT_NE(first, nullptr);
   ASSERT_NE(first->getQRText(), nullptr);
   EXPECT_EQ(first->getChallenge(), nullptr);
   std::wstring uri = first->getQRText();
   wchar_t login[64];
   ResolveUserId(s_user, login, true);
   std::string parsed = RunCommand("/usr/bin/python3 -c 'import sys,pyotp; t=pyotp.parse_uri(sys.argv[1]); print(t.issuer, t.name, t.digits, "
                            "len(t.secret), sep=\"|\")' '" +
                            Utf8(uri) + "'");
   // The secret has 103 Base32 characters because 64 bytes are 512 bits, and 512 / 5 = 102.4 is
   // rounded up when no padding is written.
   EXPECT_EQ(parsed, "Orvane (Core 1)|" + Utf8(login) + "|6|103");
   // pyotp decodes the label, so the percent encoding of the space and the parentheses can only be
   // checked on the raw URI.
   EXPECT_EQ(uri.rfind(L"otpauth://totp/Orvane%20%28Core%201%29:", 0), 0u) << Utf8(uri);

   // Until a code is accepted every challenge draws a new secret.
   auto second = Prepare2FAChallenge(L"Authenticator", s_user);
   ASSERT_NE(second->getQRText(), nullptr);
   std::string secret = UriSecret(second->getQRText());
   EXPECT_NE(secret, UriSecret(uri));
   // A code of the first secret fails against the second challenge, and that refusal does not
   // spoil the challenge: the right code passes on the same token afterwards.
   EXPECT_FALSE(Answer(second.get(), Oathtool(UriSecret(uri), START)));
   EXPECT_TRUE(Answer(second.get(), Oathtool(secret, START)));

   EXPECT_EQ(BindingEntry(s_user, L"Authenticator", "Initialized"), "true");
   EXPECT_EQ(BindingEntry(s_user, L"Authenticator", "Secret").rfind("ovenc1:", 0), 0u);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // The checks above read the binding in memory. The row appears only when users are saved, so
   // the save has to come before the query.
   SaveUsers(hdb, -1);
   DBConnectionPoolReleaseConnection(hdb);
   std::wstring stored = QueryValue((L"SELECT configuration FROM two_factor_auth_bindings WHERE user_id=" + std::to_wstring(s_user)).c_str());
   EXPECT_NE(stored.find(L"ovenc1:"), std::wstring::npos) << Utf8(stored);
   auto known = Prepare2FAChallenge(L"Authenticator", s_user);
   ASSERT_NE(known, nullptr);
   // Once a code has been accepted the secret is no longer shown, so a later challenge has no QR
   // text.
   EXPECT_EQ(known->getQRText(), nullptr);
   // The step of START was spent by the enrolment, so the next code must come from the following
   // step.
   s_now = START + 30;
   EXPECT_TRUE(Answer(known.get(), Oathtool(secret, s_now)));

   // Without "Server.Name" the issuer is the server's address.
   ASSERT_TRUE(ConfigWriteStr(L"Server.Name", L"", true));
   // Setting "Initialized" back to false makes the next challenge offer a URI again, which is
   // needed to see the changed issuer.
   ASSERT_EQ(ModifyUser2FAMethodBinding(s_user, L"Authenticator", {{L"Initialized", L"false"}}), static_cast<uint32_t>(RCC_SUCCESS));
   auto renewed = Prepare2FAChallenge(L"Authenticator", s_user);
   ASSERT_NE(renewed->getQRText(), nullptr);
   std::string issuer = RunCommand("/usr/bin/python3 -c 'import sys,pyotp; print(pyotp.parse_uri(sys.argv[1]).issuer)' '" +
                            Utf8(renewed->getQRText()) + "'");
   // The address differs between hosts, so only the fixed part is compared, together with the
   // absence of the old name.
   EXPECT_EQ(issuer.rfind("Orvane (", 0), 0u);
   EXPECT_NE(issuer, "Orvane (Core 1)");
}

// In order on one binding: the window is T-2 to T, a step is accepted once,
// and no step older than the last accepted one passes.
TEST_F(TwoFactorTest, CodesOfThePastTwoStepsPassOnceAndFutureOnesNever)
{
   std::string secret = Enrol();
   ASSERT_FALSE(secret.empty());
   // Ten steps after the enrolment, so that T-60 and T-30 are both newer than the step it used up
   // and can still be accepted.
   s_now = START + 300;
   const time_t T = s_now;
   // The rows depend on each other and must stay in this order. T-60 passes and becomes the last
   // accepted step, so its repeat fails; T-30 passes and shuts out T-60; T passes, after which
   // both T and T-30 fail. The first row shows that a code one step ahead is refused even before
   // anything in the window was used.
   struct
   {
      time_t when;
      bool accepted;
   } cases[] = {
       {T + 30, false}, {T - 60, true}, {T - 60, false}, {T - 30, true}, {T - 60, false}, {T, true}, {T, false}, {T - 30, false},
   };
   for (const auto &c : cases)
   {
      // Each row gets a new challenge, so a refused replay shows that the last step is remembered
      // with the binding and not with the token.
      auto token = Prepare2FAChallenge(L"Authenticator", s_user);
      ASSERT_NE(token, nullptr);
      EXPECT_EQ(Answer(token.get(), Oathtool(secret, c.when)), c.accepted) << "offset " << (c.when - T);
   }
   auto token = Prepare2FAChallenge(L"Authenticator", s_user);
   // None of these has the form of a six-digit code: nothing at all, a letter inside, a leading
   // space, and ten digits.
   for (const wchar_t *garbage : {L"", L"12a456", L" 123456", L"1234567890"})
      EXPECT_FALSE(Answer(token.get(), garbage)) << Utf8(garbage);
}

TEST_F(TwoFactorTest, RefusedResponsesCountTowardLockout)
{
   std::string secret = Enrol();
   // Set only after the enrolment, so that the three answers below are what reaches the threshold.
   ASSERT_TRUE(ConfigWriteInt(L"Server.Security.IntruderLockoutThreshold", 3, true));
   auto token = Prepare2FAChallenge(L"Authenticator", s_user);
   // A fixed wrong code could by chance be the right one for a step of the window. The three steps
   // that count at START are therefore computed, and the other constant is taken if one of them
   // matches.
   std::wstring wrong = L"000000";
   for (time_t when : {START - 60, START - 30, START})
      if (Oathtool(secret, when) == wrong)
         wrong = L"999999";
   json_int_t before = UserJsonNumber(s_user, "authFailures");
   for (int i = 0; i < 3; i++)
      EXPECT_FALSE(Answer(token.get(), wrong));
   EXPECT_GE(UserJsonNumber(s_user, "authFailures"), before + 3);
   // The copy shows the account at the time it is taken, so it is fetched after the refusals.
   auto copies = FindUserDBObjects({s_user});
   EXPECT_TRUE(copies.front()->hasFlag(UF_INTRUDER_LOCKOUT));
   EXPECT_TRUE(copies.front()->isDisabled());
}

TEST_F(TwoFactorTest, MessageCodesGoToEveryRecipientOfTheChannel)
{
   ASSERT_EQ(Modify2FAMethod(L"SMS", L"Message", L"", "ChannelName = sms-gateway\n"), static_cast<uint32_t>(RCC_SUCCESS));
   // The two recipients form one string, which reaches the hook unsplit, so one message is
   // expected and not two.
   ASSERT_EQ(ModifyUser2FAMethodBinding(s_user, L"SMS", {{L"Recipient", L"+15550001;+15550002"}}), static_cast<uint32_t>(RCC_SUCCESS));
   auto token = Prepare2FAChallenge(L"SMS", s_user);
   ASSERT_NE(token, nullptr);
   EXPECT_EQ(token->getQRText(), nullptr);
   std::vector<SentMessage> sent;
   {
      // The list is copied under the lock, so that the checks can run without holding it.
      std::lock_guard<std::mutex> guard(s_sentLock);
      sent = s_sent;
   }
   ASSERT_EQ(sent.size(), 1u);
   EXPECT_EQ(sent[0].channel, L"sms-gateway");
   EXPECT_EQ(sent[0].recipients, L"+15550001;+15550002");
   EXPECT_EQ(sent[0].subject, L"Orvane two-factor authentication code");
   // Eight characters are the six digits between two backquotes, which is why the code is taken
   // from position 1.
   ASSERT_EQ(sent[0].body.size(), 8u);
   std::wstring code = sent[0].body.substr(1, 6);
   EXPECT_EQ(sent[0].body, L"`" + code + L"`");
   // Picks a code that differs from the real one whatever was drawn.
   std::wstring wrong = (code == L"000001") ? L"000002" : L"000001";
   EXPECT_FALSE(Answer(token.get(), wrong));
   EXPECT_TRUE(Answer(token.get(), code));
   // Converting to a number drops leading zeros: "004217" is sent as "4217". The token also takes
   // this second answer after it has already accepted the first.
   EXPECT_TRUE(Answer(token.get(), std::to_wstring(std::stoul(code)))) << "leading zeros do not matter";
   auto other = Prepare2FAChallenge(L"Authenticator", s_user);
   EXPECT_EQ(other, nullptr) << "no binding to that method";

   // A method without a channel name can be created and bound; it shows only when a challenge is
   // asked for, which then gives null.
   ASSERT_EQ(Modify2FAMethod(L"Broken", L"Message", L"", "Other = 1\n"), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(ModifyUser2FAMethodBinding(s_user, L"Broken", {}), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(Prepare2FAChallenge(L"Broken", s_user), nullptr);
   // Driver names are case-sensitive: "TOTP" works in SetUp(), "totp" does not. The refused method
   // is not registered, so binding to it fails with a different code.
   EXPECT_EQ(Modify2FAMethod(L"Odd", L"totp", L"", nullptr), static_cast<uint32_t>(RCC_NO_SUCH_2FA_DRIVER));
   EXPECT_EQ(ModifyUser2FAMethodBinding(s_user, L"Odd", {}), static_cast<uint32_t>(RCC_NO_SUCH_2FA_METHOD));
   EXPECT_EQ(ModifyUser2FAMethodBinding(GROUP_EVERYONE, L"SMS", {}), static_cast<uint32_t>(RCC_INVALID_USER_ID));
}

TEST_F(TwoFactorTest, TrustedDevicesLastTheirLifetimeAndTheCleanupRemovesThem)
{
   std::string secret = Enrol();
   std::vector<uint8_t> device;
   // Enrol() spent the step of START, so each further login in this test moves the clock on by one
   // step.
   s_now = START + 30;
   auto token = Prepare2FAChallenge(L"Authenticator", s_user);
   ASSERT_TRUE(Answer(token.get(), Oathtool(secret, s_now), &device));
   EXPECT_TRUE(device.empty()) << "the feature is off with a TTL of 0";

   ASSERT_TRUE(ConfigWriteInt(L"Server.Security.2FA.TrustedDeviceTTL", 86400, true));
   s_now = START + 60;
   token = Prepare2FAChallenge(L"Authenticator", s_user);
   ASSERT_TRUE(Answer(token.get(), Oathtool(secret, s_now), &device));
   ASSERT_EQ(device.size(), 32u);
   uint8_t hash[SHA256_DIGEST_LENGTH];
   SHA256(device.data(), device.size(), hash);
   wchar_t hashText[SHA256_DIGEST_LENGTH * 2 + 1];
   // The table holds the SHA-256 of the token as 64 hex digits, not the token, so the test has to
   // hash what it received before it can find the row.
   BinToStrW(hash, SHA256_DIGEST_LENGTH, hashText);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM trusted_devices"), L"1");
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM trusted_devices WHERE token_hash='" + std::wstring(hashText) + L"'").c_str()), L"1");

   // Lengths on both sides of 32 are refused. The 33-byte case uses a longer buffer, so the length
   // passed is never more than the memory behind it.
   EXPECT_FALSE(Validate2FATrustedDeviceToken(device.data(), 31, s_user));
   std::vector<uint8_t> longer = device;
   longer.push_back(0);
   EXPECT_FALSE(Validate2FATrustedDeviceToken(longer.data(), 33, s_user));
   EXPECT_FALSE(Validate2FATrustedDeviceToken(device.data(), 32, s_user + 1)) << "another user's device";
   // The token was made at START + 60. An age of exactly 86400 seconds, equal to the TTL, still
   // passes; one second more does not. The earlier refusals must have left the row in place for
   // this check to succeed.
   s_now = START + 60 + 86400;
   EXPECT_TRUE(Validate2FATrustedDeviceToken(device.data(), 32, s_user)) << "valid to the end of its lifetime";
   s_now = START + 60 + 86401;
   EXPECT_FALSE(Validate2FATrustedDeviceToken(device.data(), 32, s_user));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM trusted_devices"), L"0") << "the expired token is deleted";

   // The housekeeper keeps young tokens and removes old ones; with the
   // feature off it removes every one.
   ExecuteSQL((L"INSERT INTO trusted_devices (id,user_id,token_hash,creation_time) VALUES (901," + std::to_wstring(s_user) +
               L",'" + std::wstring(64, L'a') + L"'," + std::to_wstring(s_now - 86401) + L")")
                  .c_str());
   // With a TTL of 86400 the row above, aged 86401 seconds, is one second too old, while this one,
   // aged 100, is kept.
   ExecuteSQL((L"INSERT INTO trusted_devices (id,user_id,token_hash,creation_time) VALUES (902," + std::to_wstring(s_user) +
               L",'" + std::wstring(64, L'b') + L"'," + std::to_wstring(s_now - 100) + L")")
                  .c_str());
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   CleanupTrustedDevices(hdb);
   EXPECT_EQ(QueryValue(L"SELECT id FROM trusted_devices"), L"902");
   ASSERT_TRUE(ConfigWriteInt(L"Server.Security.2FA.TrustedDeviceTTL", 0, true));
   CleanupTrustedDevices(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM trusted_devices"), L"0");
}

TEST_F(TwoFactorTest, MethodListCarriesConfigurationOnlyWhenAsked)
{
   ASSERT_EQ(Modify2FAMethod(L"SMS", L"Message", L"texts", "ChannelName = sms-gateway\nPassword = s3cret\n"),
             static_cast<uint32_t>(RCC_SUCCESS));
   for (bool withConfiguration : {false, true})
   {
      OVCPMessage list;
      Get2FAMethods(&list, withConfiguration);
      // The two methods are the "Authenticator" of SetUp() and the "SMS" made here.
      ASSERT_EQ(list.getFieldAsUInt32(VID_2FA_METHOD_COUNT), 2u);
      bool seen = false;
      // Each method takes a block of ten field ids, with its name at the start and its driver two
      // further on. The order of the list is not assumed, so the entry is found by name and "seen"
      // proves that it was there.
      for (uint32_t i = 0, base = VID_LIST_BASE; i < 2; i++, base += 10)
      {
         wchar_t *name = list.getFieldAsString(base);
         if (!wcscmp(name, L"SMS"))
         {
            seen = true;
            wchar_t *driver = list.getFieldAsString(base + 2);
            EXPECT_STREQ(driver, L"Message");
            MemFree(driver);
            // The fields at +1 and +3 must be absent, not just empty, when the configuration was
            // not asked for.
            EXPECT_EQ(list.isFieldExist(base + 3), withConfiguration);
            EXPECT_EQ(list.isFieldExist(base + 1), withConfiguration);
            if (withConfiguration)
               EXPECT_EQ(list.getFieldAsInt16(base + 4), 1);
         }
         MemFree(name);
      }
      EXPECT_TRUE(seen);
   }
   json_t *json = Get2FAMethodAsJson(L"SMS");
   ASSERT_NE(json, nullptr);
   EXPECT_STREQ(json_string_value(json_object_get(json_object_get(json, "configuration"), "ChannelName")), "sms-gateway");
   json_decref(json);
   EXPECT_EQ(Get2FAMethodAsJson(L"none"), nullptr);
}

TEST_F(TwoFactorTest, RenameMovesMethodRowAndBindingsTogether)
{
   std::string secret = Enrol();
   // Renaming a method to its own name is refused as an invalid name and leaves the method usable
   // for the rename below.
   EXPECT_EQ(Rename2FAMethod(L"Authenticator", L"Authenticator"), static_cast<uint32_t>(RCC_INVALID_2FA_METHOD_NAME));
   EXPECT_EQ(Rename2FAMethod(L"Missing", L"Other"), static_cast<uint32_t>(RCC_NO_SUCH_2FA_METHOD));
   ASSERT_EQ(Rename2FAMethod(L"Authenticator", L"Phone"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(Is2FAMethodExists(L"Authenticator"));
   EXPECT_TRUE(Is2FAMethodExists(L"Phone"));
   EXPECT_EQ(QueryValue(L"SELECT driver FROM two_factor_auth_methods WHERE name='Phone'"), L"TOTP");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM two_factor_auth_methods WHERE name='Authenticator'"), L"0");
   // The binding in memory follows the rename at once; its row follows with the next save, which
   // is why the table is queried only after SaveUsers().
   EXPECT_EQ(GetUserConfigured2FAMethods(s_user), std::optional<std::vector<std::wstring>>({L"Phone"}));
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   SaveUsers(hdb, -1);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(QueryValue((L"SELECT name FROM two_factor_auth_bindings WHERE user_id=" + std::to_wstring(s_user)).c_str()), L"Phone");
   auto token = Prepare2FAChallenge(L"Phone", s_user);
   ASSERT_NE(token, nullptr);
   EXPECT_EQ(token->getQRText(), nullptr) << "the proven secret moved along";
   s_now = START + 30;
   EXPECT_TRUE(Answer(token.get(), Oathtool(secret, s_now)));
}

TEST_F(TwoFactorTest, MethodsLoadFromTheirTableAndDeleteEvenWithoutARow)
{
   // The rows are written straight to the table, so the methods become known only through
   // Load2FAMethods(). The one with an unknown driver is left out while the other still loads.
   ExecuteSQL(L"INSERT INTO two_factor_auth_methods (name,driver,description,configuration) VALUES ('Mail','Message','e-mail','ChannelName=smtp')");
   ExecuteSQL(L"INSERT INTO two_factor_auth_methods (name,driver,description,configuration) VALUES ('Gone','Unknown','','')");
   Load2FAMethods();
   EXPECT_TRUE(Is2FAMethodExists(L"Mail"));
   EXPECT_FALSE(Is2FAMethodExists(L"Gone"));
   // Removes the row behind the back of the loaded list, so the deletion that follows finds the
   // method in memory only and must still succeed.
   ExecuteSQL(L"DELETE FROM two_factor_auth_methods WHERE name='Mail'");
   EXPECT_EQ(Delete2FAMethod(L"Mail"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(Is2FAMethodExists(L"Mail"));
   EXPECT_FALSE(Is2FAMethodExists(nullptr));
}
} // namespace
