// Each case loads a file in a child process: LoadConfig fills process-wide
// variables once, as it does in the server.
#include <gtest/gtest.h>
#include <ovcore-kernel-config.h>
#include <ovlog.h>
#include <ovsecret.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovthread.h>
#include <ovunicode.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace
{
// One configuration file and what loading it must give. RunCase writes the text to disk, loads it
// and turns the outcome into an exit status.
struct ConfigCase
{
   const char *name;
   std::string text;
   // Passed to LoadConfig as the current debug level. With -1 no level was given and DebugLevel of
   // the file is taken; with 5, a file saying 9 leaves it at 5.
   int commandLineLevel;
   // Compared with the result of LoadConfig first; on a mismatch the check is not run.
   bool loads;
   // Empty when the variables are as expected, else what is wrong.
   std::function<std::string(int debugLevel)> check;
};

// Gives a check its result: an empty string for success, else the message. Conditions joined with
// && share one message, so a failure names the group and not the single variable.
std::string Expect(bool condition, const std::string &what)
{
   return condition ? "" : what;
}

// The login takes part in the encryption, so a case must put the same login in DBLogin or the
// password will not decrypt.
std::string EncryptedPassword(const wchar_t *login, const wchar_t *password)
{
   wchar_t encrypted[256];
   EncryptPasswordW(login, password, encrypted, 256);
   // The file text is made of bytes, so the wide result is converted; the converted buffer is ours
   // to free once it is copied.
   char *utf8 = UTF8StringFromWideString(encrypted);
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

// The narrow counterpart for the audit log key, which the server keeps as a char string. A key
// made for "orvane" must decrypt with no AuditLogKeyLogin in the file; one made for another login
// needs that setting.
std::string EncryptedKey(const char *login, const char *key)
{
   char encrypted[256];
   EncryptPasswordA(login, key, encrypted, sizeof(encrypted));
   return encrypted;
}

// Runs in the child process of a death test and never returns: status 0 means the case passed, 1
// that it failed with the reason on stderr.
void RunCase(const ConfigCase &c)
{
   // Must be a writable array: mkdtemp replaces the X characters in place, and rmdir below uses
   // the resulting name.
   char folder[] = "/tmp/ovcore-config.XXXXXX";
   std::string file = std::string(mkdtemp(folder)) + "/orvaned.conf";
   // The temporary stream is destroyed at the end of this statement, which flushes and closes the
   // file before LoadConfig opens it.
   std::ofstream(file) << c.text;

   String path(file.c_str());
   // LoadConfig takes no path argument; it reads the file named by this variable, so the path has
   // to be set first.
   wcslcpy(g_szConfigFile, path.cstr(), MAX_PATH);
   int level = c.commandLineLevel;
   bool loaded = LoadConfig(&level);
   // Files that must fail to load also pass through their check, which is why those cases supply
   // one that returns an empty string.
   std::string problem = (loaded != c.loads) ? "LoadConfig returned the wrong result" : c.check(level);
   // Cleaning up comes before the exits because _exit runs no destructors, and the file goes first
   // because rmdir needs an empty folder.
   unlink(file.c_str());
   rmdir(folder);
   if (!problem.empty())
   {
      // stderr is unbuffered, so the message gets out although _exit does not flush stdio.
      fprintf(stderr, "%s: %s\n", c.name, problem.c_str());
      _exit(1);
   }
   _exit(0);
}

// Built by a function because some texts contain passwords encrypted at run time. The checks
// capture nothing and read the process-wide variables that LoadConfig filled.
std::vector<ConfigCase> Cases()
{
   return {
       {"defaults", "", -1, true,
        [](int level)
        {
           // An empty file is valid and leaves the defaults: 16777216 is 16 MB of log, 1048576 is
           // 1 MB of stack. The level stays at -1 because neither side gave one.
           return Expect(!wcscmp(g_szDbServer, L"127.0.0.1") && !wcscmp(g_szDbLogin, L"orvane") && !wcscmp(g_szDbName, L"orvane_db") &&
                             !wcscmp(g_szListenAddress, L"*") && g_maxClientSessions == 256 && g_maxLogSize == 16777216 &&
                             g_defaultThreadStackSize == 1048576 && g_processAffinityMask == -1 && level == -1 &&
                             IsServerFlagSet(AF_CATCH_EXCEPTIONS) && IsServerFlagSet(AF_WRITE_FULL_DUMP) &&
                             IsServerFlagSet(AF_CACHE_DB_ON_STARTUP) && IsServerFlagSet(AF_ENABLE_LOCAL_ADMIN_INTERFACE) &&
                             !IsServerFlagSet(AF_BACKGROUND_LOG_WRITER),
                         "defaults differ");
        }},
       {"every key kind",
        "DBDriver = pgsql\nDBServer = db.example.com\nDBName = monitoring\nDBSchema = ov\nDBDrvParams = sslmode=require\n"
        "MaxClientSessions = 10\nMaxLogSize = 2M\nDefaultThreadStackSize = 512K\nMaxClientMessageSize = 1024\n"
        "BackgroundLogWriter = yes\nCreateCrashDumps = no\nWriteLogAsJson = true\n"
        "Module = a.ovm\nModule = b.ovm\nTrustedCertificate = ca1.pem\nServerCACertificate = ca2.pem\nTrustedCertificate = ca1.pem\n"
        "PerfDataStorageDriver = one\nPerfDataStorageDriver = two\nCodePage = CP1252\nCurlSSLBackend = openssl\n"
        "ManagementAgentAddress = 10.0.0.1\nListenAddress = 0.0.0.0\nDumpDirectory = /var/crash\n",
        -1, true,
        [](int)
        {
           // Size suffixes count in 1024s, so 2M is 2097152 and 512K is 524288, and the stack size
           // must also reach the thread library. Repeated Module lines append in order.
           // TrustedCertificate and ServerCACertificate fill one list without duplicates, so three
           // lines leave two entries. Repeated storage drivers are joined by a newline.
           return Expect(
               !wcscmp(g_szDbDriver, L"pgsql") && !wcscmp(g_szDbServer, L"db.example.com") && !wcscmp(g_szDbName, L"monitoring") &&
                   !wcscmp(g_szDbSchema, L"ov") && !wcscmp(g_szDbDrvParams, L"sslmode=require") && g_maxClientSessions == 10 &&
                   g_maxLogSize == 2 * 1024 * 1024 && g_defaultThreadStackSize == 512 * 1024 && ThreadGetDefaultStackSize() == 512 * 1024 &&
                   g_maxClientMessageSize == 1024 && IsServerFlagSet(AF_BACKGROUND_LOG_WRITER) && !IsServerFlagSet(AF_CATCH_EXCEPTIONS) &&
                   IsServerFlagSet(AF_LOG_IN_JSON_FORMAT) && g_moduleLoadList.size() == 2 && !wcscmp(g_moduleLoadList.get(1), L"b.ovm") &&
                   g_trustedCertificates.size() == 2 && g_perfDataStorageDriverList != nullptr &&
                   !wcscmp(g_perfDataStorageDriverList, L"one\ntwo") && !strcmp(g_szCodePage, "CP1252") &&
                   !strcmp(g_curlSSLBackend, "openssl") && !wcscmp(g_mgmtAgentAddress, L"10.0.0.1") &&
                   !wcscmp(g_szListenAddress, L"0.0.0.0") && !wcscmp(g_szDumpDir, L"/var/crash"),
               "a key did not reach its variable");
        }},
       {"syslog keyword ignores case", "LogFile = {SYSLOG}\n", -1, true,
        [](int)
        {
           // The log targets exclude each other, so each keyword case also checks that the other
           // two flags are clear.
           return Expect(IsServerFlagSet(AF_USE_SYSLOG) && !IsServerFlagSet(AF_USE_SYSTEMD_JOURNAL) && !IsServerFlagSet(AF_LOG_TO_STDOUT),
                         "syslog not selected");
        }},
       {"systemd keyword", "LogFile = {systemd}\n", -1, true,
        [](int)
        {
           return Expect(!IsServerFlagSet(AF_USE_SYSLOG) && IsServerFlagSet(AF_USE_SYSTEMD_JOURNAL) && !IsServerFlagSet(AF_LOG_TO_STDOUT),
                         "journal not selected");
        }},
       {"stdout keyword", "LogFile = {Stdout}\n", -1, true,
        [](int)
        {
           return Expect(!IsServerFlagSet(AF_USE_SYSLOG) && !IsServerFlagSet(AF_USE_SYSTEMD_JOURNAL) && IsServerFlagSet(AF_LOG_TO_STDOUT),
                         "stdout not selected");
        }},
       {"log file path", "LogFile = /var/log/x.log\n", -1, true,
        [](int)
        {
           // A value that is no keyword in braces is taken as a file name.
           return Expect(!IsServerFlagSet(AF_USE_SYSLOG | AF_USE_SYSTEMD_JOURNAL | AF_LOG_TO_STDOUT) &&
                             !wcscmp(g_szLogFile, L"/var/log/x.log"),
                         "a path must clear every log target flag");
        }},
       {"debug tags", "DebugTags = poll.status:6, db:0x7, nocolon\nDebugTags = agent : 010\n", -1, true,
        [](int)
        {
           // Levels follow C notation: 0x7 is 7 and 010 is octal, thus 8. Blanks around names and
           // colons are dropped, "nocolon" adds no tag, and the second line adds to the first,
           // which leaves three tags.
           return Expect(ovlog_get_debug_level_tag(L"poll.status") == 6 && ovlog_get_debug_level_tag(L"db") == 7 &&
                             ovlog_get_debug_level_tag(L"agent") == 8 && ovlog_get_all_debug_tags().size() == 3,
                         "tag levels wrong");
        }},
       {"command line level wins", "DebugLevel = 9\n", 5, true, [](int level) { return Expect(level == 5, "level changed"); }},
       {"file level when none given", "DebugLevel = 9\n", -1, true, [](int level) { return Expect(level == 9, "level not taken"); }},
       {"encrypted database password", "DBLogin = monitor\nDBPassword = " + EncryptedPassword(L"monitor", L"s3cret") + "\n", -1, true,
        [](int) { return Expect(!wcscmp(g_szDbPassword, L"s3cret"), "password not decrypted"); }},
       {"encrypted password under the other key name",
        "DBLogin = monitor\nDBEncryptedPassword = " + EncryptedPassword(L"monitor", L"other") + "\n", -1, true,
        [](int) { return Expect(!wcscmp(g_szDbPassword, L"other"), "password not decrypted"); }},
       {"plain database password", "DBPassword = plain text\n", -1, true,
        [](int) { return Expect(!wcscmp(g_szDbPassword, L"plain text"), "plain password changed"); }},
       {"encrypted audit log key", "AuditLogKey = " + EncryptedKey("orvane", "hmac-key") + "\n", -1, true,
        [](int) { return Expect(!strcmp(g_auditLogKey, "hmac-key"), "audit key not decrypted"); }},
       {"audit log key encrypted for a login of the installation",
        "AuditLogKeyLogin = auditor\nAuditLogKey = " + EncryptedKey("auditor", "site-key") + "\n", -1, true,
        [](int) { return Expect(!strcmp(g_auditLogKey, "site-key"), "audit key not decrypted with the configured login"); }},
       {"unusable peers", "PeerNode = 127.0.0.1, 169.254.1.1,0.0.0.0,224.0.0.1,::1,fe80::1\n", -1, true,
        [](int) { return Expect(g_peerNodeAddrList.size() == 0, "unusable peer kept"); }},
       {"usable peers", "PeerNode = 10.1.2.3,127.0.0.1,2001:db8::1\n", -1, true,
        [](int) { return Expect(g_peerNodeAddrList.size() == 2, "usable peer dropped"); }},
       {"server certificate stands in for the others",
        "ServerCertificate = s.pem\nServerCertificateKey = s.key\nServerCertificatePassword = pw\n", -1, true,
        [](int)
        {
           // With only the server certificate configured, its file, key and password serve both
           // the internal CA and the tunnels; the comparison samples different fields of the two.
           return Expect(!wcscmp(g_internalCACertificate.certificate, L"s.pem") && !wcscmp(g_tunnelCertificate.key, L"s.key") &&
                             !strcmp(g_tunnelCertificate.password, "pw") && !strcmp(g_internalCACertificate.password, "pw"),
                         "server certificate not used");
        }},
       {"own certificates win", "ServerCertificate = s.pem\nInternalCACertificate = ca.pem\nTunnelCertificate = t.pem\n", -1, true,
        [](int)
        {
           // The fallback applies only where a purpose has no certificate of its own, so s.pem
           // must appear in neither place.
           return Expect(!wcscmp(g_internalCACertificate.certificate, L"ca.pem") && !wcscmp(g_tunnelCertificate.certificate, L"t.pem"),
                         "own certificate not used");
        }},
       {"environment section", "[ENV]\nOVTEST_SET = one\nOVTEST_SET = two\nHOME =\n", -1, true,
        [](int)
        {
           const char *set = getenv("OVTEST_SET");
           // The later of two assignments wins, and an empty value removes the variable instead of
           // setting it to an empty string. The change stays within the child process.
           return Expect(set != nullptr && !strcmp(set, "two") && getenv("HOME") == nullptr, "environment not applied");
        }},
       {"value that does not parse", "DebugLevel = abc\n", -1, false, [](int) { return std::string(); }},
       {"size that does not parse", "MaxLogSize = big\n", -1, false, [](int) { return std::string(); }},
       {"line that does not parse", "[server\nDBName = x\n", -1, false, [](int) { return std::string(); }},
       {"flag that does not parse", "CreateCrashDumps = perhaps\n", -1, false, [](int) { return std::string(); }},
   };
}

TEST(LoadConfig, TableOfFiles)
{
   // In this style the child runs the test binary anew instead of continuing from a fork, so each
   // case starts with untouched variables. The child repeats the test body up to its own
   // EXPECT_EXIT, which means the table must come out in the same order every time.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // The range expression keeps the returned vector alive for the whole loop, so the references to
   // its cases stay valid.
   for (const ConfigCase &c : Cases())
      EXPECT_EXIT(RunCase(c), testing::ExitedWithCode(0), "") << c.name;
}

// The exit status is inverted here: the child exits with 0 when LoadConfig returns false, so a
// successful load fails the test.
TEST(LoadConfig, MissingFileFails)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(
       {
          wcslcpy(g_szConfigFile, L"/nonexistent/orvaned.conf", MAX_PATH);
          int level = -1;
          _exit(LoadConfig(&level) ? 1 : 0);
       },
       testing::ExitedWithCode(0), "");
}

// The first call must replace the initial value of g_szConfigFile with the path from
// ORVANED_CONFIG. The second finds an explicit path and must keep it, although the environment
// variable is still set.
TEST(FindConfigFile, PlaceholderResolvesAndAnExplicitPathStays)
{
   // The first call depends on g_szConfigFile still holding its initial value, which a freshly
   // started child guarantees whatever tests ran before.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(
       {
          setenv("ORVANED_CONFIG", "/from/env.conf", 1);
          FindConfigFile();
          bool fromEnvironment = !wcscmp(g_szConfigFile, L"/from/env.conf");
          wcslcpy(g_szConfigFile, L"/explicit.conf", MAX_PATH);
          FindConfigFile();
          _exit(fromEnvironment && !wcscmp(g_szConfigFile, L"/explicit.conf") ? 0 : 1);
       },
       testing::ExitedWithCode(0), "");
}
} // namespace
