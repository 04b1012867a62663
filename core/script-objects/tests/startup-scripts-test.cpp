// The start-up scripts of the shared data directory: which files of the
// "scripts" folder run, which are skipped with their reason, and what the
// count covers. Each script marks its run in the persistent storage.
#include "log-capture.h"

#include <ovcore-script-objects.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Fixture that gives every test its own share folder and points ORVANE_SHAREDIR at it. ran() asks
// only whether a mark exists, so the persistent storage is shut down before and after each test to
// keep an old mark from counting as a new run.
class StartupScripts : public testing::Test
{
 protected:
   // The process ID keeps concurrent test processes apart. This member must stay above m_folder,
   // whose initializer reads it.
   std::string m_share = "/tmp/ovstartup-" + std::to_string(getpid());
   std::string m_folder = m_share + "/scripts";

   void SetUp() override
   {
      umask(022);
      mkdir(m_share.c_str(), 0700);
      mkdir(m_folder.c_str(), 0700);
      setenv("ORVANE_SHAREDIR", m_share.c_str(), 1);
      ShutdownPersistentStorage();
   }
   void TearDown() override
   {
      unsetenv("ORVANE_SHAREDIR");
      system(("rm -rf " + m_share).c_str());
      ShutdownPersistentStorage();
   }

   // The temporary stream closes at the end of its statement, so the script is written out before
   // its mode is set. chmod is not subject to the umask, so modes such as 0620 and 0602 arrive
   // exactly as given.
   void writeMarker(const std::string &name, mode_t mode)
   {
      std::string path = m_folder + "/" + name;
      std::ofstream(path) << "WritePersistentStorage(\"ran:" << name << "\", 1);\n";
      chmod(path.c_str(), mode);
   }
   // A key that was never written reads as empty text, so the stored 1 is enough to tell a run
   // from a skip.
   static bool ran(const std::string &name)
   {
      return !GetPersistentStorageValue(String(("ran:" + name).c_str())).isEmpty();
   }
};
} // namespace

TEST_F(StartupScripts, OnlyTrustedScriptFilesRun)
{
   writeMarker("own.ovsl", 0600);
   writeMarker("UPPER.OVSL", 0644);
   writeMarker("group-writable.ovsl", 0620);
   writeMarker("other-writable.ovsl", 0602);
   writeMarker("notes.txt", 0600);
   // The link leads to own.ovsl, which is accepted under its own name, so being a link is the one
   // thing that can get it skipped.
   symlink((m_folder + "/own.ovsl").c_str(), (m_folder + "/link.ovsl").c_str());
   bool asRoot = (geteuid() == 0);
   // Giving a file to another owner takes root, so this case exists only then, and the loop and
   // the count below allow for its absence.
   if (asRoot)
   {
      writeMarker("foreign.ovsl", 0600);
      ASSERT_EQ(0, chown((m_folder + "/foreign.ovsl").c_str(), 65534, 65534));
   }

   LogCapture log(1);
   ExecuteStartupScripts();
   struct
   {
      const char *name;
      bool runs;
      const wchar_t *reason; // of the warning of a skipped file
   } cases[] = {
       {"own.ovsl", true, nullptr},
       {"UPPER.OVSL", true, nullptr},
       {"group-writable.ovsl", false, L"its group or other users may write it"},
       {"other-writable.ovsl", false, L"its group or other users may write it"},
       {"link.ovsl", false, L"it is a symbolic link"},
       {"foreign.ovsl", false, L"it is owned by neither the server's user nor root"},
       {"notes.txt", false, nullptr},
   };
   for (const auto &c : cases)
   {
      if (!asRoot && (strcmp(c.name, "foreign.ovsl") == 0))
         continue;
      EXPECT_EQ(ran(c.name), c.runs) << c.name << "\n" << log.dump();
      std::wstring name(String(c.name).cstr());
      if (c.runs)
      {
         EXPECT_EQ(log.count(L"Startup script " + name + L" completed successfully"), 1u) << c.name;
      }
      if (c.reason != nullptr)
      {
         EXPECT_EQ(log.count(L"Startup script " + name + L" skipped: " + c.reason), 1u) << c.name << "\n" << log.dump();
      }
   }
   EXPECT_EQ(log.count(L"notes.txt"), 0u);
   // Skipped scripts count as processed: two that run, two writable by others and the link make 5,
   // and the foreign file makes 6 for root. notes.txt is not counted.
   std::wstring processed = std::to_wstring(asRoot ? 6 : 5) + L" startup scripts processed";
   EXPECT_TRUE(log.contains(processed)) << log.dump();
   EXPECT_TRUE(log.contains(L"Running startup scripts from " + std::wstring(String(m_folder.c_str()).cstr())));
}

TEST_F(StartupScripts, FailuresAreLoggedAndTheOthersStillRun)
{
   writeMarker("b-good.ovsl", 0600);
   std::ofstream(m_folder + "/a-broken.ovsl") << "x = ;\n";
   std::ofstream(m_folder + "/c-divide.ovsl") << "x = 0;\nreturn 1 \\ x;\n";
   chmod((m_folder + "/a-broken.ovsl").c_str(), 0600);
   chmod((m_folder + "/c-divide.ovsl").c_str(), 0600);
   LogCapture log(1);
   ExecuteStartupScripts();
   EXPECT_TRUE(ran("b-good.ovsl"));
   EXPECT_TRUE(log.contains(L"Cannot compile startup script a-broken.ovsl (Error in line 1: ")) << log.dump();
   EXPECT_TRUE(log.contains(L"Runtime error in startup script c-divide.ovsl (Error 9 in line 2: Divide by zero)")) << log.dump();
   EXPECT_TRUE(log.contains(L"3 startup scripts processed"));
}

TEST_F(StartupScripts, AMissingFolderRunsNothing)
{
   rmdir(m_folder.c_str());
   LogCapture log(1);
   ExecuteStartupScripts();
   EXPECT_TRUE(log.contains(L"0 startup scripts processed"));
}
