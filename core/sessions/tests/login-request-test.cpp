// Logins over the real client port with the test client, for users of the
// user database: the credential's outcome, the client's description and
// version, grace logins of a password that must change, the second-factor
// decision, token logins and the token requests, and the back-off that
// slows one address's failures while another address logs in at once, its
// sessions side by side included. What every password login costs, the
// address its audit records carry, and the longest password. The
// second step: TOTP codes of oathtool on a clock the test moves, message
// codes caught at the channel hook, trusted devices, wrong codes, and a
// freeradius challenge in a network namespace (skipped without root).
#include "audit-recorder.h"
#include "client-port-fixture.h"
#include "compressed-frames.h"
#include "log-capture.h"
#include "login-admissions.h"
#include "openssl-folder.h"
#include "peak-memory.h"
#include "radius-peers.h"
#include "security/userdb-internal.h"

#include "core-db-environment.h"
#include "env-file.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovcore-security-2fa.h>
#include <ovcore-security-cas.h>
#include <ovcore-security-login-backoff.h>
#include <ovcore-security-trusted-devices.h>
#include <ovcore-security-user-certificates.h>
#include <ovcore-security-tokens.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security.h>
#include <ovcore-security-users.h>

#include <ovdb.h>
#include <ovjson.h>
#include <ovsl-library.h>
#include <ovtime.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The value of VID_AUTH_TYPE for a password. The tests below also send 1 for a certificate, 2 for
// a single sign-on ticket and 3 for a token; 4 is refused as unsupported.
constexpr int16_t AUTH_PASSWORD = 0;
// The time that the second step sees. It is atomic because the test moves it while the server's
// side may read it through CodeClock().
std::atomic<time_t> s_codeClock{0};
time_t CodeClock()
{
   return s_codeClock;
}

// Guards s_messages, which the channel hook appends to while the test reads or clears it. Every
// access in the tests takes this lock.
std::mutex s_messagesLock;
std::vector<std::wstring> s_messages;
// Takes the place of the real message channel. Recipients and body are kept as one text, such as
// "+111;+222|`123456`", so a test can compare both at once and sentCode() can cut out the code.
void RecordCodeMessage(const wchar_t *, wchar_t *recipients, const wchar_t *, const wchar_t *body)
{
   std::lock_guard<std::mutex> guard(s_messagesLock);
   s_messages.push_back(std::wstring(recipients) + L"|" + body);
}

// Runs the command through the shell, so callers must quote arguments with special characters.
// Only standard output is collected, and the exit status is not looked at: a failed command shows
// up as empty or odd text, which callers catch by checking its length or prefix.
std::string CommandOutput(const std::string &command)
{
   std::string output;
   FILE *pipe = popen(command.c_str(), "r");
   char buffer[512];
   while ((pipe != nullptr) && (fgets(buffer, sizeof(buffer), pipe) != nullptr))
      output += buffer;
   if (pipe != nullptr)
      pclose(pipe);
   // Tools end their output with a newline, which would otherwise become part of a code, a secret
   // or a ticket.
   while (!output.empty() && (output.back() == '\n'))
      output.pop_back();
   return output;
}

constexpr int16_t AUTH_TOKEN = 3;

// Holds what the login tests share: users made directly in the user database, logins sent as
// messages over real connections, and the two requests of the second step. Settings are written
// anew by SetUp(), so a test may change those and leave them changed.
class LoginTest : public ClientPortTest
{
 protected:
   void SetUp() override
   {
      ClientPortTest::SetUp();
      ASSERT_TRUE(InitIdTable());
      // The rows must go before LoadUsers() reads the table. Otherwise users of an earlier test
      // would come back into memory and their names would be taken.
      ExecuteSQL(L"DELETE FROM users WHERE id>1");
      // Low memory and time costs keep each hash short. The tests make many password logins, and
      // those about cost count the hashes, not their duration.
      ConfigWriteInt(L"Server.Security.PasswordHash.MemoryCostKB", 1024, true);
      ConfigWriteInt(L"Server.Security.PasswordHash.TimeCost", 2, true);
      // An empty minimum lets clients of any version in. One test raises it and relies on this
      // line to have it lowered for the next.
      ConfigWriteStr(L"Client.MinVersion", L"", true);
      ConfigWriteStr(L"Server.Security.2FA.EnforceForAll", L"0", true);
      ASSERT_TRUE(LoadUsers());
   }
   void TearDown() override
   {
      // The server gets its own clock back, so that no later test runs on the time the second-step
      // tests left. The user database is shut down last, after the base fixture has been taken
      // down.
      Set2FAClock(nullptr);
      ClientPortTest::TearDown();
      ShutdownUsers();
   }

   // A user with that password and rights; change, when given, acts on the
   // stored user under the lock.
   static uint32_t makeUser(const wchar_t *name, const char *password, uint64_t rights = 0,
                            const std::function<void(User *)> &change = nullptr)
   {
      uint32_t id = 0;
      EXPECT_EQ(CreateNewUser(name, false, &id), static_cast<uint32_t>(RCC_SUCCESS)) << name;
      // FindUserLocked() needs the lock to be held, and the pointer it returns is used until the
      // unlock. `change` runs inside this section, so it must work on the user it gets and not
      // call anything that takes the lock itself.
      UserDatabaseLock().writeLock();
      User *user = FindUserLocked(id);
      user->setPassword(password, true, true);
      user->setSystemRights(rights);
      if (change)
         change(user);
      UserDatabaseLock().unlock();
      return id;
   }

   // Sends one login and returns the reply, null if none came. `extra` runs last and may add
   // fields or replace those set here. A token login puts the token in the name and leaves the
   // password empty; a single sign-on login does the reverse with its ticket.
   static std::unique_ptr<OVCPMessage> login(PortClient &peer, const wchar_t *name, const char *password, int16_t authType = AUTH_PASSWORD,
                                            const std::function<void(OVCPMessage *)> &extra = nullptr)
   {
      OVCPMessage msg(CMD_LOGIN, 0);
      msg.setField(VID_LOGIN_NAME, name);
      msg.setFieldFromUtf8String(VID_PASSWORD, password);
      msg.setField(VID_AUTH_TYPE, authType);
      if (extra)
         extra(&msg);
      return peer.client.request(&msg);
   }
   // Turns a missing reply into NO_REPLY, so a dropped connection fails a comparison with a
   // readable value instead of dereferencing null.
   static uint32_t rcc(const std::unique_ptr<OVCPMessage> &reply)
   {
      return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : OVCPTestClient::NO_REPLY;
   }

   // An encrypted client whose connection comes from that loopback address.
   PortClient &connectEncryptedFrom(const char *source)
   {
      // Every 127.x.x.x address is loopback on Linux, so one machine can act as several clients
      // whose back-off is counted apart. Failed encryption is reported but the peer is still
      // returned.
      PortClient &peer = connectFrom(source);
      EXPECT_EQ(peer.client.startEncryption(), RCC_SUCCESS);
      return peer;
   }

   // Returns -1 for an id that is not found, which no real count of grace logins matches. The cast
   // requires the id to be that of a user, not of another kind of entry.
   static int32_t graceLoginsOf(uint32_t id)
   {
      auto copies = FindUserDBObjects({id});
      return copies.empty() ? -1 : static_cast<const User &>(*copies.front()).getGraceLogins();
   }

   static bool authenticated(const PortClient &peer)
   {
      // The answer stays false if the callback is not run, so a session that is gone counts as not
      // authenticated.
      bool result = false;
      WithSession(peer.id, [&result](ClientSession *session) { result = session->isAuthenticated(); });
      return result;
   }

   // A time in the middle of a 30-second step, for the codes' clock.
   static constexpr time_t START = 1700000010;

   // The second step's settings, on the clock the test sets.
   static void useSecondStep()
   {
      // The clock is set before it is installed, so the second step never sees the initial 0. Old
      // messages are dropped too, or sentCode() could return a code of an earlier test.
      s_codeClock = START;
      Set2FAClock(CodeClock);
      Set2FAMessageSender(RecordCodeMessage);
      {
         std::lock_guard<std::mutex> guard(s_messagesLock);
         s_messages.clear();
      }
      ExecuteSQL(L"DELETE FROM trusted_devices");
      // Three defaults that tests change one at a time: no trusted devices, 120 seconds to answer
      // a challenge, and no lockout after failures.
      ConfigWriteInt(L"Server.Security.2FA.TrustedDeviceTTL", 0, true);
      ConfigWriteInt(L"Server.Security.2FA.TokenTimeout", 120, true);
      ConfigWriteInt(L"Server.Security.IntruderLockoutThreshold", 0, true);
      // The names given here, "authenticator" and "texts", are the ones that user bindings and
      // challenge requests refer to.
      EXPECT_EQ(Modify2FAMethod(L"authenticator", L"TOTP", L"", nullptr), static_cast<uint32_t>(RCC_SUCCESS));
      EXPECT_EQ(Modify2FAMethod(L"texts", L"Message", L"", "ChannelName = sms\n"), static_cast<uint32_t>(RCC_SUCCESS));
   }

   // The password is the one challenged() logs in with, so the two must stay the same. The
   // captured pointers are used before makeUser() returns.
   static uint32_t boundUser(const wchar_t *name, const wchar_t *method, const char *binding)
   {
      return makeUser(name, "pw-second", 0, [=](User *user) { user->set2FABinding(method, binding); });
   }

   // Asks for the challenge of one method. It works only after a login on the same connection was
   // answered with RCC_2FA_REQUIRED; otherwise the server calls it out of state.
   static std::unique_ptr<OVCPMessage> prepare(PortClient &peer, const wchar_t *method)
   {
      OVCPMessage msg(CMD_PREPARE_2FA_CHALLENGE, 0);
      msg.setField(VID_2FA_METHOD, method);
      return peer.client.request(&msg);
   }
   // Answers the open challenge of this connection, be it a code of a second-factor method or the
   // reply to a RADIUS challenge.
   static std::unique_ptr<OVCPMessage> respond(PortClient &peer, const std::wstring &code)
   {
      OVCPMessage msg(CMD_VALIDATE_2FA_RESPONSE, 0);
      msg.setField(VID_2FA_RESPONSE, code.c_str());
      return peer.client.request(&msg);
   }

   // A fresh login of the user up to its challenge; the challenge's reply.
   static std::unique_ptr<OVCPMessage> challenged(PortClient &peer, const wchar_t *name, const wchar_t *method)
   {
      // The password step has to pass again for every challenge begun here, which also resets the
      // count of failed authentications that the lockout test follows.
      EXPECT_EQ(rcc(login(peer, name, "pw-second")), static_cast<uint32_t>(RCC_2FA_REQUIRED));
      return prepare(peer, method);
   }

   static std::wstring oathtool(const std::string &secret, int64_t step)
   {
      // The tool is given the first second of the step: step 56666667 becomes "@1700000010". Codes
      // come from an independent program, so the server is not checked against its own arithmetic.
      // They are plain digits, which is why widening byte by byte is enough.
      std::string code = CommandOutput("oathtool --totp -b -N @" + std::to_string(step * 30) + " " + secret);
      return std::wstring(code.begin(), code.end());
   }

   static std::wstring sentCode()
   {
      std::lock_guard<std::mutex> guard(s_messagesLock);
      if (s_messages.empty())
         return L"";
      const std::wstring &last = s_messages.back();
      // The six characters after the first backtick of the newest message: "+111;+222|`123456`"
      // gives 123456. The text is empty if nothing was sent or no backtick is found.
      size_t start = last.find(L'`');
      return (start == std::wstring::npos) ? L"" : last.substr(start + 1, 6);
   }

   // Until the back-off of that address and name admits an attempt again.
   static void waitOutBackoff(const wchar_t *address, const wchar_t *name)
   {
      // Polls for up to 20 seconds. An attempt made earlier would be refused without a check, and
      // a test that expects the right credential to pass would fail.
      EXPECT_TRUE(WaitUntil([&] { return GetLoginBackoffRemaining(InetAddress::parse(address), name) == 0; }, 20000)) << address;
   }

   static int32_t authFailuresOf(uint32_t id)
   {
      // The id must be that of an existing user, since the first copy is taken without asking
      // whether there is one.
      auto copies = FindUserDBObjects({id});
      return static_cast<const User &>(*copies.front()).getAuthFailures();
   }
};
} // namespace

TEST_F(LoginTest, PasswordLoginsGiveTheCredentialsResult)
{
   uint32_t id = makeUser(L"operator", "pw-operator", SYSTEM_ACCESS_MANAGE_USERS);
   struct Case
   {
      const char *what;
      const wchar_t *name;
      const char *password;
      int16_t authType;
      uint32_t rcc;
   };
   // All rows use one connection, which must survive each refusal and still accept the right
   // password afterwards. Only the first is a checked wrong password for "operator". The unknown
   // user gets the same code as the wrong password, so the reply does not tell whether a name
   // exists.
   const Case cases[] = {
       {"wrong password", L"operator", "pw-wrong", AUTH_PASSWORD, RCC_ACCESS_DENIED},
       {"unknown user", L"nobody", "pw-operator", AUTH_PASSWORD, RCC_ACCESS_DENIED},
       {"unknown authentication type", L"operator", "pw-operator", 4, RCC_UNSUPPORTED_AUTH_TYPE},
       {"invalid token", L"not-a-token", "", AUTH_TOKEN, RCC_ACCESS_DENIED},
   };
   PortClient &peer = connectEncrypted();
   for (const Case &c : cases)
   {
      EXPECT_EQ(rcc(login(peer, c.name, c.password, c.authType)), c.rcc) << c.what;
      EXPECT_FALSE(authenticated(peer)) << c.what;
   }
   std::unique_ptr<OVCPMessage> reply = login(peer, L"operator", "pw-operator");
   ASSERT_EQ(rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(reply->getFieldAsUInt32(VID_USER_ID), id);
   // The mask picks the one right given above, whatever other rights the reply may include.
   EXPECT_EQ(reply->getFieldAsUInt64(VID_USER_SYS_RIGHTS) & SYSTEM_ACCESS_MANAGE_USERS, SYSTEM_ACCESS_MANAGE_USERS);
   EXPECT_EQ(reply->getFieldAsInt16(VID_LOGIN_USER_STATE), 0);
   EXPECT_TRUE(authenticated(peer));
   // A session logs in once: on an authenticated connection even the right password is out of
   // state.
   EXPECT_EQ(rcc(login(peer, L"operator", "pw-operator")), static_cast<uint32_t>(RCC_OUT_OF_STATE_REQUEST));
}

TEST_F(LoginTest, TheClientDescribesItselfAndAnOldVersionIsRefused)
{
   makeUser(L"operator", "pw-operator");
   ConfigWriteStr(L"Client.MinVersion", L"5.1.3", true);
   // Returns a filler for login()'s `extra`. The texts are captured as pointers, so callers pass
   // literals. A null address leaves the field out, as a client that is not a web client would.
   auto version = [](const wchar_t *library, uint16_t type, const wchar_t *address)
   {
      return [=](OVCPMessage *msg)
      {
         msg->setField(VID_CLIENT_INFO, L"test");
         msg->setField(VID_OS_INFO, L"Linux");
         msg->setField(VID_CLIENT_LIBRARY_VERSION, library);
         msg->setField(VID_CLIENT_TYPE, type);
         if (address != nullptr)
            msg->setField(VID_CLIENT_ADDRESS, address);
      };
   };
   PortClient &old = connectEncrypted();
   // The password is right, so the version alone causes the refusal: 5.0.8 is below 5.1.3. The
   // reply names the required version for the client to show.
   std::unique_ptr<OVCPMessage> refused = login(old, L"operator", "pw-operator", AUTH_PASSWORD, version(L"5.0.8", 0, nullptr));
   EXPECT_EQ(rcc(refused), static_cast<uint32_t>(RCC_BAD_CLIENT_VERSION));
   ASSERT_NE(refused, nullptr);
   // A std::wstring must not be built from a null pointer, so a missing field becomes an empty
   // text, which fails the comparison instead of crashing.
   EXPECT_EQ(std::wstring(refused->getFieldAsString(VID_VALUE, nullptr, 0) ?: L""), L"5.1.3");

   PortClient &snapshot = connectEncrypted();
   // A snapshot has no third number and counts as the highest of its line: 5.1.255 is not below
   // 5.1.3, so it passes.
   EXPECT_EQ(rcc(login(snapshot, L"operator", "pw-operator", AUTH_PASSWORD, version(L"5.1-SNAPSHOT", 9, nullptr))),
             static_cast<uint32_t>(RCC_SUCCESS))
       << "5.1 of a snapshot is 5.1.255";
   WithSession(snapshot.id, [](ClientSession *s) { EXPECT_EQ(s->getClientType(), 0u) << "an unknown type is a desktop client"; });

   PortClient &web = connectEncrypted();
   // For client type 1 the declared address is shown as the workstation, always beside the one
   // that really connected. The session's name is then built from the login name and that
   // workstation.
   EXPECT_EQ(rcc(login(web, L"operator", "pw-operator", AUTH_PASSWORD, version(L"5.2.0", 1, L"192.0.2.7"))), static_cast<uint32_t>(RCC_SUCCESS));
   WithSession(web.id,
               [](ClientSession *s)
               {
                  EXPECT_STREQ(s->getWorkstation(), L"192.0.2.7 (via 127.0.0.1)");
                  EXPECT_STREQ(s->getWebServerAddress(), L"127.0.0.1");
                  EXPECT_STREQ(s->getSessionName(), L"operator@192.0.2.7 (via 127.0.0.1)");
               });

   PortClient &silent = connectEncrypted();
   EXPECT_EQ(rcc(login(silent, L"operator", "pw-operator")), static_cast<uint32_t>(RCC_SUCCESS)) << "no client info, no version check";
}

TEST_F(LoginTest, APasswordThatMustChangeSpendsAGraceLogin)
{
   uint32_t id = makeUser(L"changer", "pw-changer");
   // The flag goes in through the same JSON change that an administrator's edit makes. The call
   // hands back the states before and after, which the caller has to release.
   json_t *change = json_loads("{\"flags\":{\"changePassword\":true}}", 0, nullptr);
   json_t *before = nullptr, *after = nullptr;
   ASSERT_EQ(ModifyUserDatabaseObjectFromJson(id, change, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(change);
   json_decref(before);
   json_decref(after);
   // Read after the flag is set and before the login, so the difference of one is the login's
   // doing.
   int32_t graceBefore = graceLoginsOf(id);

   PortClient &peer = connectEncrypted();
   std::unique_ptr<OVCPMessage> reply = login(peer, L"changer", "pw-changer");
   ASSERT_EQ(rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(reply->getFieldAsInt16(VID_LOGIN_USER_STATE), 1);
   EXPECT_EQ(graceLoginsOf(id), graceBefore - 1);
}

TEST_F(LoginTest, TheSecondFactorIsAskedForSkippedOrRefused)
{
   // One user has a method bound and the other has none. The first must be asked for the second
   // step; what happens to the second depends on the enforcement setting.
   uint32_t bound = makeUser(L"bound", "pw-bound", 0, [](User *user) { user->set2FABinding(L"authenticator", "{}"); });
   uint32_t enforced = makeUser(L"enforced", "pw-enforced");
   PortClient &first = connectEncrypted();
   std::unique_ptr<OVCPMessage> asked = login(first, L"bound", "pw-bound");
   ASSERT_EQ(rcc(asked), static_cast<uint32_t>(RCC_2FA_REQUIRED));
   EXPECT_EQ(asked->getFieldAsUInt32(VID_2FA_METHOD_COUNT), 1u);
   // The names of the usable methods start at this field. The count above says there is one, the
   // method bound to the user.
   EXPECT_EQ(std::wstring(asked->getFieldAsString(0x10000000, nullptr, 0) ?: L""), L"authenticator");
   EXPECT_EQ(asked->getFieldAsInt16(VID_TRUSTED_DEVICES_ALLOWED), 0);
   EXPECT_FALSE(authenticated(first));
   WithSession(first.id, [bound](ClientSession *s) { EXPECT_EQ(s->getUserId(), bound) << "the second step knows the user"; });

   // With enforcement on, a user without a method may still log in while second-factor grace
   // logins remain. Each such login takes one, so a user who had `grace` of them is told grace -
   // 1.
   ConfigWriteStr(L"Server.Security.2FA.EnforceForAll", L"1", true);
   uint32_t grace = Get2FAGraceLogins(enforced);
   ASSERT_GT(grace, 0u);
   PortClient &second = connectEncrypted();
   std::unique_ptr<OVCPMessage> allowed = login(second, L"enforced", "pw-enforced");
   ASSERT_EQ(rcc(allowed), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(allowed->getFieldAsInt16(VID_2FA_GRACE_LOGIN), 1);
   EXPECT_EQ(allowed->getFieldAsUInt32(VID_2FA_GRACE_LOGINS), grace - 1);
   // Uses up the remaining grace logins directly instead of by logging in again. At 0 the right
   // password no longer helps, and the reply asks for a method to be configured.
   while (Get2FAGraceLogins(enforced) > 0)
      Decrease2FAGraceLogins(enforced);
   PortClient &third = connectEncrypted();
   EXPECT_EQ(rcc(login(third, L"enforced", "pw-enforced")), static_cast<uint32_t>(RCC_2FA_NOT_CONFIGURED));
   EXPECT_FALSE(authenticated(third));
}

TEST_F(LoginTest, TokensAreIssuedListedUsedAndRevoked)
{
   makeUser(L"owner", "pw-owner");
   uint32_t other = makeUser(L"other", "pw-other");
   PortClient &peer = connectEncrypted();
   ASSERT_EQ(rcc(login(peer, L"owner", "pw-owner")), static_cast<uint32_t>(RCC_SUCCESS));

   // Sends one issue request on the owner's connection. A user id of 0 stands for the requester,
   // as the login with the issued token shows: it comes back as "owner".
   auto issue = [&peer](uint32_t user, bool persistent, bool singleUse, uint32_t validity, const std::wstring &description)
   {
      OVCPMessage msg(CMD_ISSUE_AUTH_TOKEN, 0);
      msg.setField(VID_USER_ID, user);
      msg.setField(VID_TOKEN_PERSISTENT, persistent);
      msg.setField(VID_TOKEN_SINGLE_USE, singleUse);
      msg.setField(VID_TOKEN_VALIDITY_TIME, validity);
      msg.setField(VID_DESCRIPTION, description.c_str());
      return peer.client.request(&msg);
   };
   // Each request breaks a single rule, so the code can be put down to it. 0x7FFFFFFF seconds from
   // now ends beyond what a signed 32-bit time can hold. The 128-character description is one
   // longer than the 127 accepted below.
   EXPECT_EQ(rcc(issue(0, true, true, 60, L"")), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << "persistent and single-use";
   EXPECT_EQ(rcc(issue(0, false, false, 0, L"")), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << "no validity";
   EXPECT_EQ(rcc(issue(0, true, false, 0x7FFFFFFF, L"")), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << "past 2038";
   EXPECT_EQ(rcc(issue(0, false, false, 60, std::wstring(128, L'd'))), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   EXPECT_EQ(rcc(issue(other, false, false, 60, L"")), static_cast<uint32_t>(RCC_ACCESS_DENIED)) << "another user's, without the right";

   std::unique_ptr<OVCPMessage> issued = issue(0, true, false, 3600, std::wstring(127, L'd'));
   ASSERT_EQ(rcc(issued), static_cast<uint32_t>(RCC_SUCCESS));
   // The id is needed to revoke the token and the text to log in with it.
   uint32_t tokenId = issued->getFieldAsUInt32(0x10000000);
   std::wstring text = issued->getFieldAsString(0x10000004, nullptr, 0) ?: L"";
   ASSERT_EQ(text.size(), 32u);

   OVCPMessage list(CMD_GET_AUTH_TOKENS, 0);
   std::unique_ptr<OVCPMessage> listed = peer.client.request(&list);
   ASSERT_EQ(rcc(listed), static_cast<uint32_t>(RCC_SUCCESS));
   // A password login issues a token of its own for reconnecting, so the list already had one
   // entry before the request above.
   EXPECT_EQ(listed->getFieldAsInt32(VID_NUM_ELEMENTS), 2) << "the login's reconnect token and the issued one";

   PortClient &byToken = connectEncrypted();
   std::unique_ptr<OVCPMessage> tokenLogin = login(byToken, text.c_str(), "", AUTH_TOKEN);
   ASSERT_EQ(rcc(tokenLogin), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_STREQ(tokenLogin->getFieldAsString(VID_USER_NAME, nullptr, 0), L"owner");
   WithSession(byToken.id, [](ClientSession *s) { EXPECT_NE(s->getFlags() & CS_FLAG_TOKEN_LOGIN, 0u) << "a persistent token's login"; });

   PortClient &stranger = connectEncrypted();
   ASSERT_EQ(rcc(login(stranger, L"other", "pw-other")), static_cast<uint32_t>(RCC_SUCCESS));
   // This user neither owns the token nor has the right to manage those of others. The owner's own
   // revocation must still succeed afterwards, so the refused one may not have removed it.
   OVCPMessage revokeOther(CMD_REVOKE_AUTH_TOKEN, 0);
   revokeOther.setField(VID_TOKEN_ID, tokenId);
   EXPECT_EQ(rcc(stranger.client.request(&revokeOther)), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   OVCPMessage revoke(CMD_REVOKE_AUTH_TOKEN, 0);
   revoke.setField(VID_TOKEN_ID, tokenId);
   EXPECT_EQ(rcc(peer.client.request(&revoke)), static_cast<uint32_t>(RCC_SUCCESS));
   PortClient &late = connectEncrypted();
   EXPECT_EQ(rcc(login(late, text.c_str(), "", AUTH_TOKEN)), static_cast<uint32_t>(RCC_ACCESS_DENIED)) << "a revoked token";
}

// The delay itself is not timed here: the back-off's own state tells whom
// it slows. While it lasts even the right password is refused unchecked.
TEST_F(LoginTest, FailuresOfOneAddressSlowItDownWhileAnotherLogsInAtOnce)
{
   makeUser(L"victim", "pw-victim");
   PortClient &guesser = connectEncryptedFrom("127.0.0.2");
   // The delay starts with failure number LOGIN_BACKOFF_FREE_FAILURES. The one further attempt may
   // fall into it and be refused unchecked, with the same code, so the loop holds either way.
   for (uint32_t i = 0; i < LOGIN_BACKOFF_FREE_FAILURES + 1; i++)
      EXPECT_EQ(rcc(login(guesser, L"victim", "guess", AUTH_PASSWORD,
                          [](OVCPMessage *msg)
                          {
                             msg->setField(VID_CLIENT_TYPE, static_cast<uint16_t>(1));
                             msg->setField(VID_CLIENT_ADDRESS, L"192.0.2.9");
                          })),
                static_cast<uint32_t>(RCC_ACCESS_DENIED));
   // The key is the connected address together with the name. The lines below change one part at a
   // time: the case of the name makes no difference, while the address a web client declares and
   // the address of another client have no delay.
   EXPECT_GT(GetLoginBackoffDelay(InetAddress::parse(L"127.0.0.2"), L"victim"), 0u);
   EXPECT_GT(GetLoginBackoffDelay(InetAddress::parse(L"127.0.0.2"), L"VICTIM"), 0u) << "names count without case";
   EXPECT_EQ(GetLoginBackoffDelay(InetAddress::parse(L"192.0.2.9"), L"victim"), 0u) << "a web client's word keys nothing";
   EXPECT_EQ(GetLoginBackoffDelay(InetAddress::parse(L"127.0.0.1"), L"victim"), 0u);

   PortClient &owner = connectEncryptedFrom("127.0.0.1");
   EXPECT_EQ(rcc(login(owner, L"victim", "pw-victim")), static_cast<uint32_t>(RCC_SUCCESS));
   // A success clears only its own key. If it cleared the name for all addresses, each login of
   // the owner would give the guesser free attempts again.
   EXPECT_GT(GetLoginBackoffDelay(InetAddress::parse(L"127.0.0.2"), L"victim"), 0u) << "another address's success ends nothing";
   PortClient &again = connectEncryptedFrom("127.0.0.2");
   // The right password would be refused while the delay lasts. Once it is over, one success ends
   // the delay for this address too.
   waitOutBackoff(L"127.0.0.2", L"victim");
   EXPECT_EQ(rcc(login(again, L"victim", "pw-victim")), static_cast<uint32_t>(RCC_SUCCESS)) << "slowed, not locked";
   EXPECT_EQ(GetLoginBackoffDelay(InetAddress::parse(L"127.0.0.2"), L"victim"), 0u);
}


TEST_F(LoginTest, ATotpEnrolmentThenAcceptsEachStepOfTheWindowOnce)
{
   useSecondStep();
   uint32_t id = boundUser(L"totp", L"authenticator", "{}");
   PortClient &enrolling = connectEncrypted();
   // The user's binding is empty, so the first challenge is an enrolment: the reply brings a URI
   // with a new secret, which a user would scan as a QR code.
   std::unique_ptr<OVCPMessage> enrolment = challenged(enrolling, L"totp", L"authenticator");
   ASSERT_EQ(rcc(enrolment), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(enrolment->getFieldAsInt32(VID_TIMEOUT), 120);
   std::wstring uri = enrolment->getFieldAsString(VID_2FA_QR_TEXT, nullptr, 0) ?: L"";
   std::string uri8(uri.begin(), uri.end());
   // A separate library reads the secret out of the URI, as an authenticator app would. The quotes
   // keep the shell from acting on characters such as & in the URI.
   std::string secret = CommandOutput("/usr/bin/python3 -c 'import sys,pyotp; print(pyotp.parse_uri(sys.argv[1]).secret)' '" + uri8 + "'");
   // Catches a failed command early: without a secret all codes below would be wrong for a reason
   // that has nothing to do with the server.
   ASSERT_EQ(secret.size(), 103u) << uri8;
   // Codes are numbered by 30-second steps: 1700000010 / 30 = 56666667.
   int64_t enrolled = START / 30;
   std::unique_ptr<OVCPMessage> done = respond(enrolling, oathtool(secret, enrolled));
   ASSERT_EQ(rcc(done), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(done->getFieldAsUInt32(VID_USER_ID), id);
   EXPECT_TRUE(authenticated(enrolling));
   EXPECT_FALSE(done->isFieldExist(VID_TRUSTED_DEVICE_TOKEN)) << "trusted devices are off";

   // Three steps later the window is T-2 to T; the oldest is taken first so
   // that each later one is still new.
   s_codeClock = (enrolled + 3) * 30;
   // The enrolment used step 56666667 and the clock now stands at 56666670, so the window is
   // 56666668 to 56666670. With fewer than three steps in between, its oldest step would already
   // be used and T-2 would be refused as a replay.
   int64_t now = enrolled + 3;
   struct Case
   {
      const char *what;
      int64_t step;
      uint32_t rcc;
   };
   // The order matters, because an accepted step rules out itself and all before it. T+1 is
   // refused as lying ahead and uses up nothing. T-2, T-1 and T then pass in rising order.
   // Afterwards T is a replay, and T-1 is older than the last accepted step although still in the
   // window.
   const Case cases[] = {
       {"T+1", now + 1, RCC_2FA_FAILED},  {"T-2", now - 2, RCC_SUCCESS}, {"T-1", now - 1, RCC_SUCCESS},
       {"T", now, RCC_SUCCESS},           {"T replayed", now, RCC_2FA_FAILED}, {"T-1 after T", now - 1, RCC_2FA_FAILED},
   };
   for (const Case &c : cases)
   {
      // Each case needs a login of its own, since a wrong code ends the login it belongs to and an
      // accepted one completes it.
      PortClient &peer = connectEncrypted();
      std::unique_ptr<OVCPMessage> challenge = challenged(peer, L"totp", L"authenticator");
      ASSERT_EQ(rcc(challenge), static_cast<uint32_t>(RCC_SUCCESS)) << c.what;
      EXPECT_FALSE(challenge->isFieldExist(VID_2FA_QR_TEXT)) << c.what << ": the secret is known";
      EXPECT_EQ(rcc(respond(peer, oathtool(secret, c.step))), c.rcc) << c.what;
      EXPECT_EQ(authenticated(peer), c.rcc == RCC_SUCCESS) << c.what;
   }
}

TEST_F(LoginTest, MessageCodesGoThroughTheChannelAndAWrongOneEndsTheLogin)
{
   useSecondStep();
   boundUser(L"texted", L"texts", "{\"Recipient\":\"+111;+222\"}");
   PortClient &peer = connectEncrypted();
   EXPECT_EQ(rcc(respond(peer, L"000000")), static_cast<uint32_t>(RCC_OUT_OF_STATE_REQUEST)) << "before any login";

   // A timeout of 0 means no limit, and the challenge then has no VID_TIMEOUT field at all, not
   // one that holds 0.
   ConfigWriteInt(L"Server.Security.2FA.TokenTimeout", 0, true);
   std::unique_ptr<OVCPMessage> challenge = challenged(peer, L"texted", L"texts");
   ASSERT_EQ(rcc(challenge), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(challenge->isFieldExist(VID_TIMEOUT));
   EXPECT_FALSE(challenge->isFieldExist(VID_2FA_QR_TEXT));
   std::wstring code = sentCode();
   ASSERT_EQ(code.size(), 6u);
   {
      std::lock_guard<std::mutex> guard(s_messagesLock);
      // Both recipients of the binding are passed on in one message, and the body is the code
      // between backticks.
      EXPECT_EQ(s_messages.back(), L"+111;+222|`" + code + L"`");
   }
   // A code that is surely wrong: 000000, unless that happens to be the one sent, in which case
   // 000001.
   std::wstring wrong = (code == L"000000") ? L"000001" : L"000000";
   EXPECT_EQ(rcc(respond(peer, wrong)), static_cast<uint32_t>(RCC_2FA_FAILED));
   // One wrong code sends the client back to the password. The right code no longer counts, and no
   // new challenge can be prepared either.
   EXPECT_EQ(rcc(respond(peer, code)), static_cast<uint32_t>(RCC_OUT_OF_STATE_REQUEST)) << "the wrong code ended the login";
   EXPECT_EQ(rcc(prepare(peer, L"texts")), static_cast<uint32_t>(RCC_OUT_OF_STATE_REQUEST));
   EXPECT_FALSE(authenticated(peer));

   // Unlike a wrong code, an unknown method leaves the login open: the next prepare request
   // succeeds without the password being sent again.
   EXPECT_EQ(rcc(challenged(peer, L"texted", L"no-such-method")), static_cast<uint32_t>(RCC_2FA_CHALLENGE_FAILED));
   ASSERT_EQ(rcc(prepare(peer, L"texts")), static_cast<uint32_t>(RCC_SUCCESS)) << "another method may be chosen";
   EXPECT_EQ(rcc(respond(peer, sentCode())), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(authenticated(peer));
}

TEST_F(LoginTest, ATrustedDeviceSkipsTheSecondFactorForItsLifetime)
{
   useSecondStep();
   uint32_t id = boundUser(L"device", L"texts", "{}");
   // The lifetime must be set before the login, as the first reply already tells the client
   // whether trusted devices are allowed.
   ConfigWriteInt(L"Server.Security.2FA.TrustedDeviceTTL", 86400, true);
   PortClient &first = connectEncrypted();
   std::unique_ptr<OVCPMessage> asked = login(first, L"device", "pw-second");
   ASSERT_EQ(rcc(asked), static_cast<uint32_t>(RCC_2FA_REQUIRED));
   EXPECT_EQ(asked->getFieldAsInt16(VID_TRUSTED_DEVICES_ALLOWED), 1);
   ASSERT_EQ(rcc(prepare(first, L"texts")), static_cast<uint32_t>(RCC_SUCCESS));
   std::unique_ptr<OVCPMessage> done = respond(first, sentCode());
   ASSERT_EQ(rcc(done), static_cast<uint32_t>(RCC_SUCCESS));
   size_t size = 0;
   const uint8_t *bytes = done->getBinaryFieldPtr(VID_TRUSTED_DEVICE_TOKEN, &size);
   ASSERT_EQ(size, 32u);
   // The pointer refers to the message's own data, so the bytes are copied to be sent again in
   // later logins.
   std::vector<uint8_t> device(bytes, bytes + size);
   auto withDevice = [&device](OVCPMessage *msg) { msg->setField(VID_TRUSTED_DEVICE_TOKEN, device.data(), device.size()); };

   // The token was issued at START with a lifetime of 86400 seconds. At START + 86400 it still
   // counts, at START + 86401 it does not, so the limit itself is included.
   s_codeClock = START + 86400;
   PortClient &trusted = connectEncrypted();
   EXPECT_EQ(rcc(login(trusted, L"device", "pw-second", AUTH_PASSWORD, withDevice)), static_cast<uint32_t>(RCC_SUCCESS))
       << "the last second of its lifetime";
   s_codeClock = START + 86401;
   PortClient &expired = connectEncrypted();
   EXPECT_EQ(rcc(login(expired, L"device", "pw-second", AUTH_PASSWORD, withDevice)), static_cast<uint32_t>(RCC_2FA_REQUIRED));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM trusted_devices"), L"0") << "the expired token is deleted";

   // The housekeeper's clean-up removes a token once its lifetime is over.
   ASSERT_EQ(rcc(prepare(expired, L"texts")), static_cast<uint32_t>(RCC_SUCCESS));
   // The second step is completed on the connection that was just asked for it, which issues a new
   // token at START + 86401.
   ASSERT_EQ(rcc(respond(expired, sentCode())), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM trusted_devices WHERE user_id=" + std::to_wstring(id)).c_str()), L"1");
   // The new token lasts until START + 86401 + 86400; this is one second later, so the clean-up
   // must delete it.
   s_codeClock = START + 86401 + 86401;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   CleanupTrustedDevices(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM trusted_devices"), L"0");
}

// A right password ends the count of failed passwords, not that of wrong
// codes, so guessing codes behind a known password slows down too.
TEST_F(LoginTest, WrongCodesSlowTheirAddressAndCountTowardLockout)
{
   useSecondStep();
   uint32_t id = boundUser(L"guessed", L"texts", "{}");
   PortClient &peer = connectEncryptedFrom("127.0.0.3");
   // One full guess: the right password, a challenge, then the given response or, for null, a code
   // that is surely wrong. It waits for the back-off of the codes first, since a delayed attempt
   // would be refused unchecked. Every round gets a new code, so the wrong one is worked out anew.
   auto guess = [&](const wchar_t *response)
   {
      waitOutBackoff(L"127.0.0.3", SecondFactorBackoffName(L"guessed").c_str());
      EXPECT_EQ(rcc(challenged(peer, L"guessed", L"texts")), static_cast<uint32_t>(RCC_SUCCESS));
      std::wstring wrong = (sentCode() == L"000000") ? L"000001" : L"000000";
      return rcc(respond(peer, (response != nullptr) ? response : wrong.c_str()));
   };
   for (uint32_t i = 0; i < LOGIN_BACKOFF_FREE_FAILURES + 1; i++)
      EXPECT_EQ(guess(nullptr), static_cast<uint32_t>(RCC_2FA_FAILED));
   // Codes are counted under a name derived from the login name, apart from the passwords. The
   // right password of each round clears only the count under the plain name.
   std::wstring name = SecondFactorBackoffName(L"guessed");
   EXPECT_GT(GetLoginBackoffDelay(InetAddress::parse(L"127.0.0.3"), name.c_str()), 0u);
   EXPECT_EQ(GetLoginBackoffDelay(InetAddress::parse(L"127.0.0.3"), L"guessed"), 0u) << "the passwords were right";
   EXPECT_EQ(GetLoginBackoffDelay(InetAddress::parse(L"127.0.0.1"), name.c_str()), 0u);
   // Every round sets the user's count to 0 with the right password and to 1 with the wrong code,
   // so it stays at 1 however many rounds there were.
   EXPECT_EQ(authFailuresOf(id), 1);

   // With a threshold of 2 the count goes from 0 to 1 with the wrong code, and the wrong password
   // then makes it 2. The account is locked, so the right password gets RCC_ACCOUNT_DISABLED.
   ConfigWriteInt(L"Server.Security.IntruderLockoutThreshold", 2, true);
   EXPECT_EQ(guess(L"not-a-code"), static_cast<uint32_t>(RCC_2FA_FAILED));
   EXPECT_EQ(authFailuresOf(id), 1) << "the right password before it reset the count";
   EXPECT_EQ(rcc(login(peer, L"guessed", "pw-wrong")), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(rcc(login(peer, L"guessed", "pw-second")), static_cast<uint32_t>(RCC_ACCOUNT_DISABLED)) << "a code and a password, locked";
}

namespace
{
// freeradius in a network namespace of the program, started by the first
// case that needs it and stopped when the program ends; null without root.
const FreeRadiusPeer *RadiusPeer(std::string *unavailable)
{
   // Static objects are destroyed in reverse order of their creation, so the server stops before
   // the network it runs in goes away. Keep this order of the two declarations.
   static std::unique_ptr<RadiusNetwork> network;
   static std::unique_ptr<FreeRadiusPeer> server;
   // Set up once for the whole program. If the network is unavailable the server stays null, and
   // each later call reports the same reason again. The returned pointer remains owned here.
   if (network == nullptr)
   {
      network = std::make_unique<RadiusNetwork>();
      if (network->unavailable().empty())
         server = std::make_unique<FreeRadiusPeer>(*network, 0, "orvane-test-secret");
   }
   *unavailable = network->unavailable();
   return server.get();
}

// Primary and secondary settings name the same server, so a request that falls back to the
// secondary reaches the same peer. The secret must equal the one RadiusPeer() started it with.
void UseRadiusPeer(const FreeRadiusPeer &server)
{
   std::wstring address(server.address().begin(), server.address().end());
   for (const wchar_t *name : {L"RADIUS.Server", L"RADIUS.SecondaryServer"})
      ConfigWriteStr(name, address.c_str(), true);
   for (const wchar_t *name : {L"RADIUS.Port", L"RADIUS.SecondaryPort"})
      ConfigWriteInt(name, server.port(), true);
   for (const wchar_t *name : {L"RADIUS.Secret", L"RADIUS.SecondarySecret"})
      ConfigWriteStr(name, L"orvane-test-secret", true);
   ConfigWriteStr(L"RADIUS.AuthMethod", L"PAP", true);
   ConfigWriteInt(L"RADIUS.Timeout", 1, true);
}
} // namespace

TEST_F(LoginTest, TheAnswerToARadiusChallengeCompletesTheLogin)
{
   std::string unavailable;
   const FreeRadiusPeer *server = RadiusPeer(&unavailable);
   // A machine that cannot have the network skips the test, while a server that should run and
   // does not is a failure.
   if (!unavailable.empty())
      GTEST_SKIP() << unavailable;
   ASSERT_TRUE((server != nullptr) && server->running()) << "freeradius did not start";
   UseRadiusPeer(*server);
   // otpuser of the peer answers its password with a challenge.
   uint32_t id = makeUser(L"otpuser", "unused");
   // The new user exists in memory first. Saving gives the UPDATE below a row to change, and
   // reloading afterwards brings the changed method back into memory. Without the reload the user
   // would still be checked by the stored password.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   SaveUsers(hdb, -1);
   DBConnectionPoolReleaseConnection(hdb);
   ExecuteSQL((L"UPDATE users SET auth_method=1 WHERE id=" + std::to_wstring(id)).c_str());
   ShutdownUsers();
   ASSERT_TRUE(LoadUsers());
   PortClient &peer = connectEncrypted();
   std::unique_ptr<OVCPMessage> asked = login(peer, L"otpuser", "first-step");
   ASSERT_EQ(rcc(asked), static_cast<uint32_t>(RCC_RADIUS_CHALLENGE));
   EXPECT_STREQ(asked->getFieldAsString(VID_CHALLENGE, nullptr, 0), L"Enter the code\nshown by your token");
   EXPECT_EQ(asked->getFieldAsInt32(VID_TIMEOUT), 120);
   OVCPMessage prepare(CMD_PREPARE_2FA_CHALLENGE, 0);
   prepare.setField(VID_2FA_METHOD, L"authenticator");
   // The refused request must not end the challenge, because the answer sent next still completes
   // the login.
   EXPECT_EQ(rcc(peer.client.request(&prepare)), static_cast<uint32_t>(RCC_OUT_OF_STATE_REQUEST)) << "a challenge needs no preparing";
   std::unique_ptr<OVCPMessage> done = respond(peer, L"246810");
   ASSERT_EQ(rcc(done), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(done->getFieldAsUInt32(VID_USER_ID), id);
   EXPECT_TRUE(authenticated(peer));

   PortClient &wrong = connectEncrypted();
   ASSERT_EQ(rcc(login(wrong, L"otpuser", "first-step")), static_cast<uint32_t>(RCC_RADIUS_CHALLENGE));
   // The RADIUS server's refusal ends the login just as a wrong code does, so the right answer
   // after it comes too late.
   EXPECT_EQ(rcc(respond(wrong, L"135791")), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(rcc(respond(wrong, L"246810")), static_cast<uint32_t>(RCC_OUT_OF_STATE_REQUEST)) << "the refusal ended the login";
   EXPECT_FALSE(authenticated(wrong));
}

// Login completion: each method's outcome as its reply and its audit
// record show it, the server's settings and the reconnect token in the
// reply, and the modules and the login hook that may refuse a login.
namespace
{
// The message of the last "SECURITY" record of that outcome that holds the text; empty if none.
std::wstring Audited(AuditRecorder &recorder, bool success, const std::wstring &text)
{
   // Goes through all records and keeps the last match, so a later login wins over an earlier one.
   // An empty result means no such record, which is why callers compare with an empty text for
   // both presence and absence.
   std::wstring found;
   for (const std::shared_ptr<OVCPMessage> &record : recorder.records())
   {
      std::wstring message = AuditRecorder::field(*record, VID_MESSAGE);
      if ((AuditRecorder::field(*record, VID_SUBSYSTEM) == L"SECURITY") && ((record->getFieldAsUInt16(VID_SUCCESSFUL) != 0) == success) &&
          (message.find(text) != std::wstring::npos))
         found = message;
   }
   return found;
}

// Copies the field out of a local buffer, so the result does not depend on the message. The buffer
// has room for 1023 characters.
std::wstring Text(const OVCPMessage &message, uint32_t fieldId)
{
   wchar_t buffer[1024];
   return message.getFieldAsString(fieldId, buffer, 1024);
}

// A check of an ephemeral or service token does not spend it.
AuthenticationTokenType ReconnectTokenType(const OVCPMessage &reply, uint32_t *userId)
{
   // Starts from a type that no caller expects for a reconnect token. If the check fails, the type
   // and the user id of 0 both make the test fail.
   AuthenticationTokenType type = TOKEN_TYPE_SINGLE_USE;
   *userId = 0;
   if (!ConsumeAuthenticationToken(UserAuthenticationToken::parseW(Text(reply, VID_AUTH_TOKEN).c_str()), userId, &type))
      *userId = 0;
   return type;
}

// Issues a token directly, without a session, for the cases that need a given type. The text stays
// empty if none was issued.
std::wstring TokenText(uint32_t userId, AuthenticationTokenType type)
{
   std::shared_ptr<AuthenticationTokenDescriptor> token = IssueAuthenticationToken(userId, 600, type, nullptr, 0);
   wchar_t text[AUTH_TOKEN_TEXT_SIZE] = L"";
   if (token != nullptr)
      token->token.toStringW(text);
   return text;
}

bool Closed(const PortClient &peer)
{
   // The opposite default to authenticated(): a session that can no longer be found counts as
   // closed.
   bool closed = true;
   WithSession(peer.id, [&closed](ClientSession *session) { closed = (session->getFlags() & CS_CLOSING_MASK) != 0; });
   return closed;
}

// The answer of the module's check, changed by the tests between logins. It is atomic since the
// check runs on the server's side.
std::atomic<uint32_t> s_moduleAnswer{RCC_SUCCESS};
uint32_t ModuleLoginCheck(uint32_t, OVCPMessage *)
{
   return s_moduleAnswer;
}

// A module with the extra login check, answering what s_moduleAnswer holds.
class LoginCheckModule
{
 public:
   // Registers the module in the server's global list for as long as the object lives. The answer
   // starts as success, so the module refuses nothing until a test says so.
   LoginCheckModule()
   {
      OVMODULE *module = g_moduleList.addPlaceholder();
      wcscpy(module->name, L"LOGINCHECK");
      module->pfAdditionalLoginCheck = ModuleLoginCheck;
      s_moduleAnswer = RCC_SUCCESS;
   }
   // Clears the whole list, not just this module, so only one such object may exist at a time.
   // Copies are forbidden because the first one destroyed would unregister the module for the
   // other.
   ~LoginCheckModule() { g_moduleList.clear(); }
   LoginCheckModule(const LoginCheckModule &) = delete;
   LoginCheckModule &operator=(const LoginCheckModule &) = delete;
};

// The "Hook::Login" library script while it lives; use() changes its source.
class LoginHook
{
 public:
   LoginHook() = default;
   // The script is removed in the destructor's body, before the member environment it points to is
   // destroyed. No login can then run a script whose environment is gone.
   ~LoginHook() { use(nullptr); }
   LoginHook(const LoginHook &) = delete;
   LoginHook &operator=(const LoginHook &) = delete;

   void use(const wchar_t *source)
   {
      // Removing first means there is never more than one script of this name. A null source stops
      // here and leaves no hook, which differs from an empty source: that one adds an empty
      // script.
      GetServerScriptLibrary()->deleteScript(L"Hook::Login");
      if (source != nullptr)
         GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(1, uuid::generate(), L"Hook::Login", wcsdup(source), &m_env));
   }

 private:
   OVSL_ServerEnv m_env;
};

void SetUserFlag(uint32_t id, const char *flag)
{
   // Builds {"flags": {flag: true}} and leaves all other properties of the user out of the change.
   json_t *change = json_pack("{s:{s:b}}", "flags", flag, 1);
   json_t *before = nullptr, *after = nullptr;
   EXPECT_EQ(ModifyUserDatabaseObjectFromJson(id, change, &before, &after), static_cast<uint32_t>(RCC_SUCCESS)) << flag;
   json_decref(change);
   json_decref(before);
   json_decref(after);
}

// The user's stored columns, as the users are read back from the database.
void SetUserColumns(uint32_t id, const std::wstring &columns)
{
   // The order is needed: memory is written out, the row is changed, and the users are read again.
   // An update before the save could be overwritten or find no row, and without the reload the
   // server would keep the old values.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   SaveUsers(hdb, -1);
   DBConnectionPoolReleaseConnection(hdb);
   ExecuteSQL((L"UPDATE users SET " + columns + L" WHERE id=" + std::to_wstring(id)).c_str());
   ShutdownUsers();
   ASSERT_TRUE(LoadUsers());
}
} // namespace

TEST_F(LoginTest, PasswordLoginsAreRepliedAndAudited)
{
   // Spends grace logins until the user refuses to give another. It is handed to makeUser(), so it
   // runs under the database lock.
   auto noGraceLeft = [](User *user)
   {
      while (user->spendGraceLogin())
         ;
   };
   struct Case
   {
      const char *what;
      const wchar_t *name;
      const char *password;
      bool expired;
      std::function<void(User *)> change;
      uint32_t rcc;
   };
   // Each row has a user of its own, so no failure or spent grace login affects the next. The two
   // expired rows have the same right password and differ only in the grace logins left.
   const Case cases[] = {
       {"right password", L"pw-right", "pw-user", false, nullptr, RCC_SUCCESS},
       {"wrong password", L"pw-wrong", "pw-other", false, nullptr, RCC_ACCESS_DENIED},
       {"expired, grace logins left", L"pw-grace", "pw-user", true, nullptr, RCC_SUCCESS},
       {"expired, no grace login left", L"pw-nograce", "pw-user", true, noGraceLeft, RCC_NO_GRACE_LOGINS},
   };
   for (const Case &c : cases)
   {
      uint32_t id = makeUser(c.name, "pw-user", 0, c.change);
      if (c.expired)
         SetUserFlag(id, "changePassword");
      int32_t graceBefore = graceLoginsOf(id);
      AuditRecorder recorder;
      PortClient &peer = connectEncrypted();
      std::unique_ptr<OVCPMessage> reply = login(peer, c.name, c.password);
      ASSERT_EQ(rcc(reply), c.rcc) << c.what;
      std::wstring name(c.name);
      // Both texts stop where the client's description begins, so the check does not depend on how
      // the test client describes itself.
      std::wstring failed = L"User \"" + name + L"\" login failed with error code " + std::to_wstring(c.rcc) + L" (client info: ";
      std::wstring loggedIn = L"User \"" + name + L"\" logged in (language: en; client info: ";
      if (c.rcc != RCC_SUCCESS)
      {
         EXPECT_FALSE(reply->isFieldExist(VID_USER_ID)) << c.what;
         EXPECT_FALSE(reply->isFieldExist(VID_AUTH_TOKEN)) << c.what;
         EXPECT_NE(Audited(recorder, false, failed), L"") << c.what << recorder.dump();
         // A refused login must not also be recorded as a success; the accepted branch checks the
         // reverse.
         EXPECT_EQ(Audited(recorder, true, loggedIn), L"") << c.what;
         continue;
      }
      EXPECT_EQ(reply->getFieldAsUInt32(VID_USER_ID), id) << c.what;
      EXPECT_EQ(Text(*reply, VID_USER_NAME), name) << c.what;
      EXPECT_EQ(reply->getFieldAsUInt32(VID_SESSION_ID), static_cast<uint32_t>(peer.id)) << c.what;
      EXPECT_EQ(reply->getFieldAsInt16(VID_LOGIN_USER_STATE), c.expired ? 1 : 0) << c.what;
      if (c.expired)
      {
         // The spent grace login shows in the stored user and in the reply, and both must give the
         // count after this login.
         EXPECT_EQ(graceLoginsOf(id), graceBefore - 1) << c.what;
         EXPECT_EQ(reply->getFieldAsInt32(VID_GRACE_LOGIN_COUNT), graceBefore - 1) << c.what;
      }
      EXPECT_NE(Audited(recorder, true, loggedIn), L"") << c.what << recorder.dump();
      EXPECT_EQ(Audited(recorder, false, L"User \"" + name + L"\" login failed"), L"") << c.what;
   }
}

TEST_F(LoginTest, ACompletedLoginCarriesTheServerSettingsAndAReconnectToken)
{
   uint32_t id = makeUser(L"settings", "pw-settings");
   // A name and a width that differ from what is put back below, so the reply must have read the
   // settings and cannot have passed on a built-in value.
   ConfigWriteStr(L"Server.Name", L"Lab server", true);
   ConfigWriteInt(L"Objects.NetworkMaps.DefaultWidth", 2560, true);
   PortClient &peer = connectEncrypted();
   std::unique_ptr<OVCPMessage> reply = login(peer, L"settings", "pw-settings");
   // Put back before the first assertion that could end the test, so a failure does not leave them
   // to other tests.
   ConfigWriteStr(L"Server.Name", L"", true);
   ConfigWriteInt(L"Objects.NetworkMaps.DefaultWidth", 1920, true);
   ASSERT_EQ(rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));

   const std::pair<uint32_t, int32_t> numbers[] = {
       {VID_TEMPLATE_REMOVAL_GRACE_PERIOD, 0}, {VID_VIEW_REFRESH_INTERVAL, 300}, {VID_ALARM_LIST_DISPLAY_LIMIT, 4096},
       {VID_COMMAND_OUTPUT_TIMEOUT, 60},       {VID_NETMAP_DEFAULT_WIDTH, 2560}, {VID_NETMAP_DEFAULT_HEIGHT, 1080},
       {VID_LOGIN_REPLY_MARKER, 1},            {VID_AI_ASSISTANT_AVAILABLE, 0},  {VID_STRICT_STATUS_FLOW, 0},
   };
   for (const auto &[fieldId, value] : numbers)
   {
      // Presence is checked apart from the value, because several rows expect 0 and a missing
      // field should not pass for one.
      EXPECT_TRUE(reply->isFieldExist(fieldId)) << fieldId;
      EXPECT_EQ(reply->getFieldAsInt32(fieldId), value) << fieldId;
   }
   EXPECT_EQ(Text(*reply, VID_MAINTENANCE_PREDEFINED_PERIODS), L"1h,8h,1d");
   EXPECT_EQ(Text(*reply, VID_SERVER_NAME), L"Lab server");
   EXPECT_TRUE(reply->isFieldExist(VID_MESSAGE_OF_THE_DAY));
   EXPECT_FALSE(reply->isFieldExist(VID_ENABLE_COMPRESSION)) << "the client did not offer compression";
   WithSession(peer.id, [](ClientSession *session) { EXPECT_FALSE(session->isCompressionEnabled()); });

   uint32_t owner = 0;
   // Looking at an ephemeral token does not use it up, so the same token can log in just below.
   EXPECT_EQ(ReconnectTokenType(*reply, &owner), TOKEN_TYPE_EPHEMERAL);
   EXPECT_EQ(owner, id);
   PortClient &again = connectEncrypted();
   std::unique_ptr<OVCPMessage> reconnected = login(again, Text(*reply, VID_AUTH_TOKEN).c_str(), "", AUTH_TOKEN);
   ASSERT_EQ(rcc(reconnected), static_cast<uint32_t>(RCC_SUCCESS)) << "the reconnect token logs the user in";
   EXPECT_EQ(reconnected->getFieldAsUInt32(VID_USER_ID), id);

   PortClient &compressing = connectEncrypted();
   // The reply confirms compression only to a client that offered it. Both sides must agree, or
   // one would send frames the other does not take.
   std::unique_ptr<OVCPMessage> offered =
       login(compressing, L"settings", "pw-settings", AUTH_PASSWORD, [](OVCPMessage *msg) { msg->setField(VID_ENABLE_COMPRESSION, true); });
   ASSERT_EQ(rcc(offered), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(offered->getFieldAsInt16(VID_ENABLE_COMPRESSION), 1);
   WithSession(compressing.id, [](ClientSession *session) { EXPECT_TRUE(session->isCompressionEnabled()); });
}

// The reply that carries the reconnect token is dumped with the token masked:
// a log of the dump level gives no one a login.
TEST_F(LoginTest, TheLoginReplyIsDumpedWithoutItsToken)
{
   makeUser(L"dumped", "pw-dumped");
   // Capturing starts before the connection is made, so the whole login is in the log.
   LogCapture log(8);
   PortClient &peer = connectEncrypted();
   std::unique_ptr<OVCPMessage> reply = login(peer, L"dumped", "pw-dumped");
   ASSERT_EQ(rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
   std::wstring token = Text(*reply, VID_AUTH_TOKEN);
   // An empty token is found at position 0 of any text, which would make the search below fail for
   // the wrong reason.
   ASSERT_FALSE(token.empty());
   // The reply is dumped before it is sent.
   ASSERT_TRUE(log.contains(L"Message dump:"));
   std::string text = log.dump();
   EXPECT_EQ(text.find(std::string(token.begin(), token.end())), std::string::npos) << text;
   EXPECT_NE(text.find("********"), std::string::npos) << text;
}

// A compressed frame is taken only from a client that offered compression
// at login, and inflates no larger than a message may be. Every other one
// ends its session before the server inflates it: the server's memory stays
// where it was and the next login goes through.
TEST_F(LoginTest, CompressedFramesAreTakenOnlyAfterALoginThatOfferedThem)
{
   makeUser(L"packer", "pw-packer");
   // The largest area a message may have once its header is taken off the limit.
   const uint32_t maxArea = static_cast<uint32_t>(g_maxClientMessageSize) - OVCP_HEADER_SIZE;
   // 256 MiB in some 256 KiB, declared as it is, declared small, or a few bytes declaring 4 GiB.
   const std::vector<uint8_t> bomb = CompressedZerosFrame(CMD_KEEPALIVE, 256 << 20, 256 << 20);
   // The helper takes the size the data inflates to and then the size the header declares. This
   // frame inflates to 268435456 bytes but declares 4096, so trusting the declared size is not
   // enough. The next one does the reverse: 1024 bytes that declare 4294967280, which must not be
   // allocated.
   const std::vector<uint8_t> understatedBomb = CompressedZerosFrame(CMD_KEEPALIVE, 256 << 20, 4096);
   const std::vector<uint8_t> lie = CompressedZerosFrame(CMD_KEEPALIVE, 1024, 0xFFFFFFF0);
   const std::vector<uint8_t> atTheLimit = CompressedZerosFrame(CMD_KEEPALIVE, maxArea, maxArea);
   const std::vector<uint8_t> overTheLimit = CompressedZerosFrame(CMD_KEEPALIVE, maxArea + 8, maxArea + 8);
   OVCPMessage keepAlive(CMD_KEEPALIVE, 0);
   // A long run of one letter, so the request is an ordinary one that compresses well.
   keepAlive.setField(VID_MESSAGE, std::wstring(20000, L'k').c_str());
   const std::vector<uint8_t> request = CompressedWire(keepAlive);

   enum class Login
   {
      None,
      WithoutCompression,
      WithCompression
   };
   // The frame is held by reference, so the vectors above must outlive the table. `answered`
   // chooses between the only two outcomes, a reply or a closed session.
   struct Case
   {
      const char *name;
      bool encrypted;
      Login login;
      const std::vector<uint8_t> &frame;
      bool answered;
   };
   // The same ordinary request appears without a login, after a login that did not offer
   // compression, and after one that did; only the last is answered. The remaining rows with
   // compression try the size: exactly the limit passes, eight bytes more ends the session.
   const Case cases[] = {
       {"a bomb before login", false, Login::None, bomb, false},
       {"a bomb before login, encrypted", true, Login::None, bomb, false},
       {"4 GiB declared before login", false, Login::None, lie, false},
       {"a request before login", true, Login::None, request, false},
       {"a request after a login without compression", true, Login::WithoutCompression, request, false},
       {"a request after a login with compression", true, Login::WithCompression, request, true},
       {"a message's limit after a login with compression", true, Login::WithCompression, atTheLimit, true},
       {"beyond a message's limit", true, Login::WithCompression, overTheLimit, false},
       {"a bomb after a login with compression", true, Login::WithCompression, bomb, false},
       {"a bomb that declares little", true, Login::WithCompression, understatedBomb, false},
   };
   // The peak is reset after the frames are built, so that building them does not count as the
   // server's growth. Client and server share this process and its memory figure.
   ResetPeakResidentMemory();
   size_t peakBefore = PeakResidentMemory();
   for (const Case &c : cases)
   {
      PortClient &peer = c.encrypted ? connectEncrypted() : connect();
      if (c.login != Login::None)
      {
         bool offer = (c.login == Login::WithCompression);
         std::unique_ptr<OVCPMessage> reply =
             login(peer, L"packer", "pw-packer", AUTH_PASSWORD, [offer](OVCPMessage *msg) { msg->setField(VID_ENABLE_COMPRESSION, offer); });
         ASSERT_EQ(rcc(reply), static_cast<uint32_t>(RCC_SUCCESS)) << c.name;
      }
      // The id is written into a copy, since several cases share one frame.
      std::vector<uint8_t> frame = c.frame;
      uint32_t id = peer.client.newRequestId();
      // The header is in network byte order. A new id for each send lets waitForReply() find the
      // answer to this frame.
      reinterpret_cast<OVCP_MESSAGE *>(frame.data())->id = htonl(id);
      ASSERT_TRUE(peer.client.sendFrame(reinterpret_cast<const OVCP_MESSAGE *>(frame.data()))) << c.name;
      if (c.answered)
      {
         std::unique_ptr<OVCPMessage> reply = peer.client.waitForReply(id);
         EXPECT_EQ(rcc(reply), static_cast<uint32_t>(RCC_SUCCESS)) << c.name;
      }
      else
      {
         EXPECT_TRUE(peer.client.waitForClose()) << c.name << ": the session ends";
      }
   }
   size_t growth = PeakResidentMemory() - peakBefore;
   // The limit of 96 MiB lies well below the 256 MiB of a single inflated bomb, so inflating even
   // one of them would show.
   EXPECT_LT(growth, static_cast<size_t>(96) << 20) << "the server's peak memory grew by " << (growth >> 20) << " MiB";

   PortClient &next = connectEncrypted();
   EXPECT_EQ(rcc(login(next, L"packer", "pw-packer")), static_cast<uint32_t>(RCC_SUCCESS));
}

TEST_F(LoginTest, TokenLoginsSpendSingleUseTokensAndNeverCloseOtherSessions)
{
   uint32_t id = makeUser(L"holder", "pw-holder");
   // With this flag a password login closes the user's other sessions, which the test checks at
   // its end. The token logins before it must leave `first` open.
   SetUserFlag(id, "closeOtherSessions");
   PortClient &first = connectEncrypted();
   ASSERT_EQ(rcc(login(first, L"holder", "pw-holder")), static_cast<uint32_t>(RCC_SUCCESS));

   AuditRecorder recorder;
   std::wstring singleUse = TokenText(id, TOKEN_TYPE_SINGLE_USE);
   PortClient &byToken = connectEncrypted();
   std::unique_ptr<OVCPMessage> spent = login(byToken, singleUse.c_str(), "", AUTH_TOKEN);
   ASSERT_EQ(rcc(spent), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t owner = 0;
   // The reconnect token depends on the token used: a single-use one leads to an ephemeral token,
   // a persistent one to a service token.
   EXPECT_EQ(ReconnectTokenType(*spent, &owner), TOKEN_TYPE_EPHEMERAL);
   EXPECT_NE(Audited(recorder, true, L"User \"holder\" logged in"), L"");
   PortClient &replay = connectEncrypted();
   EXPECT_EQ(rcc(login(replay, singleUse.c_str(), "", AUTH_TOKEN)), static_cast<uint32_t>(RCC_ACCESS_DENIED)) << "a spent single-use token";
   // A spent token no longer leads to a user, so the record has no name to give. The space after
   // the 2 keeps longer codes that begin with 2 from matching.
   EXPECT_NE(Audited(recorder, false, L"User \"(null)\" login failed with error code 2 "), L"") << recorder.dump();

   PortClient &persistent = connectEncrypted();
   std::unique_ptr<OVCPMessage> service = login(persistent, TokenText(id, TOKEN_TYPE_PERSISTENT).c_str(), "", AUTH_TOKEN);
   ASSERT_EQ(rcc(service), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(ReconnectTokenType(*service, &owner), TOKEN_TYPE_SERVICE);
   EXPECT_EQ(owner, id);
   // Checked after the third login, so both token logins had their chance to close something.
   EXPECT_FALSE(Closed(first));
   EXPECT_FALSE(Closed(byToken));

   // The user's setting applies to a password login.
   PortClient &last = connectEncrypted();
   ASSERT_EQ(rcc(login(last, L"holder", "pw-holder")), static_cast<uint32_t>(RCC_SUCCESS));
   // Sessions are closed in the background, hence the wait of up to 10 seconds. All three older
   // ones must go, token sessions included, while the one that just logged in stays.
   EXPECT_TRUE(WaitUntil([&] { return Closed(first) && Closed(byToken) && Closed(persistent); }, 10000));
   EXPECT_FALSE(Closed(last));
}

TEST_F(LoginTest, ModulesAndTheLoginHookMayRefuseALogin)
{
   uint32_t id = makeUser(L"hooked", "pw-hooked");
   LoginCheckModule module;
   LoginHook hook;
   struct Case
   {
      const char *what;
      uint32_t moduleAnswer;
      const wchar_t *hook; // null: no hook script
      uint32_t rcc;
      const wchar_t *logged;
   };
   // The rows fix how the two checks combine. The hook runs even after a module refused: its false
   // replaces the module's code with RCC_ACCESS_DENIED, but its true does not lift the refusal. A
   // hook refuses with false or 0, not with null. A missing or empty script, or one that fails at
   // run time, lets the login through.
   const Case cases[] = {
       {"no hook, module accepts", RCC_SUCCESS, nullptr, RCC_SUCCESS, L"Login hook script not found"},
       {"empty hook", RCC_SUCCESS, L"", RCC_SUCCESS, L"Login hook script is empty"},
       {"module refuses", RCC_ACCOUNT_DISABLED, nullptr, RCC_ACCOUNT_DISABLED, L"Login blocked by module LOGINCHECK (rcc=60)"},
       {"module refuses, hook accepts", RCC_ACCOUNT_DISABLED, L"return true;", RCC_ACCOUNT_DISABLED, L"Login blocked by module"},
       {"module refuses, hook refuses", RCC_ACCOUNT_DISABLED, L"return false;", RCC_ACCESS_DENIED, L"Login blocked by hook script"},
       {"hook returns false", RCC_SUCCESS, L"return false;", RCC_ACCESS_DENIED, L"Login blocked by hook script"},
       {"hook returns 0", RCC_SUCCESS, L"return 0;", RCC_ACCESS_DENIED, L"Login blocked by hook script"},
       {"hook returns null", RCC_SUCCESS, L"return null;", RCC_SUCCESS, nullptr},
       {"hook sees the session and the user", RCC_SUCCESS, L"return ($session != null) && ($user->name == \"hooked\");", RCC_SUCCESS, nullptr},
       {"hook sees the session as the login has not completed it",
        RCC_SUCCESS,
        L"s = $session; return (s->loginName == \"\") && (s->name == \"<not logged in>\") && ((s->flags & 0x80) == 0) && "
        L"(s->userId == $user->id) && (s->user->name == \"hooked\") && (s->workstation != \"\") && (s->webServerAddress == \"\") && "
        L"(s->loginTime > 0) && (classof($user) == \"User\") && ($user->email == \"\");",
        RCC_SUCCESS, nullptr},
       {"hook refuses the user by name", RCC_SUCCESS, L"return $user->name != \"hooked\";", RCC_ACCESS_DENIED, nullptr},
       {"hook fails at run time", RCC_SUCCESS, L"return NoSuchFunction();", RCC_SUCCESS, L"Login hook script execution error ("},
   };
   for (const Case &c : cases)
   {
      s_moduleAnswer = c.moduleAnswer;
      // The script is replaced before the connection is made, so each login runs the source of its
      // own row.
      hook.use(c.hook);
      AuditRecorder recorder;
      LogCapture log(4);
      PortClient &peer = connectEncrypted();
      std::unique_ptr<OVCPMessage> reply = login(peer, L"hooked", "pw-hooked");
      EXPECT_EQ(rcc(reply), c.rcc) << c.what;
      EXPECT_EQ(authenticated(peer), c.rcc == RCC_SUCCESS) << c.what;
      if (c.logged != nullptr)
         EXPECT_TRUE(log.contains(c.logged)) << c.what << log.dump();
      if (c.rcc == RCC_SUCCESS)
      {
         EXPECT_EQ(reply->getFieldAsUInt32(VID_USER_ID), id) << c.what;
         EXPECT_NE(Audited(recorder, true, L"User \"hooked\" logged in"), L"") << c.what;
      }
      else
      {
         EXPECT_FALSE(reply->isFieldExist(VID_USER_ID)) << c.what;
         // The trailing space ends the number, so an expected 6 would not be satisfied by a record
         // that says 60.
         EXPECT_NE(Audited(recorder, false, L"User \"hooked\" login failed with error code " + std::to_wstring(c.rcc) + L" "), L"")
             << c.what << recorder.dump();
      }
      // A script error must be reported in the failing case and in no other. The case is
      // recognised by its label, so that text and the one in the table have to change together.
      bool reported = log.contains(L"context=Login name=Hook::Login");
      EXPECT_EQ(reported, strcmp(c.what, "hook fails at run time") == 0) << c.what;
   }
}

// The signature covers the challenge of the session's last server
// information; every attempt draws a new one, so a signature that was good
// once is refused the second time.
TEST_F(LoginTest, ACertificateSignatureIsGoodForOneAttempt)
{
   OpenSSLFolder folder;
   ASSERT_TRUE(folder.makeCA("users"));
   ASSERT_TRUE(folder.issue("users", "certlogin", "/O=Example/CN=certlogin"));
   ASSERT_TRUE(folder.issue("users", "intruder", "/O=Example/CN=intruder"));
   // The login sends the certificate in binary DER form, while the tool issues it as text.
   ASSERT_TRUE(folder.run("x509 -in certlogin.crt -outform DER -out certlogin.der"));
   std::string certificate = folder.read("certlogin.der");
   // The list is filled first and the store built from it after, so that certificates of this
   // test's authority, and no other, are trusted.
   g_trustedCertificates.clear();
   g_trustedCertificates.add(folder.widePath("users.crt").c_str());
   LoadTrustedCertificateStore();
   uint32_t id = makeUser(L"certlogin", "pw-cert");
   // Switches the user to certificate login through the stored columns, since makeUser() only
   // makes password users.
   SetUserColumns(id, L"auth_method=2,cert_mapping_method=2");
   LoginCheckModule module;

   PortClient &peer = connectEncrypted();
   std::string signature;
   // Asking for server information draws a new challenge for this session. It is signed with the
   // named key, and the result stays in `signature` for the steps that follow. An ASSERT in here
   // ends the lambda, not the test.
   auto signChallenge = [&](const char *signer)
   {
      OVCPMessage info(CMD_GET_SERVER_INFO, 0);
      std::unique_ptr<OVCPMessage> reply = peer.client.request(&info);
      ASSERT_NE(reply, nullptr);
      uint8_t challenge[256];
      ASSERT_EQ(reply->getFieldAsBinary(VID_CHALLENGE, challenge, sizeof(challenge)), sizeof(challenge));
      folder.write("challenge.bin", std::string(reinterpret_cast<char *>(challenge), sizeof(challenge)));
      ASSERT_TRUE(folder.run(std::string("dgst -sha1 -sign ") + signer + ".key -out login.sig challenge.bin"));
      signature = folder.read("login.sig");
   };
   struct Step
   {
      const char *what;
      const char *signer; // null: the last signature again
      bool withCertificate;
      bool withSignature;
      uint32_t moduleAnswer;
      uint32_t rcc;
   };
   // The steps share one session and their order matters. The module refuses a login whose
   // signature was right. Sending that signature again then fails, although the module now
   // accepts, because the attempt used up the challenge. The last step signs a new one and passes.
   const Step steps[] = {
       {"no certificate", "certlogin", false, true, RCC_SUCCESS, RCC_CERTIFICATE_INVALID},
       {"no signature", "certlogin", true, false, RCC_SUCCESS, RCC_INVALID_REQUEST},
       {"another key's signature", "intruder", true, true, RCC_SUCCESS, RCC_ACCESS_DENIED},
       {"valid, refused by a module", "certlogin", true, true, RCC_ACCOUNT_DISABLED, RCC_ACCOUNT_DISABLED},
       {"the same signature again", nullptr, true, true, RCC_SUCCESS, RCC_ACCESS_DENIED},
       {"valid", "certlogin", true, true, RCC_SUCCESS, RCC_SUCCESS},
   };
   for (const Step &step : steps)
   {
      if (step.signer != nullptr)
         signChallenge(step.signer);
      s_moduleAnswer = step.moduleAnswer;
      // Refused attempts count for the address and name, so a step waits for the delay to pass.
      // Otherwise a valid signature could be refused unchecked.
      waitOutBackoff(L"127.0.0.1", L"certlogin");
      AuditRecorder recorder;
      std::unique_ptr<OVCPMessage> reply = login(peer, L"certlogin", "", 1,
                                                 [&](OVCPMessage *msg)
                                                 {
                                                    if (step.withCertificate)
                                                       msg->setField(VID_CERTIFICATE, reinterpret_cast<const uint8_t *>(certificate.data()),
                                                                     certificate.size());
                                                    if (step.withSignature)
                                                       msg->setField(VID_SIGNATURE, reinterpret_cast<const uint8_t *>(signature.data()),
                                                                     signature.size());
                                                 });
      EXPECT_EQ(rcc(reply), step.rcc) << step.what;
      if (step.rcc == RCC_SUCCESS)
      {
         EXPECT_EQ(reply->getFieldAsUInt32(VID_USER_ID), id) << step.what;
         EXPECT_NE(Audited(recorder, true, L"User \"certlogin\" logged in"), L"") << step.what;
      }
      else
      {
         EXPECT_NE(Audited(recorder, false, L"User \"certlogin\" login failed with error code " + std::to_wstring(step.rcc) + L" "), L"")
             << step.what << recorder.dump();
      }
   }
   // The trusted list is global, so it is emptied and the store rebuilt for later tests.
   g_trustedCertificates.clear();
   LoadTrustedCertificateStore();
}

// Tickets of Debian's CAS server for user "test"; each is good once.
TEST_F(LoginTest, AnSSOTicketLogsItsUserInOnce)
{
   // Asking the map for a missing name yields an empty text, so an unset environment ends in the
   // assertion with its message.
   std::map<std::string, std::string> peers = ReadPeerEnvironment("ORVANE_TEST_CAS_ENV");
   ASSERT_FALSE(peers["CAS_TLS_PORT"].empty()) << "no CAS test peers (ORVANE_TEST_CAS_ENV)";
   const char service[] = "https://orvane.test/ovmc";
   const std::pair<const wchar_t *, std::string> settings[] = {
       {L"CAS.Host", "127.0.0.1"}, {L"CAS.Port", peers["CAS_TLS_PORT"]},        {L"CAS.Service", service},
       {L"CAS.ValidateURL", "/cas/serviceValidate"}, {L"CAS.TrustedCACert", peers["CAS_CA_FILE"]},
   };
   for (const auto &[name, value] : settings)
      ConfigWriteStr(name, std::wstring(value.begin(), value.end()).c_str(), true);
   // The written settings take effect only once they are read in again, here and when the host is
   // cleared at the end.
   CASReadSettings();
   // The script logs in at the CAS server and prints the ticket. CAS binds a ticket to the service
   // it was issued for, so this service must equal the one in the settings.
   std::string command = "/usr/bin/python3 " CMAKE_CURRENT_SOURCE_DIR "/cas-login.py " + peers["CAS_HTTP_PORT"] + " '" + service + "'";
   std::string ticket = CommandOutput(command);
   // Service tickets begin with "ST-". Anything else is output of a failed script, which the
   // message then shows.
   ASSERT_EQ(ticket.compare(0, 3, "ST-"), 0) << ticket;
   // The ticket names the user "test", who must exist here. The password is never used.
   uint32_t id = makeUser(L"test", "pw-unused");

   struct Case
   {
      const char *what;
      std::string ticket;
      uint32_t rcc;
   };
   const Case cases[] = {
       {"valid ticket", ticket, RCC_SUCCESS},
       {"the same ticket again", ticket, RCC_ACCESS_DENIED},
       {"made-up ticket", "ST-1-madeup", RCC_ACCESS_DENIED},
   };
   for (const Case &c : cases)
   {
      AuditRecorder recorder;
      PortClient &peer = connectEncrypted();
      // The name is left empty because the user is known only from the validated ticket, which
      // travels in the password field.
      std::unique_ptr<OVCPMessage> reply = login(peer, L"", c.ticket.c_str(), 2);
      EXPECT_EQ(rcc(reply), c.rcc) << c.what;
      if (c.rcc == RCC_SUCCESS)
      {
         EXPECT_EQ(reply->getFieldAsUInt32(VID_USER_ID), id) << c.what;
         EXPECT_EQ(Text(*reply, VID_USER_NAME), L"test") << c.what;
         EXPECT_NE(Audited(recorder, true, L"User \"test\" logged in"), L"") << c.what << recorder.dump();
      }
      else
      {
         EXPECT_FALSE(authenticated(peer)) << c.what;
         // The text starts after the name, since a refused ticket gives no user to name.
         EXPECT_NE(Audited(recorder, false, L"login failed with error code 2 "), L"") << c.what << recorder.dump();
      }
   }
   ConfigWriteStr(L"CAS.Host", L"", true);
   CASReadSettings();
}

// What a login costs and where it is recorded from, whoever asks.
namespace
{
std::string Repeated(const char *piece, size_t count)
{
   std::string text;
   for (size_t i = 0; i < count; i++)
      text += piece;
   return text;
}
} // namespace

// Sessions of one address side by side are one key: its delays space out
// the attempts that are checked, as they would one session's, and only
// those are audited.
TEST_F(LoginTest, ParallelSessionsOfOneAddressGetNoMoreGuessesThanOne)
{
   makeUser(L"target", "pw-target");
   constexpr int SESSIONS = 12;
   std::vector<PortClient *> peers;
   // All connections are ready before the clock starts, so the threads compete with nothing but
   // their logins.
   for (int i = 0; i < SESSIONS; i++)
      peers.push_back(&connectEncryptedFrom("127.0.0.5"));
   AuditRecorder recorder;
   uint64_t before = PasswordChecksSoFar();
   int64_t start = GetMonotonicClockTime();
   // Sized in advance, so each thread writes to its own element without a lock. `i` is captured by
   // value because the loop goes on changing it.
   std::vector<uint32_t> results(SESSIONS);
   std::vector<std::thread> threads;
   for (int i = 0; i < SESSIONS; i++)
      threads.emplace_back([&, i] { results[i] = rcc(login(*peers[i], L"target", "guess")); });
   for (std::thread &t : threads)
      t.join();
   // Measured around all threads, so every check falls within the time used for the bound.
   int64_t elapsed = GetMonotonicClockTime() - start;
   uint64_t checked = PasswordChecksSoFar() - before;
   for (uint32_t result : results)
      EXPECT_EQ(result, static_cast<uint32_t>(RCC_ACCESS_DENIED));
   // An upper bound, since how many attempts are admitted depends on timing. It grows with the
   // time the threads took, so a slow machine does not make the test fail.
   EXPECT_LE(checked, SerialAdmissionsWithin(elapsed)) << "in " << elapsed << " ms";
   EXPECT_GT(GetLoginBackoffDelay(InetAddress::parse(L"127.0.0.5"), L"target"), 0u) << "each checked attempt counted";
   size_t audited = 0;
   for (const std::shared_ptr<OVCPMessage> &record : recorder.records())
      audited += (AuditRecorder::field(*record, VID_MESSAGE).find(L"User \"target\" login failed") != std::wstring::npos) ? 1 : 0;
   // Refused attempts reply with the same code as checked ones. The records tell them apart: as
   // many failures as password hashes were run.
   EXPECT_EQ(audited, checked) << "a refused attempt is not audited";
}

// Each login by password costs one hash, whether the name is known or not.
TEST_F(LoginTest, EveryPasswordLoginCostsOneHash)
{
   makeUser(L"known", "pw-known");
   makeUser(L"service", "pw-service", 0, [](User *user) { user->addFlags(UF_SERVICE_ACCOUNT); });
   makeUser(L"tokens-only", "pw-tokens", 0, [](User *user) { user->addFlags(UF_TOKEN_AUTH_ONLY); });
   // One login with an unknown name goes ahead of the counting, so work done only the first time
   // cannot add to a row's count.
   PortClient &warmUp = connectEncrypted();
   EXPECT_EQ(rcc(login(warmUp, L"nobody-at-all", "pw")), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   struct Case
   {
      const wchar_t *name;
      const char *password;
      uint32_t rcc;
   };
   // The rows include a name that does not exist and two users whose right password is refused
   // because of a flag. If one of them skipped the hash, its faster reply would show what kind of
   // name it is.
   const Case cases[] = {
       {L"nobody", "pw-known", RCC_ACCESS_DENIED},
       {L"service", "pw-service", RCC_ACCESS_DENIED},
       {L"tokens-only", "pw-tokens", RCC_ACCESS_DENIED},
       {L"known", "pw-wrong", RCC_ACCESS_DENIED},
       {L"known", "pw-known", RCC_SUCCESS},
   };
   for (const Case &c : cases)
   {
      PortClient &peer = connectEncrypted();
      uint64_t before = PasswordChecksSoFar();
      EXPECT_EQ(rcc(login(peer, c.name, c.password)), c.rcc) << c.name;
      // Exactly one: 0 would mean a refusal without a check, 2 a repeated one.
      EXPECT_EQ(PasswordChecksSoFar() - before, 1u) << c.name;
   }
}

// A web client's word on where its user sits goes into the audit record
// only beside the address that connected.
TEST_F(LoginTest, ADeclaredWebClientAddressIsAuditedBesideTheConnectedOne)
{
   makeUser(L"declared", "pw-declared");
   // The second text already ends in brackets like those the server adds. The connected address
   // must still follow it, so the end of the recorded workstation can be relied on.
   const wchar_t *declared[] = {L"10.9.9.9", L"10.9.9.9 (spoofed)"};
   for (const wchar_t *address : declared)
   {
      // Both the refused and the accepted login are looked at, since each writes a record of its
      // own.
      for (const char *password : {"pw-wrong", "pw-declared"})
      {
         AuditRecorder recorder;
         PortClient &peer = connectEncryptedFrom("127.0.0.6");
         login(peer, L"declared", password, AUTH_PASSWORD,
               [address](OVCPMessage *msg)
               {
                  msg->setField(VID_CLIENT_TYPE, static_cast<uint16_t>(1));
                  msg->setField(VID_CLIENT_ADDRESS, address);
               });
         std::wstring workstation;
         for (const std::shared_ptr<OVCPMessage> &record : recorder.records())
            if (AuditRecorder::field(*record, VID_MESSAGE).find(L"User \"declared\"") != std::wstring::npos)
               workstation = AuditRecorder::field(*record, VID_WORKSTATION);
         EXPECT_EQ(workstation, std::wstring(address) + L" (via 127.0.0.6)") << password << "\n" << recorder.dump();
      }
   }
}

// Passwords are at most 255 bytes of UTF-8 when they are set and when they
// are given: a longer one is refused, never cut to that length.
TEST_F(LoginTest, PasswordsLongerThanTheLimitAreRefusedWhenSetAndGiven)
{
   // Setting another user's password takes the right to manage users.
   makeUser(L"manager", "pw-manager", SYSTEM_ACCESS_MANAGE_USERS);
   uint32_t target = makeUser(L"long", "pw-before");
   PortClient &manager = connectEncrypted();
   ASSERT_EQ(rcc(login(manager, L"manager", "pw-manager")), static_cast<uint32_t>(RCC_SUCCESS));
   struct Case
   {
      const char *what;
      std::string password;
      uint32_t setRcc;
   };
   // The limit counts bytes, not characters: 127 two-byte characters and one letter make 255 bytes
   // and pass, while 128 of them make 256 and are refused.
   const Case cases[] = {
       {"255 bytes", Repeated("a", 255), RCC_SUCCESS},
       {"255 bytes of two-byte characters and one", Repeated("\xC3\xA9", 127) + "a", RCC_SUCCESS},
       {"256 bytes", Repeated("a", 256), RCC_INVALID_ARGUMENT},
       {"256 bytes of two-byte characters", Repeated("\xC3\xA9", 128), RCC_INVALID_ARGUMENT},
       {"300 bytes", Repeated("a", 300), RCC_INVALID_ARGUMENT},
   };
   // The password in force, which changes only when a set request succeeds. Refused rows therefore
   // go on testing the last accepted one.
   std::string current = "pw-before";
   for (const Case &c : cases)
   {
      OVCPMessage set(CMD_SET_PASSWORD, 0);
      set.setField(VID_USER_ID, target);
      set.setFieldFromUtf8String(VID_PASSWORD, c.password.c_str());
      EXPECT_EQ(rcc(manager.client.request(&set)), c.setRcc) << c.what;
      if (c.setRcc == RCC_SUCCESS)
         current = c.password;
      PortClient &peer = connectEncrypted();
      // For a 255-byte password this sends 259 bytes. If the server cut it to 255, the rest would
      // match and the login would succeed.
      EXPECT_EQ(rcc(login(peer, L"long", (current + "tail").c_str())), static_cast<uint32_t>(RCC_ACCESS_DENIED)) << c.what;
      // A refused password must not have been stored in part, so logging in with it fails as well.
      EXPECT_EQ(rcc(login(peer, L"long", c.password.c_str())), (c.setRcc == RCC_SUCCESS) ? RCC_SUCCESS : RCC_ACCESS_DENIED) << c.what;
   }

   // A hash made of a longer password before the limit held matches nothing.
   std::string older = Repeated("b", 300);
   // makeUser() sets the password on the user directly, not by CMD_SET_PASSWORD, so the check of
   // that request does not stop the 300 bytes. The login with the same text must still be refused.
   makeUser(L"older", older.c_str());
   PortClient &peer = connectEncrypted();
   EXPECT_EQ(rcc(login(peer, L"older", older.c_str())), static_cast<uint32_t>(RCC_ACCESS_DENIED));
}
