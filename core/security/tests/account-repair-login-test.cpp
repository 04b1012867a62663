// Accounts repaired by the built ovdbmgr, then logged in over the client port
// by the user database loaded from what the program wrote: a password set by
// "set-user-password" brings back an account whose grace logins are spent,
// "unlock-user" lets a locked-out account in, and the "system" account has a
// password of its own that only "reset-system-account" shows; a "system"
// account that an older tool left with a fast hash still logs in and is
// hashed anew. A fresh
// SQLite file and a fresh database on the PostgreSQL test server.
#include "ovcp-test-client.h"
#include "test-listener.h"
#include "tool-runner.h"
#include "wait-until.h"

#include <db-test-backend.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-server-key.h>
#include <ovcore-security-login-backoff.h>
#include <ovcore-security-password-hash.h>
#include <ovcore-security.h>
#include <ovcore-sessions-count.h>
#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovshutdown.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// One client listener serves every test; each test loads the user database
// of its own fresh database behind it. The listener starts with the first
// database, which it writes its port setting to.
class ClientPort : public testing::Environment
{
   static THREAD s_listener;

 public:
   static void startOnce()
   {
      if (s_listener != INVALID_THREAD_HANDLE)
         return;
      g_serverKey = RSAGenerateKey(2048);
      s_listener = StartTestClientListener(4);
   }
   void TearDown() override
   {
      if (s_listener == INVALID_THREAD_HANDLE)
         return;
      InitiateProcessShutdown();
      ThreadJoin(s_listener);
   }
};
THREAD ClientPort::s_listener = INVALID_THREAD_HANDLE;
testing::Environment *const s_clientPort = testing::AddGlobalTestEnvironment(new ClientPort);

// The text after the label up to the line end, or empty.
std::string PrintedAfter(const std::string &output, const std::string &label)
{
   size_t start = output.find(label);
   if (start == std::string::npos)
      return std::string();
   start += label.size();
   return output.substr(start, output.find('\n', start) - start);
}

class AccountRepairLoginTest : public testing::TestWithParam<Engine>
{
 protected:
   FreshDatabase m_db{GetParam()};
   std::string m_adminPassword;
   bool m_usersLoaded = false;

   void SetUp() override
   {
      ToolResult init = ovdbmgr({"init", m_db.dialect()});
      ASSERT_EQ(init.exitCode, 0) << init.output;
      m_adminPassword = PrintedAfter(init.output, "   Password: ");
      ASSERT_EQ(m_adminPassword.size(), 16u) << init.output;
      startPool();
   }

   void TearDown() override
   {
      unloadUsers();
      DBConnectionPoolShutdown();
   }

   ToolResult ovdbmgr(std::vector<std::string> args, const std::string &input = "")
   {
      args.insert(args.begin(), {"-q", "-c", m_db.config()});
      return RunTool(args, input);
   }

   void startPool()
   {
      Backend backend = (GetParam() == Engine::SQLite) ? Backend::SQLite : Backend::PostgreSQL;
      ConnectionFacts facts = TestConnectionFacts(backend);
      std::wstring database(m_db.name().begin(), m_db.name().end());
      ASSERT_TRUE(DBConnectionPoolStartup(TestDriver(backend), (backend == Backend::SQLite) ? L"" : facts.server.c_str(), database.c_str(),
                                          (backend == Backend::SQLite) ? L"" : facts.login.c_str(), L"", L"", 1, 2, 60, 3600));
      g_dbSyntax = (backend == Backend::SQLite) ? DB_SYNTAX_SQLITE : DB_SYNTAX_PGSQL;
      ASSERT_TRUE(InitIdTable());
      ClientPort::startOnce();
   }

   // The user database as the tool left it, as a starting server reads it.
   void loadUsers()
   {
      unloadUsers();
      InitUsers();
      ASSERT_TRUE(LoadUsers());
      m_usersLoaded = true;
   }

   void unloadUsers()
   {
      if (m_usersLoaded)
         ShutdownUsers();
      m_usersLoaded = false;
   }

   // What a stopping server writes: the lock-outs and counts of the logins so far.
   void saveUsers()
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      SaveUsers(hdb, -1);
      DBConnectionPoolReleaseConnection(hdb);
   }

   // Waits out the back-off of the failures so far, which would refuse the
   // attempt before the account is looked at, and the closing of the former
   // attempts' sessions, which the listener counts against the few it admits
   // before a login until their reader sees the client gone.
   static uint32_t login(const wchar_t *name, const std::string &password)
   {
      EXPECT_TRUE(WaitUntil([&] { return GetLoginBackoffRemaining(InetAddress::LOOPBACK, name) == 0; }, 20000));
      EXPECT_TRUE(WaitUntil([] { return GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr) == 0; }, 20000));
      OVCPTestClient client;
      if (!client.connect(InetAddress::LOOPBACK, GetClientListenerPort()) || client.startEncryption() != RCC_SUCCESS)
         return OVCPTestClient::NO_REPLY;
      OVCPMessage request(CMD_LOGIN, 0);
      request.setField(VID_LOGIN_NAME, name);
      request.setFieldFromUtf8String(VID_PASSWORD, password.c_str());
      std::unique_ptr<OVCPMessage> reply = client.request(&request);
      return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : OVCPTestClient::NO_REPLY;
   }

   // The admin, who must change the password "init" printed, used every
   // grace login without changing it.
   void spendAdminGraceLogins()
   {
      unloadUsers();
      ASSERT_TRUE(m_db.exec("UPDATE users SET grace_logins=0 WHERE name='admin'"));
      loadUsers();
      ASSERT_EQ(login(L"admin", m_adminPassword), static_cast<uint32_t>(RCC_NO_GRACE_LOGINS)) << "the account is refused";
   }
};

TEST_P(AccountRepairLoginTest, PasswordSetByTheToolLogsInWhenGraceLoginsAreSpent)
{
   spendAdminGraceLogins();
   unloadUsers();
   ToolResult set = ovdbmgr({"set-user-password", "admin"}, "New-Secret-1\nNew-Secret-1\n");
   ASSERT_NE(set.output.find("Password for user \"admin\" changed successfully"), std::string::npos) << set.output;

   loadUsers();
   EXPECT_EQ(login(L"admin", m_adminPassword), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(login(L"admin", "New-Secret-1"), static_cast<uint32_t>(RCC_SUCCESS));
}

TEST_P(AccountRepairLoginTest, UnlockUserLetsALockedOutOrSpentAccountIn)
{
   ASSERT_EQ(ovdbmgr({"set", "Server.Security.IntruderLockoutThreshold", "2"}).exitCode, 0);
   loadUsers();
   for (int attempt = 0; attempt < 2; attempt++)
      ASSERT_EQ(login(L"admin", "wrong"), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   ASSERT_EQ(login(L"admin", m_adminPassword), static_cast<uint32_t>(RCC_ACCOUNT_DISABLED)) << "locked out";
   saveUsers();
   unloadUsers();
   ToolResult unlocked = ovdbmgr({"unlock-user", "admin"});
   ASSERT_NE(unlocked.output.find("User \"admin\" unlocked successfully"), std::string::npos) << unlocked.output;
   loadUsers();
   EXPECT_EQ(login(L"admin", m_adminPassword), static_cast<uint32_t>(RCC_SUCCESS));

   spendAdminGraceLogins();
   unloadUsers();
   ASSERT_EQ(ovdbmgr({"unlock-user", "admin"}).exitCode, 0);
   loadUsers();
   EXPECT_EQ(login(L"admin", m_adminPassword), static_cast<uint32_t>(RCC_SUCCESS));
}

TEST_P(AccountRepairLoginTest, SystemAccountHasAPasswordOnlyResetSystemAccountShows)
{
   loadUsers();
   EXPECT_EQ(login(L"system", m_adminPassword), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   unloadUsers();

   ToolResult reset = ovdbmgr({"-f", "reset-system-account"});
   std::string systemPassword = PrintedAfter(reset.output, "New \"system\" account password: ");
   ASSERT_EQ(systemPassword.size(), 16u) << reset.output;
   loadUsers();
   EXPECT_EQ(login(L"system", systemPassword), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(login(L"system", m_adminPassword), static_cast<uint32_t>(RCC_ACCESS_DENIED));
}

// The salted SHA-256 form older tools stored for "system" (the password "Old-System-1").
TEST_P(AccountRepairLoginTest, FastHashOfTheSystemAccountLogsInAndIsHashedAnew)
{
   const uint8_t salt[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
   std::wstring fast = HashPasswordSHA256("Old-System-1", salt).toText();
   ASSERT_TRUE(m_db.exec("UPDATE users SET password='" + std::string(fast.begin(), fast.end()) + "' WHERE id=0"));
   loadUsers();
   EXPECT_EQ(login(L"system", "Old-System-2"), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(login(L"system", "Old-System-1"), static_cast<uint32_t>(RCC_SUCCESS));
   saveUsers();
   loadUsers();
   std::string renewed = m_db.queryValue("SELECT password FROM users WHERE id=0");
   EXPECT_TRUE(renewed.starts_with("$argon2id$")) << renewed;
   EXPECT_EQ(login(L"system", "Old-System-1"), static_cast<uint32_t>(RCC_SUCCESS)) << "the new hash is of the same password";
}

INSTANTIATE_TEST_SUITE_P(Engines, AccountRepairLoginTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
