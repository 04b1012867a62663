// The housekeeper's scripts: a missing folder is created private, only regular files of the
// server's user that nobody else may write are run, and script errors are reported.
#include "../housekeeper-internal.h"
#include "core-db-environment.h"
#include "log-capture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace
{
class HousekeeperScripts : public ::testing::Test
{
 protected:
   Condition m_wakeup{false};
   std::atomic<bool> m_shutdown{false};
   HousekeeperThrottle m_throttle{m_wakeup, m_shutdown, [] { return uint64_t(0); }};
   std::string m_folder = "/tmp/ovhk-scripts-" + std::to_string(getpid());

   static void SetUpTestSuite() { ExecuteSQL(L"CREATE TABLE hk_script_marker (source varchar(63))"); }

   void SetUp() override
   {
      umask(022);
      ExecuteSQL(L"DELETE FROM hk_script_marker");
   }
   void TearDown() override { system(("rm -rf " + m_folder).c_str()); }

   void writeScript(const std::string &name, const std::string &text, mode_t mode)
   {
      std::string path = m_folder + "/" + name;
      std::ofstream(path) << text;
      chmod(path.c_str(), mode);
   }
   void writeMarkerScript(const std::string &name, mode_t mode)
   {
      writeScript(name, "INSERT INTO hk_script_marker VALUES ('" + name + "');\n", mode);
   }

   int run() { return RunHousekeeperScripts(String(m_folder.c_str()), m_throttle); }
   std::wstring markers() { return QueryValue(L"SELECT count(*) FROM hk_script_marker"); }
};
} // namespace

TEST_F(HousekeeperScripts, MissingFolderIsCreatedPrivate)
{
   EXPECT_EQ(0, run());
   struct stat st;
   ASSERT_EQ(0, stat(m_folder.c_str(), &st));
   EXPECT_TRUE(S_ISDIR(st.st_mode));
   EXPECT_EQ(0700u, st.st_mode & 0777);
}

TEST_F(HousekeeperScripts, OnlyFilesNobodyElseCouldWriteAreRun)
{
   mkdir(m_folder.c_str(), 0700);
   writeMarkerScript("owner-only.sql", 0600);
   writeMarkerScript("UPPER.SQL", 0644);
   writeMarkerScript("group-writable.sql", 0660);
   writeMarkerScript("world-writable.sql", 0606);
   writeMarkerScript("notes.txt", 0600);
   symlink((m_folder + "/owner-only.sql").c_str(), (m_folder + "/link.sql").c_str());

   LogCapture log(3);
   EXPECT_EQ(5, run()); // every script name counts; notes.txt does not
   EXPECT_EQ(L"2", markers()) << log.dump();
   EXPECT_EQ(L"1", QueryValue(L"SELECT count(*) FROM hk_script_marker WHERE source='UPPER.SQL'"));
   EXPECT_EQ(2u, log.count(L"must be a regular file owned by the server's user and writable by nobody else"));
   EXPECT_EQ(1u, log.count(L"Cannot load housekeeper SQL script " + std::wstring(String(m_folder.c_str()).cstr()) + L"/link.sql"));
   EXPECT_TRUE(log.contains(L"5 housekeeper scripts processed"));
}

TEST_F(HousekeeperScripts, FileOfAnotherUserIsNotRun)
{
   if (geteuid() != 0)
      GTEST_SKIP() << "giving a file to another user needs root";
   mkdir(m_folder.c_str(), 0700);
   writeMarkerScript("foreign.sql", 0600);
   ASSERT_EQ(0, chown((m_folder + "/foreign.sql").c_str(), 65534, 65534));
   EXPECT_EQ(1, run());
   EXPECT_EQ(L"0", markers());
}

TEST_F(HousekeeperScripts, ScriptsOfTheLanguageRunAndReportTheirErrors)
{
   mkdir(m_folder.c_str(), 0700);
   writeScript("cleanup.ovsl", "total = 0;\nfor (i = 1; i <= 10; i++)\n   total += i;\nreturn total;\n", 0600);
   writeScript("divide.ovsl", "x = 0;\nreturn 1 \\ x;\n", 0600);
   writeScript("broken.ovsl", "x = ;\n", 0600);
   LogCapture log(3);
   EXPECT_EQ(3, run());
   std::wstring folder(String(m_folder.c_str()).cstr());
   EXPECT_TRUE(log.contains(L"Housekeeper OVSL script " + folder + L"/cleanup.ovsl completed successfully")) << log.dump();
   EXPECT_TRUE(log.contains(L"Runtime error in housekeeper OVSL script " + folder + L"/divide.ovsl (Error 9 in line 2: Divide by zero)"))
       << log.dump();
   EXPECT_TRUE(log.contains(L"Cannot compile housekeeper OVSL script " + folder + L"/broken.ovsl (Error in line 1: ")) << log.dump();
}
