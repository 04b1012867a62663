// The core's own web API routes against curl on 127.0.0.1, for users of a
// database made by the creation script: the description at the root, the
// high-availability status with and without a lease manager, password
// logins and their audit records, the two steps of a login with a code sent
// through a message method (each request answered once, expiry on a clock
// the test moves), logout revoking the token, the back-off that answers a
// flood of wrong logins at once, what a password check costs and the
// longest password.
#include "audit-recorder.h"
#include "core-db-environment.h"
#include "login-admissions.h"
#include "security/userdb-internal.h"
#include "socket-table.h"
#include "wait-until.h"
#include "webapi-builtin-routes.h"
#include "webapi-curl.h"

#include "kernel/ha-lease.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-2fa.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>
#include <ovcore-sessions.h>
#include <ovinetaddr.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovtime.h>

#include <jansson.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::atomic<time_t> s_now{1700000000};
time_t TestClock()
{
   return s_now;
}

std::mutex s_codeLock;
std::wstring s_lastMessage;
void KeepCodeMessage(const wchar_t *, wchar_t *, const wchar_t *, const wchar_t *body)
{
   std::lock_guard<std::mutex> guard(s_codeLock);
   s_lastMessage = body;
}

// The six digits after the backquote of the last code message.
std::string SentCode()
{
   std::lock_guard<std::mutex> guard(s_codeLock);
   size_t start = s_lastMessage.find(L'`');
   std::wstring code = (start == std::wstring::npos) ? L"" : s_lastMessage.substr(start + 1, 6);
   return std::string(code.begin(), code.end());
}

uint32_t MakeUser(const wchar_t *name, const std::function<void(User *)> &change = nullptr)
{
   uint32_t id = 0;
   EXPECT_EQ(CreateNewUser(name, false, &id), static_cast<uint32_t>(RCC_SUCCESS)) << name;
   UserDatabaseLock().writeLock();
   User *user = FindUserLocked(id);
   user->setPassword("pw-web", true, true);
   if (change)
      change(user);
   UserDatabaseLock().unlock();
   return id;
}

// The body as JSON, null when it is not.
struct Document
{
   json_t *root;
   explicit Document(const std::string &text) : root(json_loads(text.c_str(), 0, nullptr)) {}
   ~Document() { json_decref(root); }
   json_t *operator[](const char *key) const { return json_object_get(root, key); }
   std::string text(const char *key) const { return json_string_value((*this)[key]) ?: ""; }
};

Reply PostJson(const std::string &body, const std::string &path = "/v1/login", const std::string &extra = "")
{
   return Curl("-H 'Content-Type: application/json' -A web-test " + extra + " -d '" + body + "'", path);
}

Reply Login(const char *name, const char *password, const char *method = nullptr)
{
   std::string body = std::string("{\"username\":\"") + name + "\",\"password\":\"" + password + "\"";
   if (method != nullptr)
      body += std::string(",\"method\":\"") + method + "\"";
   return PostJson(body + "}");
}

Reply Answer(const std::string &requestId, const std::string &response)
{
   return PostJson("{\"requestId\":" + requestId + ",\"response\":\"" + response + "\"}");
}
} // namespace

class WebApiLoginTest : public testing::Test
{
 protected:
   // Few, so that a handful of requests that each held one would hold them all.
   static constexpr uint32_t WEB_WORKERS = 4;

   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      ConfigWriteInt(L"Server.Security.PasswordHash.MemoryCostKB", 1024, true);
      ConfigWriteInt(L"Server.Security.PasswordHash.TimeCost", 2, true);
      ConfigWriteInt(L"Server.Security.IntruderLockoutThreshold", 0, true);
      ConfigWriteStr(L"Server.Security.2FA.EnforceForAll", L"0", true);
      ASSERT_TRUE(LoadUsers());
      Set2FAMessageSender(KeepCodeMessage);
      ASSERT_EQ(Modify2FAMethod(L"texts", L"Message", L"", "ChannelName = sms\n"), static_cast<uint32_t>(RCC_SUCCESS));
      SetWebLoginClock(TestClock);
      ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/Port", static_cast<uint32_t>(0)));
      ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/ThreadPoolSize", WEB_WORKERS));
      ASSERT_TRUE(InitRestAPI());
      StartRestAPIServer();
      ASSERT_NE(GetRestAPIPort(), 0);
   }
   static void TearDownTestSuite()
   {
      ShutdownRestAPI();
      SetWebLoginClock(nullptr);
      ShutdownUsers();
   }

   // A challenged first step of the texted user; its request ID, quoted.
   static std::string challenged()
   {
      Reply reply = Login("texted", "pw-web", "texts");
      EXPECT_EQ(reply.status, 401) << reply.body;
      Document body(reply.body);
      EXPECT_EQ(body.text("method"), "texts");
      return "\"" + body.text("requestId") + "\"";
   }
};

TEST_F(WebApiLoginTest, TheRootDescribesTheApi)
{
   Reply reply = Curl("", "/");
   EXPECT_EQ(reply.status, 200);
   EXPECT_EQ(reply.body.rfind("{\"description\": \"Orvane web service API\", \"version\": \"", 0), 0u) << reply.body;
   EXPECT_NE(reply.body.find(", \"apiVersion\": 1}"), std::string::npos) << reply.body;
   EXPECT_NE(reply.headers.find("Content-Type: application/json\r\n"), std::string::npos) << reply.headers;
}

TEST_F(WebApiLoginTest, TheHAStatusFollowsReadinessAndTheLease)
{
   ClearServerFlag(AF_SERVER_INITIALIZED);
   EXPECT_EQ(Curl("", "/v1/ha/status").body, "{\"clusterMode\": false, \"ready\": false, \"role\": \"starting\"}");
   SetServerFlag(AF_SERVER_INITIALIZED);
   EXPECT_EQ(Curl("", "/v1/ha/status").body, "{\"clusterMode\": false, \"ready\": true, \"role\": \"active\"}");

   // A standby node: still served, with the lease manager's role.
   LoadClusterMode(true);
   ClearServerFlag(AF_SERVER_INITIALIZED);
   HALeaseManager manager(uuid(), L"", nullptr, HALeaseTiming{1, 3, 1});
   HASetLeaseManager(&manager);
   Reply standby = Curl("", "/v1/ha/status");
   EXPECT_EQ(Login("nobody", "x").status, 503) << "logins wait for the active role";
   HASetLeaseManager(nullptr);
   LoadClusterMode(false);
   EXPECT_EQ(standby.status, 200);
   EXPECT_EQ(standby.body.rfind("{\"clusterMode\": true, \"ready\": false, \"role\": \"standby\", \"term\": ", 0), 0u) << standby.body;
   EXPECT_NE(standby.body.find("\"dataCollectionFeed\": {\"enabled\": "), std::string::npos) << standby.body;
}

TEST_F(WebApiLoginTest, PasswordLoginsAnswerAndAreAudited)
{
   uint32_t plain = MakeUser(L"plain");
   uint32_t changer = MakeUser(L"changer", [](User *user) { user->addFlags(UF_CHANGE_PASSWORD); });
   int32_t changerGrace = 0;
   for (const auto &copy : FindUserDBObjects({changer}))
      changerGrace = static_cast<const User &>(*copy).getGraceLogins();

   struct Case
   {
      const char *body;
      int status;
      const char *bodyPart;
      const wchar_t *audited;
   };
   const Case cases[] = {
       {"", 400, "", nullptr},
       {"not json", 400, "", nullptr},
       {"{\"password\":\"pw-web\"}", 400, "", nullptr},
       {"{\"username\":\"plain\",\"password\":7}", 400, "", nullptr},
       {"{\"username\":\"plain\",\"password\":\"wrong\"}", 403, "{\"errorCode\": 2, \"reason\": \"Access denied\"}",
        L"[SECURITY] failure user %u: User \"plain\" login failed with error code 2 (client info: web-test)"},
       {"{\"username\":\"plain\",\"password\":\"pw-web\"}", 201, "\"changePassword\": false",
        L"[SECURITY] success user %u: User \"plain\" logged in (language: ; client info: web-test)"},
       {"{\"username\":\"changer\",\"password\":\"pw-web\"}", 201, "\"changePassword\": true", nullptr},
   };
   for (const Case &c : cases)
   {
      AuditRecorder recorder;
      Reply reply = PostJson(c.body);
      EXPECT_EQ(reply.status, c.status) << c.body;
      EXPECT_NE(reply.body.find(c.bodyPart), std::string::npos) << c.body << ": " << reply.body;
      if (c.audited != nullptr)
      {
         wchar_t line[256];
         swprintf(line, 256, c.audited, plain);
         EXPECT_TRUE(recorder.contains(line)) << c.body << "\n" << recorder.dump();
      }
      else
         EXPECT_EQ(recorder.records().empty(), c.status != 201) << c.body << "\n" << recorder.dump();
   }

   Document changed(Login("changer", "pw-web").body);
   EXPECT_EQ(json_integer_value(changed["graceLogins"]), changerGrace - 2) << "each login spends one";
   Document plainLogin(Login("plain", "pw-web").body);
   EXPECT_EQ(plainLogin.text("token").size(), AUTH_TOKEN_TEXT_SIZE - 1);
   EXPECT_EQ(json_integer_value(plainLogin["userId"]), plain);
   EXPECT_TRUE(json_is_null(plainLogin["fullName"]));
}

TEST_F(WebApiLoginTest, ASecondFactorIsAskedForAndEachRequestIsAnsweredOnce)
{
   uint32_t id = MakeUser(L"texted", [](User *user) { user->set2FABinding(L"texts", "{\"Recipient\":\"+111\"}"); });

   Reply unchosen = Login("texted", "pw-web");
   EXPECT_EQ(unchosen.status, 401);
   EXPECT_NE(unchosen.headers.find("WWW-Authenticate: 2FA texts\r\n"), std::string::npos) << unchosen.headers;
   EXPECT_EQ(unchosen.body, "{\"methods\": [\"texts\"]}");

   Reply asked = Login("texted", "pw-web", "texts");
   ASSERT_EQ(asked.status, 401);
   Document challenge(asked.body);
   std::string requestId = challenge.text("requestId");
   EXPECT_NE(asked.headers.find("WWW-Authenticate: 2FA texts=" + requestId + "+"), std::string::npos) << asked.headers;
   EXPECT_TRUE(json_is_null(challenge["qrLabel"]));

   AuditRecorder recorder;
   Reply accepted = Answer("\"" + requestId + "\"", SentCode());
   EXPECT_EQ(accepted.status, 201) << accepted.body;
   EXPECT_NE(Document(accepted.body).text("token"), "");
   EXPECT_TRUE(recorder.contains(L"User \"texted\" logged in")) << recorder.dump();
   EXPECT_EQ(Answer("\"" + requestId + "\"", SentCode()).status, 403) << "answered once";

   std::string wrongId = challenged();
   Reply wrong = Answer(wrongId, "000000x");
   EXPECT_EQ(wrong.status, 403);
   EXPECT_EQ(wrong.body, "{}");
   wchar_t failed[128];
   swprintf(failed, 128, L"failure user %u: User \"texted\" login failed with error code %u", id, RCC_2FA_FAILED);
   EXPECT_TRUE(recorder.contains(failed)) << recorder.dump();
   EXPECT_EQ(Answer(wrongId, SentCode()).status, 403) << "a wrong answer consumes the request";

   std::string missing = challenged();
   EXPECT_EQ(PostJson("{\"requestId\":" + missing + "}").status, 400);
   EXPECT_EQ(Answer(missing, SentCode()).status, 403);
   EXPECT_EQ(Answer("7", "123456").status, 403) << "a number is no request ID";
}

TEST_F(WebApiLoginTest, APendingLoginExpiresOnlyWhenTheTaskRuns)
{
   MakeUser(L"slow", [](User *user) { user->set2FABinding(L"texts", "{\"Recipient\":\"+222\"}"); });
   Reply lateReply = Login("slow", "pw-web", "texts");
   std::string late = "\"" + Document(lateReply.body).text("requestId") + "\"";
   std::string lateCode = SentCode();
   Reply keptReply = Login("slow", "pw-web", "texts");
   std::string kept = "\"" + Document(keptReply.body).text("requestId") + "\"";
   std::string keptCode = SentCode();

   s_now += 61;
   EXPECT_EQ(Answer(kept, keptCode).status, 201) << "not expired before the task runs";
   CheckPendingLoginRequests(nullptr);
   EXPECT_EQ(Answer(late, lateCode).status, 403);
}

TEST_F(WebApiLoginTest, LogoutRevokesTheToken)
{
   MakeUser(L"leaver");
   std::string token = Document(Login("leaver", "pw-web").body).text("token");
   ASSERT_FALSE(token.empty());
   const std::string bearer = "-H 'Authorization: Bearer " + token + "'";
   EXPECT_EQ(PostJson("{}", "/v1/logout").status, 401);
   Reply out = PostJson("{}", "/v1/logout", bearer);
   EXPECT_EQ(out.status, 204);
   EXPECT_EQ(out.body, "");
   EXPECT_EQ(PostJson("{}", "/v1/logout", bearer).status, 401);
}

namespace
{
const char WRONG_VICTIM_LOGIN[] = "{\"username\":\"victim\",\"password\":\"guess\"}";

// The server's established connections that come from another address
// than 127.0.0.1, as the kernel lists them.
int ForeignConnections(int port)
{
   int count = 0;
   for (const SocketTableRow &row : ReadSocketTable("/proc/net/tcp"))
      count += ((static_cast<int>(row.localPort) == port) && (row.state == SOCKET_STATE_ESTABLISHED) && (row.remoteAddress != "0100007F")) ? 1 : 0;
   return count;
}

// Wrong logins of victim, perAddress from each of 127.0.0.2 to 127.0.0.4,
// all at once; their statuses, one a line.
std::vector<int> WrongLoginsAtOnce(int perAddress)
{
   std::string statusFile = TempPath("flood");
   remove(statusFile.c_str());
   std::string command = "for a in 2 3 4; do for i in $(seq " + std::to_string(perAddress) +
                         "); do curl -s -m 60 -o /dev/null -w '%{http_code}\\n' --interface 127.0.0.$a -H 'Expect:'"
                         " -H 'Content-Type: application/json' -d '" +
                         WRONG_VICTIM_LOGIN + "' 'http://127.0.0.1:" + std::to_string(GetRestAPIPort()) + "/v1/login' >> " + statusFile +
                         " & done; done; wait";
   EXPECT_EQ(system(command.c_str()), 0);
   std::vector<int> statuses;
   FILE *f = fopen(statusFile.c_str(), "r");
   for (int status; (f != nullptr) && (fscanf(f, "%d", &status) == 1);)
      statuses.push_back(status);
   if (f != nullptr)
      fclose(f);
   remove(statusFile.c_str());
   return statuses;
}
} // namespace

// A key in back-off answers at once that it is, so that its attempts hold
// no worker: a login of another address and a plain request are answered
// while they pour in, and no more of them are checked than one client
// waiting out each delay would have checked.
TEST_F(WebApiLoginTest, WrongLoginsInBackOffHoldUpNoOtherRequest)
{
   MakeUser(L"victim");
   MakeUser(L"bystander");
   // Failures enough for a wait of seconds, each attempt made once the last one's wait is over.
   constexpr uint32_t SEEDED = LOGIN_BACKOFF_FREE_FAILURES + 2;
   for (const wchar_t *address : {L"127.0.0.2", L"127.0.0.3", L"127.0.0.4"})
   {
      std::string option = "--interface " + std::string(address, address + wcslen(address));
      for (uint32_t i = 0; i < SEEDED; i++)
      {
         EXPECT_TRUE(WaitUntil([&] { return GetLoginBackoffRemaining(InetAddress::parse(address), L"victim") == 0; }, 20000));
         EXPECT_EQ(PostJson(WRONG_VICTIM_LOGIN, "/v1/login", option).status, 403) << option;
      }
   }
   // The last address seeded waits for seconds yet.
   Reply refused = PostJson(WRONG_VICTIM_LOGIN, "/v1/login", "--interface 127.0.0.4");
   EXPECT_EQ(refused.status, 429);
   size_t retryAfter = refused.headers.find("Retry-After: ");
   ASSERT_NE(retryAfter, std::string::npos) << refused.headers;
   std::string seconds = refused.headers.substr(retryAfter + 13, refused.headers.find('\r', retryAfter) - retryAfter - 13);
   EXPECT_EQ(Document(refused.body).text("reason"), "Too many failed logins from this address: every login, the right password included, is refused for " +
                                                       seconds + " more seconds");

   constexpr int PER_ADDRESS = 8;
   uint64_t checksBefore = PasswordChecksSoFar();
   int64_t start = GetMonotonicClockTime();
   std::atomic<bool> done{false};
   std::vector<int> statuses;
   std::thread flood(
       [&]
       {
          statuses = WrongLoginsAtOnce(PER_ADDRESS);
          done = true;
       });
   // Several for each worker are open, unless the server answered them all already.
   EXPECT_TRUE(WaitUntil([&] { return done || (ForeignConnections(GetRestAPIPort()) >= 4 * WEB_WORKERS); }, 30000));
   int64_t asked = GetMonotonicClockTime();
   EXPECT_EQ(Login("bystander", "pw-web").status, 201);
   EXPECT_EQ(Curl("--interface 127.0.0.2", "/").status, 200);
   EXPECT_LT(GetMonotonicClockTime() - asked, 8000) << "answered while the wrong logins were in back-off";
   flood.join();
   int64_t elapsed = GetMonotonicClockTime() - start;

   ASSERT_EQ(statuses.size(), static_cast<size_t>(3 * PER_ADDRESS));
   for (int status : statuses)
      EXPECT_TRUE((status == 403) || (status == 429)) << status;
   uint64_t checked = PasswordChecksSoFar() - checksBefore - 1;
   EXPECT_LE(checked, 3 * SerialAdmissionsWithin(elapsed, SEEDED)) << "in " << elapsed << " ms";
}

// An unknown name costs the hash a known one does; a password is at most
// 255 bytes, and a longer one is refused, not cut.
TEST_F(WebApiLoginTest, PasswordChecksCostTheSameAndLongPasswordsAreRefused)
{
   ASSERT_EQ(Login("nobody-warm", "pw").status, 403);
   uint64_t before = PasswordChecksSoFar();
   EXPECT_EQ(Login("nobody", "pw-web").status, 403);
   EXPECT_EQ(PasswordChecksSoFar() - before, 1u) << "an unknown name";

   std::string longest(255, 'a');
   MakeUser(L"longest", [&](User *user) { user->setPassword(longest.c_str(), true, true); });
   std::string older(300, 'b');
   MakeUser(L"older", [&](User *user) { user->setPassword(older.c_str(), true, true); });
   struct Case
   {
      const char *name;
      std::string password;
      int status;
   };
   const Case cases[] = {
       {"longest", longest, 201},
       {"longest", longest + "b", 403},
       {"longest", longest + std::string(45, 'b'), 403},
       {"older", older, 403},
   };
   for (const Case &c : cases)
      EXPECT_EQ(Login(c.name, c.password.c_str()).status, c.status) << c.name << " " << c.password.size();
}
