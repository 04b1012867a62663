// Process dumps: a process that does not exist or a folder that cannot be written is reported, and
// a dump is compressed, carries its build note and can be read by its owner only.
#include "orvaned-process.h"

#include <gtest/gtest.h>
#include <ovversion.h>

#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::vector<std::string> ListFolder(const std::string &path)
{
   std::vector<std::string> names;
   DIR *dir = opendir(path.c_str());
   // A folder that cannot be opened gives an empty list, the same as an empty folder.
   while (dirent *entry = (dir != nullptr) ? readdir(dir) : nullptr)
   {
      if (entry->d_name[0] != '.')
         names.push_back(entry->d_name);
   }
   if (dir != nullptr)
      closedir(dir);
   // readdir returns names in no fixed order, while the dump test relies on ".core.gz" coming
   // before ".core.txt".
   std::sort(names.begin(), names.end());
   return names;
}

// A process id that belonged to a process of ours that has ended.
pid_t EndedProcessId()
{
   pid_t pid = fork();
   if (pid == 0)
      _exit(0);
   // Until it is reaped, an ended child remains as a zombie and its id still exists.
   waitpid(pid, nullptr, 0);
   return pid;
}

// A process to dump: it sleeps until the test ends it.
class Sleeper
{
   pid_t m_pid;

 public:
   Sleeper()
   {
      m_pid = fork();
      if (m_pid == 0)
      {
         // exec keeps the process id, so m_pid names the sleep program itself. The limit of 300
         // seconds ends it even if the destructor never runs.
         execlp("sleep", "sleep", "300", nullptr);
         _exit(127);
      }
   }
   ~Sleeper()
   {
      // If sleep has already ended, its id stays reserved until the waitpid below, so the signal
      // cannot reach another process.
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
   }
   pid_t pid() const { return m_pid; }
};

bool GcoreInstalled()
{
   return system("command -v gcore >/dev/null 2>&1") == 0;
}

TEST(ProcessDumpTest, ProcessThatDoesNotExistCannotBeOpened)
{
   TestFolder folder;
   pid_t pid = EndedProcessId();
   RunResult r = RunOrvaned({"--dump-dir", folder.path(), "--dump", std::to_string(pid)}, folder);
   EXPECT_EQ(r.exitCode, 1);
   EXPECT_EQ(r.output, "INFO: Starting minidump for process " + std::to_string(pid) + "\nERROR: cannot open process " +
                           std::to_string(pid) + " (No such process)\n");

   // None of these is a valid process id, and each must be reported as process 0. "12x" in
   // particular must not be read as 12, which could name a real process.
   for (const char *text : {"abc", "12x", "-5", "0"})
   {
      RunResult bad = RunOrvaned({"--dump", text}, folder);
      EXPECT_EQ(bad.output, "INFO: Starting minidump for process 0\nERROR: cannot open process 0 (No such process)\n") << text;
   }
   // Refused dumps must not leave an empty or partial file behind.
   EXPECT_TRUE(ListFolder(folder.path()).empty());
}

TEST(ProcessDumpTest, DumpFolderThatCannotBeWrittenIsReported)
{
   TestFolder folder;
   // The test's own process certainly exists, so the failure can only come from the folder, which
   // is never created.
   RunResult r = RunOrvaned({"--dump-dir", folder.path("missing"), "--dump", std::to_string(getpid())}, folder);
   EXPECT_EQ(r.exitCode, 1);
   EXPECT_NE(r.output.find("ERROR: cannot create file for minidump (No such file or directory)\n"), std::string::npos) << r.output;
}

// The process id in hexadecimal and a dump folder with a trailing slash, as
// operators may give them.
TEST(ProcessDumpTest, DumpIsCompressedAndOnlyItsOwnerMayReadIt)
{
   if (!GcoreInstalled())
      GTEST_SKIP() << "gcore is not installed (Debian package gdb)";
   TestFolder folder;
   Sleeper sleeper;
   char hexPid[32];
   // Process 4660 is passed as 0x1234, for example; the output and file names below are checked
   // against the decimal form.
   snprintf(hexPid, sizeof(hexPid), "0x%x", static_cast<unsigned>(sleeper.pid()));

   RunResult r = RunOrvaned({"--dump-dir", folder.path() + "/", "--dump", hexPid}, folder);
   // The same code is expected as in the failing cases above, so success is judged by the last
   // line of the output.
   EXPECT_EQ(r.exitCode, 1);
   // Both texts are required, so a dump that fails for another reason is not skipped but fails the
   // checks below.
   if (r.output.find("ptrace") != std::string::npos && r.output.find("Minidump creation failed") != std::string::npos)
      GTEST_SKIP() << "this environment does not permit tracing another process: " << r.output;
   std::string pid = std::to_string(sleeper.pid());
   EXPECT_TRUE(r.output.starts_with("INFO: Starting minidump for process " + pid + "\n")) << r.output;
   EXPECT_TRUE(r.output.ends_with("INFO: Minidump created successfully\n")) << r.output;

   std::vector<std::string> files = ListFolder(folder.path());
   ASSERT_EQ(files.size(), 2u) << r.output;
   const std::string prefix = "orvaned-" + pid + "-";
   EXPECT_TRUE(files[0].starts_with(prefix) && files[0].ends_with(".core.gz")) << files[0];
   // Dropping the three characters of ".gz" leaves the shared stem: a name ending in ".core.gz"
   // pairs with one ending in ".core.txt".
   EXPECT_EQ(files[1], files[0].substr(0, files[0].size() - 3) + ".txt");
   EXPECT_EQ(ReadFile(folder.path(files[1])),
             std::string("Version=") + ORVANE_VERSION_STRING_A + "; BuildTag=" + ORVANE_BUILD_TAG_A + "\n");

   struct stat st;
   ASSERT_EQ(stat(folder.path(files[0]).c_str(), &st), 0);
   // The mask removes the file type bits and leaves the permissions. A dump holds the memory of
   // the process, so group and others get no access.
   EXPECT_EQ(st.st_mode & 0777, 0600u);
   EXPECT_GT(st.st_size, 0);
   std::string listing = folder.path("listing");
   // The shell returns the status of head, not of gzip, so the proof of a readable archive is the
   // content compared next. The listing is created after the folder was listed and does not
   // disturb the count of two.
   ASSERT_EQ(system(("gzip -dc '" + folder.path(files[0]) + "' | head -c 4 > '" + listing + "'").c_str()), 0);
   // The literal is split because E is a hexadecimal digit and would otherwise be taken into the
   // \x7f escape.
   EXPECT_EQ(ReadFile(listing), "\x7f"
                                "ELF")
       << "a core file inside";
}
} // namespace
