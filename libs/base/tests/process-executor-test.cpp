// Child processes: exit codes, arguments and environment variables as given, commands that
// cannot start, captured output, output hooks, time-outs and stops that end the whole group,
// and detached runs.
#include <gtest/gtest.h>
#include "ovprocexec.h"
#include "wait-until.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
bool ProcessGone(pid_t pid)
{
   // The state letter follows the program name, which stands in parentheses and may contain spaces
   // or parentheses itself, hence the search for the last one. In "123 (sh) Z 1" it is at index 7
   // and the state at 9. A zombie counts as gone: it no longer runs and only waits to be reaped by
   // its parent.
   std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
   if (!stat)
      return true;
   std::string line;
   std::getline(stat, line);
   size_t paren = line.rfind(')');
   return paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'Z';
}

std::string Capture(const wchar_t *command, bool shell, bool includeStderr = false)
{
   OutputCapturingProcessExecutor executor(command, shell, includeStderr);
   EXPECT_TRUE(executor.execute()) << command;
   EXPECT_TRUE(executor.waitForCompletion(10000));
   return executor.getOutput();
}

class ChunkCounter : public ProcessExecutor
{
public:
   // The tests read the counters only after waitForCompletion has returned.
   int chunks = 0;
   int ends = 0;
   size_t bytes = 0;

   ChunkCounter(const wchar_t *command, bool sendOutput) : ProcessExecutor(command, false) { m_sendOutput = sendOutput; }
   // Waits here and not in the base class: once this destructor is done, the counters are gone and
   // output could no longer reach the overrides.
   ~ChunkCounter() override { waitForCompletion(); }

protected:
   void onOutput(const char *text, size_t length) override
   {
      chunks++;
      bytes += length;
      // Equal lengths mean the chunk ends in a null right after its text, so a hook may treat it
      // as a C string.
      EXPECT_EQ(strlen(text), length);
   }
   void endOfOutput() override { ends++; }
};

// The processes of the self-destructing executors deleted so far.
class DeletedExecutors
{
   mutable std::mutex m_lock;
   std::vector<pid_t> m_processes;

public:
   void add(pid_t process)
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_processes.push_back(process);
   }
   std::vector<pid_t> processes() const
   {
      // Executors add themselves from several threads, so the list is copied under the lock and
      // the caller can walk the copy without it.
      std::lock_guard<std::mutex> guard(m_lock);
      return m_processes;
   }
};

class SelfDestructingTrue : public ProcessExecutor
{
   DeletedExecutors &m_deleted;

public:
   explicit SelfDestructingTrue(DeletedExecutors &deleted) : ProcessExecutor(L"/bin/true", false, true), m_deleted(deleted) {}
   // The process id is taken while the base class is still whole. The list is held by reference
   // and must outlive the last executor.
   ~SelfDestructingTrue() override { m_deleted.add(getProcessId()); }
};
} // namespace

TEST(ProcessExecutor, ExitCodes)
{
   // A shell reports a command killed by a signal as 128 plus its number, so kill -9 gives 137. An
   // unknown command in shell mode still starts, as the shell itself runs, and shows up only as
   // exit code 127.
   struct Case
   {
      const wchar_t *command;
      bool shell;
      int exitCode;
   } cases[] = {
      {L"['/bin/sh', '-c', 'exit 3']", false, 3},
      {L"exit 7", true, 7},
      {L"/bin/false", false, 1},
      {L"true", false, 0},
      {L"kill -9 $$", true, 137},
      {L"no-such-command-anywhere", true, 127},
   };
   for (const auto &c : cases)
   {
      ProcessExecutor executor(c.command, c.shell);
      // Before a run there is no exit code, and -1 cannot be mistaken for one.
      EXPECT_EQ(executor.getExitCode(), -1);
      ASSERT_TRUE(executor.execute()) << c.command;
      EXPECT_GT(executor.getProcessId(), 0);
      EXPECT_TRUE(executor.waitForCompletion());
      EXPECT_FALSE(executor.isRunning());
      EXPECT_EQ(executor.getExitCode(), c.exitCode) << c.command;
   }
}

TEST(ProcessExecutor, ArgumentsReachTheProgramAsGiven)
{
   // In the list form two single quotes inside a quoted item stand for one, and an empty pair is
   // an empty argument. printf repeats its format for each argument, so 'it''s' and '' print as
   // "it's||", which makes the empty one visible.
   struct Case
   {
      const wchar_t *command;
      const char *output;
   } cases[] = {
      {L"['/bin/echo', 'a; echo injected', '$HOME']", "a; echo injected $HOME\n"},
      {L"  ['printf', '%s|', 'it''s', '']", "it's||"},
      {L"/bin/echo \"two  spaces\" plain", "two  spaces plain\n"},
      {L"printf \"%s|\" \"\" x", "|x|"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(Capture(c.command, false), c.output) << c.command;

   StringList arguments;
   arguments.add(L"printf");
   arguments.add(L"[%s]");
   arguments.add(L"it's; \"quoted\" $(id)");
   // Built from separate arguments, the executor offers them as a command in list form with the
   // quote doubled. Running that text again must give the same argument back, so nothing is lost
   // on the way.
   ProcessExecutor vector(arguments);
   EXPECT_STREQ(vector.getCommand(), L"['printf', '[%s]', 'it''s; \"quoted\" $(id)']");
   EXPECT_EQ(Capture(vector.getCommand(), false), "[it's; \"quoted\" $(id)]");

   // The list form never goes through a shell, even in shell mode.
   EXPECT_EQ(Capture(L"['/bin/echo', '`id`']", true), "`id`\n");
}

TEST(ProcessExecutor, EnvironmentVariablesReachTheChildAsGiven)
{
   OutputCapturingProcessExecutor executor(L"['/bin/sh', '-c', 'printf %s \"$OV_TEST_VALUE|$HOME|$PATH\"']", false);
   executor.setEnvironmentVariable(L"OV_TEST_VALUE", L"first");
   // Set twice on purpose: the later value must replace the first. Its quotes, $( ) and backquotes
   // must arrive as plain text, although the child that prints it is a shell.
   executor.setEnvironmentVariable(L"OV_TEST_VALUE", L"it's $(touch x) `id` \"q\" Störung");
   executor.setEnvironmentVariable(L"HOME", L"/nowhere");
   ASSERT_TRUE(executor.execute());
   ASSERT_TRUE(executor.waitForCompletion(10000));
   // HOME shows that an inherited variable can be replaced, and PATH that one left alone is still
   // passed on. The umlaut arrives as its two UTF-8 bytes.
   EXPECT_EQ(std::string(executor.getOutput()), std::string("it's $(touch x) `id` \"q\" St\xC3\xB6rung|/nowhere|") + getenv("PATH"));
}

TEST(ProcessExecutor, CommandsThatCannotStart)
{
   // Without a shell, a missing program or a command that cannot be parsed is reported by
   // execute() itself, not through an exit code.
   const wchar_t *commands[] = {L"/nonexistent/program", L"['unterminated", L"['a' 'b']", L"\"open quote", L"", L"[]"};
   for (const wchar_t *command : commands)
   {
      ProcessExecutor executor(command, false);
      EXPECT_FALSE(executor.execute()) << command;
      EXPECT_TRUE(executor.waitForCompletion(0)) << "nothing runs";
   }
}

TEST(ProcessExecutor, CapturesStandardOutputAndOptionallyErrors)
{
   EXPECT_EQ(Capture(L"echo secret; echo warning >&2", true), "secret\n");
   EXPECT_EQ(Capture(L"echo out; echo err >&2", true, true), "out\nerr\n");

   // More than a Linux pipe holds by default, so the output must be read while the command runs;
   // otherwise the command would block on its write and never end.
   std::string big = Capture(L"head -c 200000 /dev/zero | tr '\\0' x", true);
   EXPECT_EQ(big.size(), 200000u);
}

TEST(ProcessExecutor, OutputHooksOnlyWhenAsked)
{
   {
      ChunkCounter counter(L"['/bin/sh', '-c', 'echo one; echo two']", true);
      ASSERT_TRUE(counter.execute());
      ASSERT_TRUE(counter.waitForCompletion(10000));
      EXPECT_GE(counter.chunks, 1);
      // "one" and "two" with their newlines make 4 + 4 bytes. The number of chunks is left open,
      // since the two writes may arrive together or apart.
      EXPECT_EQ(counter.bytes, 8u);
      EXPECT_EQ(counter.ends, 1);
   }
   {
      ChunkCounter silent(L"['/bin/true']", false);
      ASSERT_TRUE(silent.execute());
      ASSERT_TRUE(silent.waitForCompletion(10000));
      EXPECT_EQ(silent.chunks, 0);
      EXPECT_EQ(silent.ends, 0);
   }
}

TEST(ProcessExecutor, TimeOutAndStopEndTheWholeGroup)
{
   // The shell starts a second process, prints its id and waits, so the test can follow a process
   // that is not its own child.
   OutputCapturingProcessExecutor executor(L"sleep 60 & echo $!; wait", true);
   ASSERT_TRUE(executor.execute());
   // Waits for the newline, so that the id is read only when all its digits are there.
   ASSERT_TRUE(WaitUntil([&] { return executor.getOutputSoFar().find('\n') != std::string::npos; }, 10000));
   pid_t background = atoi(executor.getOutputSoFar().c_str());
   ASSERT_GT(background, 0);

   // A wait that runs out only reports it; the command goes on until stop() is called.
   EXPECT_FALSE(executor.waitForCompletion(50));
   EXPECT_TRUE(executor.isRunning());
   executor.stop();
   EXPECT_FALSE(executor.isRunning());
   EXPECT_EQ(executor.getExitCode(), 128 + SIGTERM);
   EXPECT_TRUE(WaitUntil([&] { return ProcessGone(background); }, 10000)) << "a process the command started is stopped too";

   // A finished executor runs again.
   ASSERT_TRUE(executor.execute());
   // Stopped right after its start, perhaps before the shell has done anything; stop() must still
   // leave nothing running.
   executor.stop();
   EXPECT_TRUE(executor.waitForCompletion(0));
}

TEST(ProcessExecutor, StopEscalatesWhenTermIsIgnored)
{
   OutputCapturingProcessExecutor executor(L"trap '' TERM; echo ready; while :; do sleep 1; done", true);
   ASSERT_TRUE(executor.execute());
   // The trap is in place once "ready" has been printed. A stop before that could end the shell
   // with SIGTERM, and the escalation to SIGKILL would not be seen.
   ASSERT_TRUE(WaitUntil([&] { return executor.getOutputSoFar().find("ready") != std::string::npos; }, 10000));
   executor.stop();
   EXPECT_EQ(executor.getExitCode(), 128 + SIGKILL);
}

// Processes that end at once, many before execute() has returned: each
// executor deletes itself on its monitor thread just as the starting thread
// lets go of it.
TEST(ProcessExecutor, ManyShortSelfDestructingRunsInParallelAllEndReapedAndDeleted)
{
   const int STARTERS = 8;
   const int RUNS_PER_STARTER = 125;
   DeletedExecutors deleted;
   std::atomic<int> started{0};
   std::vector<std::thread> starters;
   for (int i = 0; i < STARTERS; i++)
   {
      starters.emplace_back([&] {
         for (int run = 0; run < RUNS_PER_STARTER; run++)
         {
            // When execute() succeeds, the executor deletes itself and must not be touched again,
            // as it may already be gone. When it fails, the caller still owns it.
            auto *executor = new SelfDestructingTrue(deleted);
            if (executor->execute())
               started++;
            else
               delete executor;
         }
      });
   }
   for (std::thread &starter : starters)
      starter.join();
   // 8 * 125 = 1000 runs. The wait below also keeps the list alive until the last executor has
   // added itself.
   ASSERT_EQ(started.load(), STARTERS * RUNS_PER_STARTER);
   // Under a second on an idle machine with two processors.
   ASSERT_TRUE(WaitUntil([&] { return deleted.processes().size() == static_cast<size_t>(started.load()); }, 60000));
   for (pid_t process : deleted.processes())
   {
      // Not a child any more: its monitor has reaped it.
      EXPECT_EQ(waitpid(process, nullptr, WNOHANG), -1) << process;
      EXPECT_EQ(errno, ECHILD) << process;
   }
}

TEST(ProcessExecutor, DetachedRunCleansUpAfterItself)
{
   char dir[] = "/tmp/procexec-test-XXXXXX";
   ASSERT_NE(mkdtemp(dir), nullptr);
   std::string marker = std::string(dir) + "/done";
   std::wstring command = L"['/bin/sh', '-c', 'echo ok > " + std::wstring(marker.begin(), marker.end()) + L"']";
   // A detached run leaves no executor to wait on, so the file the command writes is the sign that
   // it ran.
   ASSERT_TRUE(ProcessExecutor::execute(command.c_str(), false));
   EXPECT_TRUE(WaitUntil([&] { return access(marker.c_str(), F_OK) == 0; }, 10000));
   EXPECT_FALSE(ProcessExecutor::execute(L"/nonexistent/program", false));
   // The file has to go first, since rmdir removes only an empty directory.
   unlink(marker.c_str());
   rmdir(dir);
}
