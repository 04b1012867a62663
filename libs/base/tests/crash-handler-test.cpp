// The crash handler in a child process that faults: the hook runs, the report is written, and
// the process still ends by its signal.
#include <gtest/gtest.h>
#include "ovinit.h"
#include "ovstring.h"

#include <csignal>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

static int s_hookPipe = -1;

static void CrashHookWritesSignal(int signal)
{
   unsigned char code = static_cast<unsigned char>(signal);
   ssize_t ignored = write(s_hookPipe, &code, 1);
   (void)ignored;
}

// The crash happens in a child process, which the handler must still end by its signal.
TEST(CrashHandler, RunsHookWritesReportAndEndsBySignal)
{
   char pattern[] = "/tmp/ovcrash-test-XXXXXX";
   ASSERT_NE(mkdtemp(pattern), nullptr);
   std::string dir = pattern;
   int fds[2];
   ASSERT_EQ(pipe(fds), 0);

   pid_t child = fork();
   ASSERT_NE(child, -1);
   if (child == 0)
   {
      close(fds[0]);
      s_hookPipe = fds[1];
      struct rlimit noCore = {0, 0};
      setrlimit(RLIMIT_CORE, &noCore); // a test crash leaves no core file behind
      String wideDir(dir.c_str());
      if (!StartCrashHandler("crashtest", wideDir.cstr(), false, CrashHookWritesSignal))
         _exit(2);
      raise(SIGSEGV);
      _exit(3);
   }
   close(fds[1]);
   int status = 0;
   waitpid(child, &status, 0);
   unsigned char hookSignal = 0;
   ssize_t n = read(fds[0], &hookSignal, 1);
   close(fds[0]);

   EXPECT_TRUE(WIFSIGNALED(status));
   if (WIFSIGNALED(status))
   {
      EXPECT_EQ(WTERMSIG(status), SIGSEGV);
   }
   EXPECT_EQ(n, 1);
   EXPECT_EQ(hookSignal, SIGSEGV);

   std::string report;
   DIR *d = opendir(dir.c_str());
   while (struct dirent *e = readdir(d))
   {
      std::string name = e->d_name;
      if (name.rfind("crashtest-" + std::to_string(child) + "-", 0) == 0 && name.size() > 6 && name.substr(name.size() - 6) == ".crash")
         report = dir + "/" + name;
   }
   closedir(d);
   ASSERT_FALSE(report.empty());
   FILE *f = fopen(report.c_str(), "r");
   char line[64] = "";
   ASSERT_NE(fgets(line, sizeof(line), f), nullptr);
   fclose(f);
   EXPECT_STREQ(line, ("Fatal signal " + std::to_string(SIGSEGV) + "\n").c_str());
   unlink(report.c_str());
   rmdir(dir.c_str());
}
