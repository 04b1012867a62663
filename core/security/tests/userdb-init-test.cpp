// A database made by the built ovdbmgr's "init" command: the user database loads its seed
// rows, the built-in accounts' Argon2id hashes are the server's own (the admin's verifies with
// the password the command printed and needs no renewal), and that password logs in over the
// client port, which keeps the hash as it is.
#include "db-test-backend.h"
#include "ovcp-test-client.h"
#include "test-listener.h"

#include <ovcore-kernel-server-key.h>
#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovshutdown.h>

#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-scheduler.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security.h>

#include <ovdb.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// A status of 0 means the command ran and exited with 0, since that is what pclose then returns;
// -1 with a message as output means popen itself failed.
struct InitResult
{
   std::string output;
   int status;
};

InitResult RunInit(const std::string &config)
{
   // Input comes from /dev/null, so a prompt would meet end of file instead of blocking the run,
   // and 2>&1 puts the error text into the output that failed assertions print.
   std::string command = std::string(OVDBMGR_PATH) + " -c " + config + " init sqlite </dev/null 2>&1";
   InitResult result;
   FILE *pipe = popen(command.c_str(), "r");
   if (pipe == nullptr)
      return {"cannot run " + command, -1};
   char buffer[4096];
   size_t size;
   // The pipe is drained to end of file before pclose, because closing it earlier could end the
   // command by a broken pipe while it still writes.
   while ((size = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
      result.output.append(buffer, size);
   result.status = pclose(pipe);
   return result;
}

// Takes the rest of the line after the label, so "Password: abc" followed by a newline gives
// "abc". Without the label the result is empty, which the caller asserts against; without a
// newline the text runs to the end of the output.
std::string PrintedPassword(const std::string &output)
{
   const std::string label = "Password: ";
   size_t start = output.find(label);
   if (start == std::string::npos)
      return std::string();
   start += label.size();
   return output.substr(start, output.find('\n', start) - start);
}

TEST(UserDatabaseInitTest, SeedRowsOfInitLoadAndTheAdminPasswordVerifies)
{
   char folder[] = "/tmp/userdb-init.XXXXXX";
   ASSERT_NE(mkdtemp(folder), nullptr);
   std::string database = std::string(folder) + "/orvane.db";
   std::string config = std::string(folder) + "/orvaned.conf";
   // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
   // closed before RunInit starts the command that reads it.
   std::ofstream(config) << "[server]\nDBDriver = sqlite\nDBName = " << database << "\n";
   // Set before RunInit because the command inherits this process's environment.
   setenv("ORVANE_LIBDIR", ORVANE_LIB_DIR, 1);

   InitResult init = RunInit(config);
   ASSERT_EQ(init.status, 0) << init.output;
   std::string password = PrintedPassword(init.output);
   ASSERT_FALSE(password.empty()) << init.output;

   // Widening char by char is enough here, as the path consists of ASCII characters only.
   std::wstring path(database.begin(), database.end());
   ASSERT_TRUE(DBConnectionPoolStartup(TestDriver(Backend::SQLite), L"", path.c_str(), L"", L"", L"", 1, 2, 60, 3600));
   g_dbSyntax = DB_SYNTAX_SQLITE;
   ASSERT_TRUE(InitIdTable());
   InitUsers();
   ASSERT_TRUE(LoadUsers());

   EXPECT_EQ(ResolveUserName(L"admin"), 1u);
   EXPECT_EQ(ResolveUserName(L"anonymous"), 2u);
   EXPECT_TRUE(CheckUserMembership(1, GROUP_FLAG | 1));
   EXPECT_EQ(GetEffectiveSystemRights(1), SYSTEM_ACCESS_FULL);
   auto copies = FindUserDBObjects({0, 1});
   ASSERT_EQ(copies.size(), 2u);
   for (const auto &copy : copies)
      EXPECT_EQ(static_cast<const User &>(*copy).getPasswordHash().type, PasswordHashType::ARGON2ID) << copy->getName();
   const User &admin = static_cast<const User &>(*copies.back());
   // The code above takes the last copy for the admin; this check stops the test if the order of
   // the copies is ever different.
   ASSERT_EQ(admin.getId(), 1u);
   // Starts as true so that the check for false below proves validatePassword wrote the value.
   bool needsUpgrade = true;
   EXPECT_TRUE(admin.validatePassword(password.c_str(), &needsUpgrade));
   EXPECT_FALSE(needsUpgrade) << "made at the costs the server hashes with";
   EXPECT_FALSE(admin.validatePassword((password + "x").c_str(), &needsUpgrade));
   // Kept as text before the login, to be compared with the hash the account holds afterwards.
   std::wstring stored = admin.getPasswordHash().toText();

   // The printed password logs in over the client port, and the login
   // finds nothing to renew.
   g_serverKey = RSAGenerateKey(2048);
   THREAD listener = StartTestClientListener(4);
   OVCPTestClient client;
   ASSERT_TRUE(client.connect(InetAddress::LOOPBACK, GetClientListenerPort()));
   ASSERT_EQ(client.startEncryption(), static_cast<uint32_t>(RCC_SUCCESS));
   // The login, which carries the password, is sent only after startEncryption has succeeded.
   OVCPMessage login(CMD_LOGIN, 0);
   login.setField(VID_LOGIN_NAME, L"admin");
   login.setFieldFromUtf8String(VID_PASSWORD, password.c_str());
   std::unique_ptr<OVCPMessage> reply = client.request(&login);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(reply->getFieldAsUInt32(VID_USER_ID), 1u);
   client.close();
   // Shutdown is requested before the join, since the join waits for the listener thread to end.
   // Only then are the users and the connection pool taken down, and the folder is removed last.
   InitiateProcessShutdown();
   ThreadJoin(listener);
   auto afterLogin = FindUserDBObjects({1});
   ASSERT_EQ(afterLogin.size(), 1u);
   EXPECT_EQ(static_cast<const User &>(*afterLogin.front()).getPasswordHash().toText(), stored);

   ShutdownUsers();
   DBConnectionPoolShutdown();
   system((std::string("rm -rf ") + folder).c_str());
}
} // namespace
