// The server's reports on itself: the statistics summary, thread pool
// statistics, the pool load test and the process dump.
#include "capturing-console.h"
#include "log-capture.h"
#include "process-dump.h"

#include <ovcore-kernel-config.h>
#include <ovcore-server-stats.h>
#include <ovcore-server.h>
#include <ovsrvconsole.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Compares the server's reports about itself, as JSON, console text and single metric values, with
// exact expected output. Uptime is controlled by writing the global g_serverStartTime, and the
// zero counts hold because these tests create no objects, metrics or alarms. The pool tests create
// a pool under a name of their own, query it by that name and destroy it again. The dump tests run
// a small script in a temporary folder and read back the arguments it received.
TEST(ServerStats, JsonHasEveryCountInOrder)
{
   // 90061 = 86400 + 3600 + 60 + 1 seconds, so the uptime must read one day, one hour, one minute
   // and one second.
   g_serverStartTime = time(nullptr) - 90061;
   json_t *stats = GetServerStats();
   char *text = json_dumps(stats, JSON_PRESERVE_ORDER);
   json_decref(stats);

   json_error_t error;
   // Parsing the text again proves that it is valid JSON. The order of the keys is checked on the
   // raw text, because lookups in the parsed object would not show it.
   json_t *parsed = json_loads(text, 0, &error);
   ASSERT_NE(parsed, nullptr) << error.text;
   const char *expectedKeys[] = {"total_object_count",
                                 "node_object_count",
                                 "interface_object_count",
                                 "access_point_object_count",
                                 "sensor_object_count",
                                 "metric_count",
                                 "alarm_count",
                                 "uptime"};
   std::string order(text);
   size_t previous = 0;
   for (const char *key : expectedKeys)
   {
      // The quotes make the search match a whole key and not the tail of a longer one.
      size_t position = order.find(std::string("\"") + key + "\"");
      ASSERT_NE(position, std::string::npos) << key;
      EXPECT_GE(position, previous) << key;
      previous = position;
      // Uptime is the one member that is text; it is compared after the loop.
      if (strcmp(key, "uptime") != 0)
      {
         ASSERT_TRUE(json_is_integer(json_object_get(parsed, key))) << key;
         EXPECT_EQ(json_integer_value(json_object_get(parsed, key)), 0) << key;
      }
   }
   EXPECT_STREQ(json_string_value(json_object_get(parsed, "uptime")), "1 days,  1:01:01");
   json_decref(parsed);
   free(text);
}

TEST(ServerStats, UptimeTextPadsTheHour)
{
   // The hour fills two places with a blank, hence the two blanks after the comma, while minutes
   // and seconds are padded with zeros. "days" is used even for one day.
   EXPECT_EQ(std::wstring(FormatServerUptime(90061).cstr()), L"1 days,  1:01:01");
   EXPECT_EQ(std::wstring(FormatServerUptime(0).cstr()), L"0 days,  0:00:00");
   EXPECT_EQ(std::wstring(FormatServerUptime(11 * 86400 + 23 * 3600 + 59 * 60 + 59).cstr()), L"11 days, 23:59:59");
}

TEST(ServerStats, ConsoleSummaryLayout)
{
   // A start time of now gives an uptime of zero.
   g_serverStartTime = time(nullptr);
   CapturingConsole console;
   ShowServerStats(&console);
   EXPECT_EQ(console.output, L"Objects............: 0\n   Nodes...........: 0\n   Interfaces......: 0\n   Access points...: 0\n"
                             L"   Sensors.........: 0\nCollectible DCIs...: 0\nActive alarms......: 0\n"
                             L"Uptime.............: 0 days,  0:00:00\n\n");
}

std::wstring PoolStat(ThreadPoolStat statistic, const wchar_t *metric, int *rc)
{
   // Starts out empty, so a failed call that writes nothing returns an empty string, as the cases
   // with code 2 expect.
   wchar_t value[256] = L"";
   *rc = GetThreadPoolStat(statistic, metric, value, 256);
   return value;
}

TEST(ThreadPoolStats, MetricValuesOfANamedPool)
{
   ThreadPool *pool = ThreadPoolCreate(L"STATTEST", 2, 4);
   // The statistic, not the metric's name, selects the value: the last case names CurrSize but
   // passes an unknown statistic and gets code 2. An unknown pool, a missing argument list and an
   // unclosed bracket give the same code. A missing second argument to LoadAverage5 is accepted.
   struct Case
   {
      ThreadPoolStat statistic;
      const wchar_t *metric;
      int rc;
      const wchar_t *value;
   } cases[] = {
       {ThreadPoolStat::CURRENT_SIZE, L"Server.ThreadPool.CurrSize(STATTEST)", 0, L"2"},
       {ThreadPoolStat::MIN_SIZE, L"Server.ThreadPool.MinSize(STATTEST)", 0, L"2"},
       {ThreadPoolStat::MAX_SIZE, L"Server.ThreadPool.MaxSize(STATTEST)", 0, L"4"},
       {ThreadPoolStat::ACTIVE_REQUESTS, L"Server.ThreadPool.ActiveRequests(STATTEST)", 0, L"0"},
       {ThreadPoolStat::LOADAVG_5, L"Server.ThreadPool.LoadAverage5(STATTEST,1)", 0, L"0.00"},
       {ThreadPoolStat::LOADAVG_5, L"Server.ThreadPool.LoadAverage5(STATTEST)", 0, L"0.00"},
       {ThreadPoolStat::AVERAGE_WAIT_TIME, L"Server.ThreadPool.AverageWaitTime(STATTEST)", 0, L"0"},
       {ThreadPoolStat::CURRENT_SIZE, L"Server.ThreadPool.CurrSize(NOSUCHPOOL)", 2, L""},
       {ThreadPoolStat::CURRENT_SIZE, L"Server.ThreadPool.CurrSize", 2, L""},
       {ThreadPoolStat::CURRENT_SIZE, L"Server.ThreadPool.CurrSize(STATTEST", 2, L""},
       {static_cast<ThreadPoolStat>(11), L"Server.ThreadPool.CurrSize(STATTEST)", 2, L""},
   };
   for (const Case &c : cases)
   {
      int rc;
      std::wstring value = PoolStat(c.statistic, c.metric, &rc);
      EXPECT_EQ(rc, c.rc) << static_cast<int>(c.statistic);
      EXPECT_EQ(value, c.value) << static_cast<int>(c.statistic);
   }
   ThreadPoolDestroy(pool);
}

TEST(ThreadPoolStats, ConsoleShowsPoolOrSaysThereIsNone)
{
   // One thread at the start and at most three, which the report shows as "1 (1/3)".
   ThreadPool *pool = ThreadPoolCreate(L"SHOWTEST", 1, 3);
   CapturingConsole console;
   ShowThreadPool(&console, L"SHOWTEST");
   // A position of 0 means the output begins with this text. Only the beginning and the end of the
   // report are compared.
   EXPECT_EQ(console.output.find(L"\x1b[1mSHOWTEST\x1b[0m\n   Threads.............. 1 (1/3)\n   Load average......... 0.00"), 0u);
   EXPECT_NE(console.output.find(L"   Queue size SD........ 0\n\n"), std::wstring::npos);

   console.output.clear();
   ShowThreadPool(&console, L"NOSUCHPOOL");
   EXPECT_EQ(console.output, L"Cannot get information for thread pool \x1b[1mNOSUCHPOOL\x1b[0m\n");
   ThreadPoolDestroy(pool);
}

TEST(ThreadPoolLoadTest, TasksRunOnTheNamedPoolAndReportToTheLog)
{
   // Two threads for three tasks, so a task may have to wait in the queue.
   ThreadPool *pool = ThreadPoolCreate(L"LOADTEST", 2, 2);
   // The tasks log their completion at level 6, so the capture has to reach that level and exist
   // before they start.
   LogCapture log(6);
   CapturingConsole console;
   RunThreadPoolLoadTest(L"LOADTEST", 3, &console);
   EXPECT_EQ(console.output, L"Starting 3 test tasks in thread pool LOADTEST\n");
   ThreadPoolDestroy(pool); // runs every queued task first
   // Tasks sleep for random times and may finish in any order, so each number is looked up
   // separately. They are numbered from 0 but log the number plus one.
   for (int task = 1; task <= 3; task++)
      EXPECT_TRUE(log.contains(L"Test task #" + std::to_wstring(task) + L" completed")) << log.dump();

   console.output.clear();
   RunThreadPoolLoadTest(L"NOSUCHPOOL", 3, &console);
   EXPECT_EQ(console.output, L"Invalid thread pool name");
}

// The dump program stands in for the server executable and records the
// arguments it was given, one per line.
class ProcessDump : public ::testing::Test
{
 protected:
   // Temporary folder of one test, holding the script and the file it writes.
   std::string m_dir;

   void SetUp() override
   {
      // mkdtemp replaces the X characters in place, so this must be a writable array and not a
      // pointer to a literal.
      char pattern[] = "/tmp/ovdump-XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      m_dir = pattern;
      std::ofstream script(m_dir + "/dumper");
      // The quoted "$@" keeps an argument with blanks in one piece, so each line of the file is
      // exactly one argument.
      script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << m_dir << "/arguments\"\n";
      // Writes the buffered text out before the script can be run.
      script.close();
      // The stream creates a plain file; without the execute permission the script could not be
      // started.
      chmod((m_dir + "/dumper").c_str(), 0700);
   }

   void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

   // Gives an empty string if the script never ran, which then shows up as a mismatch in the test.
   std::string recordedArguments()
   {
      std::ifstream in(m_dir + "/arguments");
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
   }
};

TEST_F(ProcessDump, ChildGetsDumpFolderAndProcessIdAsSeparateArguments)
{
   // A folder name a shell would act on must arrive as one plain argument.
   wcslcpy(g_szDumpDir, L"/var/dumps/$(touch pwned); x", MAX_PATH);
   CapturingConsole console;
   DumpProcessWith(&console, String((m_dir + "/dumper").c_str()));
   EXPECT_EQ(console.output, L"Dumping process to disk...\nDone.\n");
   // The file is read right after the call, so DumpProcessWith must not return before the child
   // has finished. The process id is that of the test itself, the process to be dumped.
   EXPECT_EQ(recordedArguments(), "--dump-dir\n/var/dumps/$(touch pwned); x\n--dump\n" + std::to_string(getpid()) + "\n");
}

TEST_F(ProcessDump, StartFailureIsReportedWithTheSystemError)
{
   CapturingConsole console;
   // Nothing creates this file, so the start fails and the report ends with the error instead of
   // "Done.".
   DumpProcessWith(&console, String((m_dir + "/missing").c_str()));
   EXPECT_EQ(console.output, L"Dumping process to disk...\nDump error: CreateProcess() failed (No such file or directory)\n");
}
} // namespace
