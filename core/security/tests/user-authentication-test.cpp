// Logins as the user database records them, on users as the database
// stores them: each method with the right and a wrong credential, the
// accounts that may not log in, lockout, expiry and grace logins, the
// renewal of a legacy hash, the one Argon2id run of every password login,
// certificates made and signed by the openssl
// command line, and freeradius (with its challenge rule) in a network
// namespace of the test's own.
#include "openssl-folder.h"
#include "radius-peers.h"
#include "security/userdb-internal.h"

#include "core-db-environment.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-auth.h>
#include <ovcore-security-password-hash.h>
#include <ovcore-security-radius.h>
#include <ovcore-security-user-certificates.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security.h>

#include <ovrcc.h>

#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

namespace
{
// The RADIUS settings in RadiusAuthenticationTest::SetUp() repeat this value as a wide literal,
// and the two must stay equal or the server and the client no longer share a secret.
const char RADIUS_SECRET[] = "orvane-test-secret";
const int64_t DAY = 86400;

// Collects the output arguments of one AuthenticateUser() call. Some defaults are values a
// successful login should not leave, such as closeOtherSessions being true, so a check for false
// also proves that the call wrote the field.
struct Outcome
{
   uint32_t rcc = 0;
   uint32_t userId = 0xFFFFFFFF;
   uint64_t systemRights = 0;
   bool changePassword = false;
   bool intruderLockout = false;
   bool closeOtherSessions = true;
   uint32_t graceLogins = 0;
};

class AuthenticationTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      s_folder = new OpenSSLFolder();
      ASSERT_TRUE(s_folder->makeCA("users"));
      ASSERT_TRUE(s_folder->issue("users", "certuser", "/O=Example/CN=certuser"));
      ASSERT_TRUE(s_folder->issue("users", "either", "/O=Example/CN=either"));
      ASSERT_TRUE(s_folder->issue("users", "local", "/O=Example/CN=local"));
      // One random challenge serves the whole suite. It goes through a file so that openssl signs
      // exactly the bytes certificateLogin() later reads back.
      std::vector<uint8_t> challenge(256);
      RAND_bytes(challenge.data(), 256);
      s_folder->write("challenge.bin", std::string(challenge.begin(), challenge.end()));
      // Each holder signs with its own key, and the signature file then takes the place of a
      // password.
      for (const char *holder : {"certuser", "either", "local"})
         ASSERT_TRUE(s_folder->run(std::string("dgst -sha1 -sign ") + holder + ".key -out " + holder + ".sig challenge.bin"));
      // The test CA becomes the only entry in the list. Changing the list is not enough: the store
      // is loaded again afterwards, here and in TearDownTestSuite().
      g_trustedCertificates.clear();
      g_trustedCertificates.add(s_folder->widePath("users.crt").c_str());
      LoadTrustedCertificateStore();
   }
   static void TearDownTestSuite()
   {
      g_trustedCertificates.clear();
      LoadTrustedCertificateStore();
      delete s_folder;
   }

   void SetUp() override
   {
      ASSERT_TRUE(InitIdTable());
      // Users left by the previous test are removed from the table before LoadUsers() reads it, so
      // the same login names can be used again in each test.
      ExecuteSQL(L"DELETE FROM users WHERE id>1");
      // Cheap hashes: the tests count outcomes, not hashing time.
      ConfigWriteInt(L"Server.Security.PasswordHash.MemoryCostKB", 1024, true);
      ConfigWriteInt(L"Server.Security.PasswordHash.TimeCost", 2, true);
      // The limit is 30 days, so a password changed 31 days ago has expired and one changed today
      // has not.
      ConfigWriteInt(L"Server.Security.PasswordExpiration", 30, true);
      ConfigWriteInt(L"Server.Security.IntruderLockoutThreshold", 0, true);
      // Nothing listens on port 1: the bind fails as it does for a directory that is down.
      ConfigWriteStr(L"LDAP.ConnectionString", L"ldap://127.0.0.1:1", true);
      ASSERT_TRUE(LoadUsers());
   }
   void TearDown() override { ShutdownUsers(); }

   // A user with that password, then the columns as the database would
   // hold them; the users are read back by reload().
   static uint32_t makeUser(const wchar_t *name, const char *password, const std::wstring &columns = L"")
   {
      uint32_t id = 0;
      EXPECT_EQ(CreateNewUser(name, false, &id), static_cast<uint32_t>(RCC_SUCCESS)) << name;
      // FindUserLocked() hands out the live object and not a copy, so the lock is held until the
      // password has been set.
      UserDatabaseLock().writeLock();
      FindUserLocked(id)->setPassword(password, true, true);
      UserDatabaseLock().unlock();
      // The UPDATE statements need a row to work on, so the new user is saved first. They change
      // only the table: the user in memory keeps its old values until reload().
      save();
      std::wstring where = L" WHERE id=" + std::to_wstring(id);
      // The password counts as changed today unless the caller says otherwise. The caller's
      // columns are applied second, so a last_passwd_change among them wins.
      ExecuteSQL((L"UPDATE users SET last_passwd_change=" + daysAgo(0) + where).c_str());
      if (!columns.empty())
         ExecuteSQL((L"UPDATE users SET " + columns + where).c_str());
      return id;
   }
   static void save()
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      SaveUsers(hdb, -1);
      DBConnectionPoolReleaseConnection(hdb);
   }
   // Drops the users in memory and reads the rows again, which brings the columns set by
   // makeUser() into force. A test calls it once after making its users.
   static void reload()
   {
      ShutdownUsers();
      ASSERT_TRUE(LoadUsers());
   }
   // Works from the real clock, not a test clock: daysAgo(31) is the current time minus 31 * 86400
   // = 2,678,400 seconds.
   static std::wstring daysAgo(int days) { return std::to_wstring(static_cast<int64_t>(time(nullptr)) - days * DAY); }

   // A login without a certificate, with a signature length of 0. With ssoAuth set the tests pass
   // a null password, as a token login has none. Without a place for the challenge the caller
   // counts as one that cannot answer it.
   static Outcome login(const wchar_t *name, const char *password, bool ssoAuth = false, RADIUSChallengeData *challenge = nullptr)
   {
      Outcome o;
      o.rcc = AuthenticateUser(name, password, 0, nullptr, nullptr, &o.userId, &o.systemRights, &o.changePassword, &o.intruderLockout,
                               &o.closeOtherSessions, ssoAuth, &o.graceLogins, challenge);
      return o;
   }
   // The certificate of holder with its signature over the challenge.
   static Outcome certificateLogin(const wchar_t *name, const std::string &holder)
   {
      FILE *file = fopen(s_folder->path(holder + ".crt").c_str(), "r");
      X509 *certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
      fclose(file);
      std::string challenge = s_folder->read("challenge.bin");
      std::string signature = s_folder->read(holder + ".sig");
      Outcome o;
      // The signature goes in where a password would, with its length, and the certificate and the
      // signed challenge go beside it. The certificate stays with this function, which frees it
      // after the call.
      o.rcc = AuthenticateUser(name, signature.data(), signature.size(), certificate, reinterpret_cast<const uint8_t *>(challenge.data()),
                               &o.userId, &o.systemRights, &o.changePassword, &o.intruderLockout, &o.closeOtherSessions, false,
                               &o.graceLogins, nullptr);
      X509_free(certificate);
      return o;
   }
   // Gives a copy of the user as it is now, or null when there is none with that id. The cast is
   // unchecked, so the id must be that of a user and not of a group.
   static std::unique_ptr<User> stored(uint32_t id)
   {
      auto copies = FindUserDBObjects({id});
      return copies.empty() ? nullptr : std::unique_ptr<User>(static_cast<User *>(copies.front().release()));
   }

   static OpenSSLFolder *s_folder;
};
OpenSSLFolder *AuthenticationTest::s_folder = nullptr;
} // namespace

TEST_F(AuthenticationTest, EachMethodAndCredentialGivesItsResult)
{
   makeUser(L"local", "pw-local", L"system_access=16");
   makeUser(L"certuser", "pw-cert", L"auth_method=2,cert_mapping_method=2");
   makeUser(L"either", "pw-either", L"auth_method=3,cert_mapping_method=2");
   makeUser(L"ldapuser", "pw-ldap", L"auth_method=5,flags=128,ldap_dn='cn=ldapuser,dc=example'");
   makeUser(L"ldaplocal", "pw-ldap", L"auth_method=5");
   makeUser(L"service", "pw-service", L"flags=8192");
   makeUser(L"tokenonly", "pw-token", L"flags=1024,last_passwd_change=" + daysAgo(31));
   makeUser(L"disabled", "pw-disabled", L"flags=4");
   makeUser(L"expired", "pw-expired", L"grace_logins=2,last_passwd_change=" + daysAgo(31));
   makeUser(L"expired0", "pw-expired", L"grace_logins=0,last_passwd_change=" + daysAgo(31));
   makeUser(L"mustchange", "pw-change", L"flags=8,grace_logins=1");
   makeUser(L"neverexp", "pw-never", L"flags=64,last_passwd_change=" + daysAgo(400));
   // The system user is made to look as bad as possible, with an old password, a forced change and
   // no grace login, to show below that it can still log in.
   ExecuteSQL((L"UPDATE users SET flags=8,grace_logins=0,last_passwd_change=" + daysAgo(400) + L" WHERE id=0").c_str());
   reload();
   UserDatabaseLock().writeLock();
   // Set after reload(), which would replace the object in memory with the row again. The password
   // is not saved, so it lasts for this test's loaded users only.
   FindUserLocked(0)->setPassword("pw-system", false, false);
   UserDatabaseLock().unlock();

   struct Case
   {
      const char *what;
      const wchar_t *login;
      const char *password; // null: a certificate login with the login's own certificate
      // Tells a token login from a certificate login when the password is null.
      bool ssoAuth;
      uint32_t rcc;
      bool changePassword;
   };
   // The two rows for the disabled account belong together: the right password is told that the
   // account is disabled, a wrong one gets the same answer as an unknown login. The expired
   // accounts differ only in their grace logins, 2 against 0, which decides between success and
   // RCC_NO_GRACE_LOGINS.
   const Case cases[] = {
       {"local, right password", L"local", "pw-local", false, RCC_SUCCESS, false},
       {"local, wrong password", L"local", "pw-wrong", false, RCC_ACCESS_DENIED, false},
       {"local, certificate", L"local", nullptr, false, RCC_ACCESS_DENIED, false},
       {"unknown login", L"nobody", "pw-local", false, RCC_ACCESS_DENIED, false},
       {"certificate, certificate", L"certuser", nullptr, false, RCC_SUCCESS, false},
       {"certificate, password", L"certuser", "pw-cert", false, RCC_ACCESS_DENIED, false},
       {"certificate or local, certificate", L"either", nullptr, false, RCC_SUCCESS, false},
       {"certificate or local, password", L"either", "pw-either", false, RCC_SUCCESS, false},
       {"LDAP user, directory down", L"ldapuser", "pw-ldap", false, RCC_ACCESS_DENIED, false},
       {"LDAP method for a local user", L"ldaplocal", "pw-ldap", false, RCC_ACCESS_DENIED, false},
       {"service account, password", L"service", "pw-service", false, RCC_ACCESS_DENIED, false},
       {"service account, token", L"service", nullptr, true, RCC_ACCESS_DENIED, false},
       {"token only, password", L"tokenonly", "pw-token", false, RCC_ACCESS_DENIED, false},
       {"token only, token of an expired password", L"tokenonly", nullptr, true, RCC_SUCCESS, false},
       {"disabled, right password", L"disabled", "pw-disabled", false, RCC_ACCOUNT_DISABLED, false},
       {"disabled, wrong password", L"disabled", "pw-wrong", false, RCC_ACCESS_DENIED, false},
       {"expired, 2 grace logins", L"expired", "pw-expired", false, RCC_SUCCESS, true},
       {"expired, no grace login", L"expired0", "pw-expired", false, RCC_NO_GRACE_LOGINS, true},
       {"must change, 1 grace login", L"mustchange", "pw-change", false, RCC_SUCCESS, true},
       {"never expires, old password", L"neverexp", "pw-never", false, RCC_SUCCESS, false},
       {"system user, must change, no grace login", L"system", "pw-system", false, RCC_SUCCESS, true},
   };
   for (const Case &c : cases)
   {
      // The files of a holder carry the login's name, so the name is narrowed character by
      // character, which is enough for these ASCII logins.
      std::string holder(c.login, c.login + wcslen(c.login));
      Outcome o = ((c.password == nullptr) && !c.ssoAuth) ? certificateLogin(c.login, holder) : login(c.login, c.password, c.ssoAuth);
      EXPECT_EQ(o.rcc, c.rcc) << c.what;
      // The flag is compared only where the password or token itself was accepted; for other
      // results it is not part of what is expected.
      if ((c.rcc == RCC_SUCCESS) || (c.rcc == RCC_NO_GRACE_LOGINS))
         EXPECT_EQ(o.changePassword, c.changePassword) << c.what;
   }
   // The account already logged in once in the table above, and the count is still 2.
   EXPECT_EQ(login(L"expired", "pw-expired").graceLogins, 2u) << "the login code spends grace logins, not the check";
   Outcome local = login(L"local", "pw-local");
   EXPECT_EQ(local.systemRights & 16, 16u);
   EXPECT_FALSE(local.closeOtherSessions);
}

TEST_F(AuthenticationTest, FailuresCountAndLockAnAccountButNeverTheSystemUser)
{
   uint32_t local = makeUser(L"local", "pw-local");
   // Starts with one failure, so that a wrongly made reset would show as 0.
   uint32_t disabled = makeUser(L"disabled", "pw-disabled", L"flags=4,auth_failures=1");
   reload();
   EXPECT_EQ(certificateLogin(L"local", "local").rcc, static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(stored(local)->getAuthFailures(), 1) << "a certificate for a password user counts as a failed login";
   EXPECT_EQ(login(L"local", "pw-local").rcc, static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(stored(local)->getAuthFailures(), 0) << "a success resets the count";
   EXPECT_EQ(login(L"disabled", "pw-disabled").rcc, static_cast<uint32_t>(RCC_ACCOUNT_DISABLED));
   EXPECT_EQ(stored(disabled)->getAuthFailures(), 1) << "a disabled account's right password resets nothing";

   // The last login of this user succeeded and left its count at 0, so exactly the third wrong
   // password reaches the threshold.
   ConfigWriteInt(L"Server.Security.IntruderLockoutThreshold", 3, true);
   EXPECT_FALSE(login(L"local", "wrong").intruderLockout);
   EXPECT_FALSE(login(L"local", "wrong").intruderLockout);
   Outcome third = login(L"local", "wrong");
   EXPECT_EQ(third.rcc, static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_TRUE(third.intruderLockout);
   // The lockout is reported only by the call that causes it. Later calls see a disabled account,
   // even with the right password, and leave the flag false.
   Outcome locked = login(L"local", "pw-local");
   EXPECT_EQ(locked.rcc, static_cast<uint32_t>(RCC_ACCOUNT_DISABLED)) << "the right password within the lockout time";
   EXPECT_FALSE(locked.intruderLockout);
   EXPECT_TRUE(stored(local)->hasFlag(UF_INTRUDER_LOCKOUT));

   UserDatabaseLock().writeLock();
   FindUserLocked(0)->setPassword("pw-system", false, false);
   UserDatabaseLock().unlock();
   // Four attempts are one more than the threshold of 3 that locked the other account.
   for (int i = 0; i < 4; i++)
      EXPECT_FALSE(login(L"system", "wrong").intruderLockout) << "attempt " << i;
   EXPECT_EQ(login(L"system", "pw-system").rcc, static_cast<uint32_t>(RCC_SUCCESS)) << "the system user is never locked out";
}

TEST_F(AuthenticationTest, ALegacyHashIsReplacedByArgon2idAtTheNextLogin)
{
   // The old hash is written to the password column as text and replaces the one makeUser()
   // stored, so the account looks as it would before Argon2id was used.
   std::wstring sha1 = HashPasswordSHA1("pw-legacy").toText();
   uint32_t id = makeUser(L"legacy", "unused", L"password='" + sha1 + L"'");
   reload();
   EXPECT_EQ(stored(id)->getPasswordHash().type, PasswordHashType::SHA1);
   EXPECT_EQ(login(L"legacy", "pw-legacy").rcc, static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(stored(id)->getPasswordHash().type, PasswordHashType::ARGON2ID);
   EXPECT_EQ(login(L"legacy", "pw-legacy").rcc, static_cast<uint32_t>(RCC_SUCCESS)) << "the new hash is of the same password";
}

// What a password login costs must not tell a name nobody has from an
// account, whatever the account stores: each one makes exactly one Argon2id
// run, a check or the stand-in's, or the new hash of a renewed older one.
TEST_F(AuthenticationTest, EveryPasswordLoginMakesOneArgon2idRun)
{
   // A fixed salt is enough here, as the test only needs a stored hash of the salted form.
   const uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
   std::wstring sha1 = HashPasswordSHA1("pw-old").toText();
   std::wstring sha256 = HashPasswordSHA256("pw-old", salt).toText();
   makeUser(L"argon2id", "pw-new");
   makeUser(L"sha1", "unused", L"password='" + sha1 + L"'");
   makeUser(L"sha256", "unused", L"password='" + sha256 + L"'");
   makeUser(L"nopassword", "unused", L"password='$$'");
   makeUser(L"tokenonly", "pw-token", L"flags=1024");
   makeUser(L"service", "pw-service", L"flags=8192");
   makeUser(L"ldaplocal", "pw-ldap", L"auth_method=5");
   // The system user has no makeUser() call, so its row is changed directly. This has to happen
   // before reload() to reach the user in memory.
   ExecuteSQL((L"UPDATE users SET password='" + sha256 + L"' WHERE id=0").c_str());
   reload();
   // Done before the counting starts, so that the work of making it is not charged to the first
   // row.
   login(L"nobody", "pw-new"); // makes the stand-in hash

   struct Case
   {
      const char *what;
      const wchar_t *login;
      const char *password;
      uint32_t rcc;
   };
   // The last three rows must stay in this order. The system user first fails against its SHA-256
   // hash, then succeeds and has the hash renewed, and then fails against the new Argon2id hash;
   // each of these three different paths has to cost one run.
   const Case cases[] = {
       {"unknown name", L"nobody", "pw-new", RCC_ACCESS_DENIED},
       {"argon2id, wrong password", L"argon2id", "pw-wrong", RCC_ACCESS_DENIED},
       {"argon2id, right password", L"argon2id", "pw-new", RCC_SUCCESS},
       {"SHA-1, wrong password", L"sha1", "pw-wrong", RCC_ACCESS_DENIED},
       {"salted SHA-256, wrong password", L"sha256", "pw-wrong", RCC_ACCESS_DENIED},
       {"salted SHA-256, empty password", L"sha256", "", RCC_ACCESS_DENIED},
       {"no password", L"nopassword", "pw-wrong", RCC_ACCESS_DENIED},
       {"token only", L"tokenonly", "pw-token", RCC_ACCESS_DENIED},
       {"service account", L"service", "pw-service", RCC_ACCESS_DENIED},
       {"LDAP method for a local user", L"ldaplocal", "pw-ldap", RCC_ACCESS_DENIED},
       {"system, salted SHA-256, wrong password", L"system", "pw-wrong", RCC_ACCESS_DENIED},
       {"system, salted SHA-256, right password", L"system", "pw-old", RCC_SUCCESS},
       {"system, renewed hash, wrong password", L"system", "pw-wrong", RCC_ACCESS_DENIED},
   };
   for (const Case &c : cases)
   {
      // The counter only grows, so the difference belongs to this login as long as nothing else
      // hashes between the two readings.
      uint64_t before = GetArgon2idRunStatistics().runs;
      EXPECT_EQ(login(c.login, c.password).rcc, c.rcc) << c.what;
      EXPECT_EQ(GetArgon2idRunStatistics().runs - before, 1u) << c.what;
   }
   EXPECT_EQ(stored(0)->getPasswordHash().type, PasswordHashType::ARGON2ID) << "the system account's hash was renewed at its login";
}

TEST_F(AuthenticationTest, GraceLoginsAreSpentOneAtATimeExceptTheSystemUsers)
{
   uint32_t expired = makeUser(L"expired", "pw-expired", L"grace_logins=2,last_passwd_change=" + daysAgo(31));
   reload();
   Outcome o = login(L"expired", "pw-expired");
   ASSERT_EQ(o.rcc, static_cast<uint32_t>(RCC_SUCCESS));
   // A value that no call here should return, so the checks prove that the argument was written.
   uint32_t left = 99;
   // The count goes from 2 to 1 to 0, and the third call is refused. The login above spent
   // nothing; otherwise the first call would already leave 0.
   EXPECT_EQ(SpendGraceLogin(expired, &left), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(left, 1u);
   EXPECT_EQ(SpendGraceLogin(expired, &left), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(left, 0u);
   EXPECT_EQ(SpendGraceLogin(expired, &left), static_cast<uint32_t>(RCC_NO_GRACE_LOGINS));
   Outcome none = login(L"expired", "pw-expired");
   EXPECT_EQ(none.rcc, static_cast<uint32_t>(RCC_NO_GRACE_LOGINS));
   EXPECT_TRUE(none.changePassword);
   // An id nobody has and the id of a group get the same answer.
   EXPECT_EQ(SpendGraceLogin(0xABCDEF, &left), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(SpendGraceLogin(GROUP_EVERYONE, &left), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   // The system user's count comes back unchanged: the call succeeds without spending anything.
   uint32_t systemBefore = stored(0)->getGraceLogins();
   EXPECT_EQ(SpendGraceLogin(0, &left), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(left, systemBefore);
}

TEST_F(AuthenticationTest, TheShortFormsServeTheLocalAdministrationAndMobileDevices)
{
   uint32_t id = makeUser(L"expired", "pw-expired", L"grace_logins=2,system_access=16,last_passwd_change=" + daysAgo(31));
   reload();
   UserAuthentication user;
   // The short form puts its results into one structure. An expired password with grace logins
   // left is still a success here, with passwordExpired set for the caller to act on.
   EXPECT_EQ(AuthenticateUser(L"expired", "pw-expired", &user), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(user.userId, id);
   EXPECT_TRUE(user.passwordExpired);
   EXPECT_EQ(user.systemRights & 16, 16u);
   EXPECT_EQ(SpendGraceLogin(id), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(AuthenticateUser(L"expired", "wrong", &user), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   uint8_t challenge[256] = {};
   // In the long form a length of 0 goes with a password login. The short form for signatures has
   // to refuse it, so that a signature buffer is never read as a password. The buffer also serves
   // as the challenge, whose content does not matter here.
   EXPECT_EQ(AuthenticateUser(L"expired", challenge, 0, nullptr, challenge, &user), static_cast<uint32_t>(RCC_INVALID_REQUEST))
       << "an empty signature is no password";
}

class RadiusAuthenticationTest : public AuthenticationTest
{
 protected:
   // This static function hides the one of the base class, so the base version has to be called by
   // name, as in TearDownTestSuite().
   static void SetUpTestSuite()
   {
      AuthenticationTest::SetUpTestSuite();
      s_network = new RadiusNetwork();
      // The server is made only when the network could be set up. Otherwise s_server stays null,
      // and SetUp() skips each test before it touches the pointer.
      if (s_network->unavailable().empty())
         s_server = new FreeRadiusPeer(*s_network, 0, RADIUS_SECRET);
   }
   static void TearDownTestSuite()
   {
      // The server runs in the network, so it goes first. Deleting it is harmless when it was
      // never made, as the pointer is then null.
      delete s_server;
      delete s_network;
      s_server = nullptr;
      s_network = nullptr;
      AuthenticationTest::TearDownTestSuite();
   }
   void SetUp() override
   {
      if (!s_network->unavailable().empty())
         GTEST_SKIP() << s_network->unavailable();
      ASSERT_TRUE(s_server->running()) << "freeradius did not start";
      AuthenticationTest::SetUp();
      std::wstring address(s_server->address().begin(), s_server->address().end());
      // Both the primary and the secondary server settings point at the one freeradius, so the
      // answer does not depend on which of them is asked.
      for (const wchar_t *name : {L"RADIUS.Server", L"RADIUS.SecondaryServer"})
         ASSERT_TRUE(ConfigWriteStr(name, address.c_str(), true));
      for (const wchar_t *name : {L"RADIUS.Port", L"RADIUS.SecondaryPort"})
         ASSERT_TRUE(ConfigWriteInt(name, s_server->port(), true));
      for (const wchar_t *name : {L"RADIUS.Secret", L"RADIUS.SecondarySecret"})
         ASSERT_TRUE(ConfigWriteStr(name, L"orvane-test-secret", true));
      ASSERT_TRUE(ConfigWriteStr(L"RADIUS.AuthMethod", L"PAP", true));
      // Keeps the wait for a missing reply short.
      ASSERT_TRUE(ConfigWriteInt(L"RADIUS.Timeout", 1, true));
   }

   static RadiusNetwork *s_network;
   static FreeRadiusPeer *s_server;
};
RadiusNetwork *RadiusAuthenticationTest::s_network = nullptr;
FreeRadiusPeer *RadiusAuthenticationTest::s_server = nullptr;

TEST_F(RadiusAuthenticationTest, TheServerDecidesAndAChallengeIsHandedToTheCaller)
{
   // The local password differs from the one freeradius knows, so the two logins below show which
   // of them decides.
   uint32_t alice = makeUser(L"alice", "not-the-radius-password", L"auth_method=1");
   uint32_t otp = makeUser(L"otpuser", "unused", L"auth_method=4");
   makeUser(L"nesteduser", "unused", L"auth_method=1,flags=4");
   reload();
   EXPECT_EQ(login(L"alice", "alice-pw").rcc, static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(login(L"alice", "not-the-radius-password").rcc, static_cast<uint32_t>(RCC_ACCESS_DENIED)) << "RADIUS, not the local hash";
   EXPECT_EQ(stored(alice)->getAuthFailures(), 1);

   RADIUSChallengeData challenge = {};
   // With a place for the challenge the login ends undecided: it gives its own result code, the
   // user's id and the server's prompt. The same data must then be passed to
   // RadiusChallengeResponse() with the code the user enters.
   Outcome asked = login(L"otpuser", "first-step", false, &challenge);
   EXPECT_EQ(asked.rcc, static_cast<uint32_t>(RCC_RADIUS_CHALLENGE));
   EXPECT_EQ(asked.userId, otp);
   EXPECT_STREQ(challenge.replyMessage, "Enter the code\nshown by your token");
   EXPECT_EQ(stored(otp)->getAuthFailures(), 0) << "a challenge records nothing";
   EXPECT_EQ(RadiusChallengeResponse(L"otpuser", L"246810", &challenge), RADIUS_RESULT_ACCEPT);
   // The same password without a place for the challenge is a plain refusal, and unlike the
   // challenge itself it counts as a failed login.
   EXPECT_EQ(login(L"otpuser", "first-step").rcc, static_cast<uint32_t>(RCC_ACCESS_DENIED)) << "a caller that cannot answer";
   EXPECT_EQ(stored(otp)->getAuthFailures(), 1);

   RADIUSChallengeData refused = {};
   // A place for the challenge is given here too, but the disabled account gets its own refusal
   // and no prompt.
   EXPECT_EQ(login(L"nesteduser", "first-step", false, &refused).rcc, static_cast<uint32_t>(RCC_ACCOUNT_DISABLED));
}
