// The thread watchdog on a clock the tests move: a missed deadline and the return are reported once
// each, sleeping threads are not checked, and shutdown ends the watchdog thread.
#include "capturing-console.h"
#include "watchdog.h"

#include "ovinit.h"
#include "ovlog.h"
#include "ovshutdown.h"
#include "ovsrvconsole.h"
#include "ovstring.h"
#include "ovstrlist.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Drives a ThreadWatchdog without waiting: its clock returns m_now, and its event sink appends to
// m_reports. A test registers threads, moves m_now, calls checkThreads() as the watchdog thread
// would, and compares states, reports and log lines. The log is opened on a temporary file with
// console output switched on, and CaptureLogLine takes that output into s_logLines. The last test
// alone starts the real watchdog thread, in a child process.
struct StateReport
{
   int state;
   std::wstring threadName;
   bool operator==(const StateReport &other) const = default;
};

// Global because the console writer is a plain function without access to the fixture; SetUp
// empties it for each test.
std::vector<std::wstring> s_logLines;

void CaptureLogLine(const wchar_t *format, ...)
{
   StringBuffer line;
   va_list args;
   va_start(args, format);
   line.appendFormattedStringV(format, args);
   va_end(args);
   s_logLines.push_back(line.cstr());
}

// A watch table on a clock the test moves by hand, with the states it
// reported and the log lines it produced.
class WatchdogTest : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      InitOrvaneProcess(false, false);
      char pattern[] = "/tmp/ovwatchdog-test-XXXXXX";
      ASSERT_NE(mkstemp(pattern), -1);
      // Copied only after mkstemp has put the real name in place of the X characters.
      m_logFile = pattern;
      s_logLines.clear();
      // Installed before the log is opened, so no console output goes past the capture.
      ovlog_set_console_writer(CaptureLogLine);
      ASSERT_TRUE(ovlog_open(String(pattern).cstr(), OVLOG_PRINT_TO_CONSOLE));
   }

   void TearDown() override
   {
      ovlog_close();
      ovlog_set_console_writer(nullptr);
      unlink(m_logFile.c_str());
   }

   size_t logLinesContaining(const std::wstring &text) const
   {
      size_t count = 0;
      for (const std::wstring &line : s_logLines)
         count += line.find(text) != std::wstring::npos ? 1 : 0;
      return count;
   }

   // The start value does not matter, as only differences are compared. Both this and m_reports
   // are declared ahead of m_watchdog, whose callbacks use them, and so outlive it.
   time_t m_now = 1000000;
   std::vector<StateReport> m_reports;
   ThreadWatchdog m_watchdog{[this] { return m_now; }, [this](int state, const wchar_t *name) { m_reports.push_back({state, name}); }};
   std::string m_logFile;
};

TEST_F(WatchdogTest, ThreadThatReportsWithinItsIntervalStaysRunning)
{
   uint32_t index = m_watchdog.addThread(L"Poll Manager", 5);
   for (int pass = 0; pass < 10; pass++)
   {
      // The check comes before the report, so it sees exactly 5 seconds elapsed, the most the
      // interval allows. If notify() did not renew the time, the second pass would see 10 and flag
      // the thread.
      m_now += 5;
      m_watchdog.checkThreads();
      m_watchdog.notify(index);
   }
   // The name differs in case from the registered one, so this also covers the lookup ignoring
   // case.
   EXPECT_EQ(m_watchdog.getState(L"poll manager"), WATCHDOG_THREAD_RUNNING);
   EXPECT_TRUE(m_reports.empty());
}

TEST_F(WatchdogTest, MissedDeadlineIsReportedOnceAndTheReturnOnce)
{
   uint32_t index = m_watchdog.addThread(L"Item Poller", 10);
   m_now += 11;
   m_watchdog.checkThreads();
   m_now += 20;
   // 31 seconds after the last report the thread is still late, but it is already marked as not
   // responding and the pass skips it.
   m_watchdog.checkThreads();
   EXPECT_EQ(m_watchdog.getState(L"Item Poller"), WATCHDOG_THREAD_NOT_RESPONDING);
   EXPECT_EQ(m_reports, (std::vector<StateReport>{{WATCHDOG_THREAD_NOT_RESPONDING, L"Item Poller"}}));
   EXPECT_EQ(logLinesContaining(L"[watchdog            ] Thread \"Item Poller\" does not respond to watchdog thread"), 1u);

   m_watchdog.notify(index);
   // The first call has set the state back to running, so this one finds nothing to report.
   m_watchdog.notify(index);
   EXPECT_EQ(m_watchdog.getState(L"Item Poller"), WATCHDOG_THREAD_RUNNING);
   EXPECT_EQ(m_reports, (std::vector<StateReport>{{WATCHDOG_THREAD_NOT_RESPONDING, L"Item Poller"}, {WATCHDOG_THREAD_RUNNING, L"Item Poller"}}));
   EXPECT_EQ(logLinesContaining(L"Thread \"Item Poller\" returned to running state"), 1u);
}

TEST_F(WatchdogTest, DeadlineIsMissedOnlyWhenTheIntervalIsExceeded)
{
   m_watchdog.addThread(L"Syncer Thread", 30);
   // 30 elapsed seconds equal the interval and pass; the one second added below makes 31 and is a
   // miss.
   m_now += 30;
   m_watchdog.checkThreads();
   EXPECT_EQ(m_watchdog.getState(L"Syncer Thread"), WATCHDOG_THREAD_RUNNING);
   m_now += 1;
   m_watchdog.checkThreads();
   EXPECT_EQ(m_watchdog.getState(L"Syncer Thread"), WATCHDOG_THREAD_NOT_RESPONDING);
}

TEST_F(WatchdogTest, SleepingThreadIsNotCheckedUntilItReportsAgain)
{
   uint32_t index = m_watchdog.addThread(L"Recurrent scheduler", 5);
   m_watchdog.startSleep(index);
   // Far beyond the 5 second interval, so only the sleeping state can keep the thread from being
   // flagged.
   m_now += 3600;
   m_watchdog.checkThreads();
   EXPECT_EQ(m_watchdog.getState(L"Recurrent scheduler"), WATCHDOG_THREAD_SLEEPING);
   EXPECT_TRUE(m_reports.empty());

   m_watchdog.notify(index);
   // The report restarted the count at the current time, so 6 seconds are measured here and not
   // 3606.
   m_now += 6;
   m_watchdog.checkThreads();
   EXPECT_EQ(m_watchdog.getState(L"Recurrent scheduler"), WATCHDOG_THREAD_NOT_RESPONDING);
}

TEST_F(WatchdogTest, HungThreadThatGoesToSleepReturnsAsSleeping)
{
   uint32_t index = m_watchdog.addThread(L"Ad hoc scheduler", 5);
   m_now += 6;
   m_watchdog.checkThreads();
   m_watchdog.startSleep(index);
   EXPECT_EQ(m_watchdog.getState(L"Ad hoc scheduler"), WATCHDOG_THREAD_SLEEPING);
   // The event says running although the new state is sleeping: it announces the end of the hang,
   // whichever state follows.
   EXPECT_EQ(m_reports.back(), (StateReport{WATCHDOG_THREAD_RUNNING, L"Ad hoc scheduler"}));
}

TEST_F(WatchdogTest, UnknownIndexAndNameAreIgnored)
{
   m_watchdog.addThread(L"Poll Manager", 5);
   // Index 0 is the only one in use, so 1 is the first value out of range.
   m_watchdog.notify(1);
   m_watchdog.startSleep(UINT32_MAX);
   EXPECT_EQ(m_watchdog.getState(L"Poll Manager"), WATCHDOG_THREAD_RUNNING);
   EXPECT_EQ(m_watchdog.getState(L"Housekeeper"), -1);
}

TEST_F(WatchdogTest, ListsThreadsInRegistrationOrderWithTheirStates)
{
   m_watchdog.addThread(L"Poll Manager", 5);
   uint32_t sleeper = m_watchdog.addThread(L"Syncer Thread", 30);
   m_watchdog.addThread(L"Item Poller", 10);
   m_watchdog.startSleep(sleeper);
   // Past the intervals of 5 and 10 seconds, so both threads that are awake get flagged.
   m_now += 11;
   m_watchdog.checkThreads();

   StringList names;
   m_watchdog.getThreads(&names);
   ASSERT_EQ(names.size(), 3);
   EXPECT_STREQ(names.get(0), L"Poll Manager");
   EXPECT_STREQ(names.get(2), L"Item Poller");

   CapturingConsole console;
   m_watchdog.printStatus(&console);
   // The name column is 48 wide: "Poll Manager" has 12 characters and needs 36 spaces, "Syncer
   // Thread" 35 and "Item Poller" 37.
   std::wstring pad(36, L' ');
   EXPECT_EQ(console.output, L"\x1b[1mThread" + std::wstring(42, L' ') + L" Interval Status\x1b[0m\n" + std::wstring(76, L'-') + L"\n" +
                                 L"Poll Manager" + pad + L" 5        \x1b[31;1mNot responding\x1b[0m\n" + L"Syncer Thread" +
                                 std::wstring(35, L' ') + L" 30       \x1b[34;1mSleeping\x1b[0m\n" + L"Item Poller" +
                                 std::wstring(37, L' ') + L" 10       \x1b[31;1mNot responding\x1b[0m\n");
}

TEST_F(WatchdogTest, LongNameIsCutToSixtyThreeCharacters)
{
   std::wstring name(80, L'x');
   m_watchdog.addThread(name.c_str(), 5);
   StringList names;
   m_watchdog.getThreads(&names);
   // The entry holds 64 characters, one of them the terminator.
   EXPECT_EQ(std::wstring(names.get(0)), name.substr(0, 63));
}

// Shutdown is never withdrawn in a process, so it is raised in a child
// process where it cannot change what the other tests see.
TEST_F(WatchdogTest, WatchdogThreadEndsAtShutdownAndReportsAreThenIgnored)
{
   // In this style the child starts the test program afresh and runs this test up to the exit
   // statement, instead of going on from a fork of a process that may have threads.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   auto shutDownAndCheck = [this] {
      // The start and end lines of the watchdog thread are debug messages of level 1 and would
      // otherwise not be certain to appear.
      ovlog_set_debug_level_tag(L"watchdog", 1);
      uint32_t index = m_watchdog.addThread(L"Poll Manager", 5);
      m_now += 6;
      m_watchdog.checkThreads();

      // This thread serves the process-wide table, not m_watchdog; here only its start and its end
      // matter.
      StartWatchdog();
      InitiateProcessShutdown();
      WaitForWatchdogThread();
      // Before the shutdown this would have set the state to running; now the entry must stay as
      // not responding.
      m_watchdog.notify(index);
      bool ok = (m_watchdog.getState(L"Poll Manager") == WATCHDOG_THREAD_NOT_RESPONDING) &&
                (logLinesContaining(L"Watchdog thread started") == 1u) && (logLinesContaining(L"Watchdog thread terminated") == 1u);
      // The parent sees only the exit code, so all the conditions are folded into it.
      exit(ok ? 0 : 1);
   };
   EXPECT_EXIT(shutDownAndCheck(), ::testing::ExitedWithCode(0), "");
}

} // namespace
