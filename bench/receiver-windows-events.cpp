// Windows event records through QueueWindowsEvent on PostgreSQL, as agents
// relay them: the processing thread reads each record's event data from its
// XML and matches it against 10 rules, the writer stores it in
// win_event_log; beside it, in the same run, COPY of the same rows through
// raw libpq. The records are queued at once, so the rate is the receiver's
// own; the goal: at least 0.7 of COPY.
#include "bench-receiver-database.h"

#include <ovcore-comm-agent-relays.h>
#include <ovcore-comm.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Shared by both benchmarks, so the receiver's rate and COPY's are taken over the same number of
// rows.
constexpr int WINDOWS_EVENTS = 200000;
constexpr int WINDOWS_EVENT_RULES = 10;
constexpr time_t WINDOWS_EVENT_TIME = 1700000000;

// The parts that vary from record to record; both benchmarks read them from the same vector, so
// they store the same text.
struct WindowsEventRow
{
   uint32_t nodeId;
   int32_t eventCode;
   std::string message;
   std::string xml;
};

// The record ID is i + 1, equal to the id column that the COPY rows carry.
std::string EventXml(int i, int32_t eventCode, const std::string &user)
{
   return "<Event xmlns=\"http://schemas.microsoft.com/win/2004/08/events/event\"><System><Provider Name=\"Service Control "
          "Manager\"/><EventID>" +
          std::to_string(eventCode) + "</EventID><EventRecordID>" + std::to_string(i + 1) +
          "</EventRecordID></System><EventData><Data Name=\"param1\">" + user +
          "</Data><Data Name=\"param2\">running</Data>"
          "<Binary>" +
          std::to_string(i % 100) + "</Binary></EventData></Event>";
}

// One record in a hundred is a failed logon, which the first rule matches.
const std::vector<WindowsEventRow> &WindowsEventRows()
{
   // Built on the first call and kept until the process ends, so references to its rows stay valid
   // across benchmarks and iterations.
   static std::vector<WindowsEventRow> rows = []
   {
      std::vector<WindowsEventRow> v;
      v.reserve(WINDOWS_EVENTS);
      for (int i = 0; i < WINDOWS_EVENTS; i++)
      {
         bool failure = (i % 100 == 0);
         int32_t code = failure ? 4625 : 7036;
         // Names cycle through user0 to user30: record 100 is a failure for user7, as 100 % 31 is
         // 7.
         std::string user = "user" + std::to_string(i % 31);
         std::string message = failure ? "An account failed to log on: logon failed for " + user
                                       : "The service " + std::to_string(i % 50) + " entered the running state.";
         // Node IDs run from 1000 to 1499 and then repeat, which gives each node 400 of the
         // 200,000 records.
         v.push_back(WindowsEventRow{static_cast<uint32_t>(i % 500) + 1000, code, message, EventXml(i, code, user)});
      }
      return v;
   }();
   return rows;
}

std::wstring WindowsEventRules()
{
   // The rule is itself XML, so the angle brackets of the named group are escaped; once parsed,
   // the pattern reads (?<user>\w+).
   return BenchParserRules(L"winevt", L"<rule name=\"logon\"><match>logon failed for (?&lt;user&gt;\\w+)</match><event>100000</event></rule>",
                           WINDOWS_EVENT_RULES);
}

std::wstring WideOf(const std::string &text)
{
   // Widens byte by byte, which is right only for ASCII text such as the messages built here.
   return std::wstring(text.begin(), text.end());
}

// As the agent connection builds it from the agent's message.
WindowsEvent *WindowsEventOf(const WindowsEventRow &row)
{
   OVCPMessage msg(CMD_WINDOWS_EVENT, 1);
   msg.setField(VID_LOG_NAME, L"System");
   msg.setField(VID_EVENT_SOURCE, L"Service Control Manager");
   msg.setField(VID_EVENT_CODE, row.eventCode);
   msg.setField(VID_SEVERITY, static_cast<int32_t>(4));
   msg.setField(VID_MESSAGE, WideOf(row.message).c_str());
   msg.setFieldFromUtf8String(VID_RAW_DATA, row.xml.c_str());
   msg.setFieldFromTime(VID_TIMESTAMP, WINDOWS_EVENT_TIME);
   return new WindowsEvent(row.nodeId, 0, msg);
}

// Written by the COPY benchmark and read by the receiver's; it stays 0 if COPY has not run.
double s_windowsEventCopyRate = 0;

bool StartWindowsEventDatabase()
{
   // Runs once per process and keeps its result, a failure included; a step that fails skips those
   // after it.
   static bool started = []
   {
      return StartReceiverBenchDatabase() && ConfigWriteStr(L"WindowsEvents.EnableStorage", L"1", true) &&
             ConfigWriteCLOB(L"WindowsEventParser", WindowsEventRules().c_str(), true);
   }();
   return started;
}

double SecondsSince(std::chrono::steady_clock::time_point since)
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void WindowsEventsByCopy(benchmark::State &state)
{
   if (PostgresMissing(state) || !StartWindowsEventDatabase())
      return;
   const std::string time = std::to_string(WINDOWS_EVENT_TIME);
   s_windowsEventCopyRate = RawCopyRate(state, "win_event_log",
                                        "id,event_timestamp,node_id,zone_uin,origin_timestamp,log_name,event_source,event_severity,"
                                        "event_code,message,raw_data",
                                        WINDOWS_EVENTS,
                                        [&time](int i)
                                        {
                                           const WindowsEventRow &r = WindowsEventRows()[i];
                                           // COPY text format: tabs part the columns, in the order
                                           // of the list above, and a newline ends the row. The
                                           // values hold no tab, newline or backslash, so they
                                           // need no escaping.
                                           return std::to_string(i + 1) + '\t' + time + '\t' + std::to_string(r.nodeId) + "\t0\t" + time +
                                                  "\tSystem\tService Control Manager\t4\t" + std::to_string(r.eventCode) + '\t' +
                                                  r.message + '\t' + r.xml + '\n';
                                        });
}

// From the start of the threads to the last row written; the records are
// made before, as the agent connections would have made them.
void WindowsEventsThroughReceiver(benchmark::State &state)
{
   if (PostgresMissing(state) || !StartWindowsEventDatabase())
      return;
   double seconds = 0;
   for (auto _ : state)
   {
      state.PauseTiming();
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      // Removes the rows of COPY and of earlier iterations, so the count below covers this
      // iteration alone.
      DBQuery(hdb, L"TRUNCATE win_event_log");
      DBConnectionPoolReleaseConnection(hdb);
      // Made anew in each iteration, because the pointers are handed over to the queue.
      std::vector<WindowsEvent *> records;
      records.reserve(WINDOWS_EVENTS);
      for (const WindowsEventRow &r : WindowsEventRows())
         records.push_back(WindowsEventOf(r));
      state.ResumeTiming();
      auto start = std::chrono::steady_clock::now();
      StartWindowsEventProcessing();
      for (WindowsEvent *record : records)
         QueueWindowsEvent(record);
      // The stop comes before the clock is read, so the time it spends waiting for the threads
      // counts towards the rate.
      StopWindowsEventProcessing();
      seconds += SecondsSince(start);
      state.PauseTiming();
      int64_t stored = CountRows(L"win_event_log");
      if (stored != WINDOWS_EVENTS)
         state.SkipWithError("records were lost");
      state.ResumeTiming();
   }
   // Taken over all iterations: three that last 2 s each give 600,000 / 6 = 100,000 rows a second.
   double rate = WINDOWS_EVENTS * state.iterations() / seconds;
   // Without a COPY rate the ratio is reported as 0 rather than divided by zero.
   double ratio = (s_windowsEventCopyRate > 0) ? rate / s_windowsEventCopyRate : 0;
   state.SetItemsProcessed(state.iterations() * WINDOWS_EVENTS);
   state.counters["ratio_to_copy"] = ratio;
   fprintf(stderr, "receiver-bench: Windows events %.0f rows/s, COPY %.0f rows/s, ratio %.2f\n", rate, s_windowsEventCopyRate, ratio);
}
} // namespace

// Registered first because benchmarks run in this order, and the next one needs the rate measured
// here.
BENCHMARK(WindowsEventsByCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Real time is used because the work happens in other threads, which the CPU time of the calling
// thread would miss.
BENCHMARK(WindowsEventsThroughReceiver)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
