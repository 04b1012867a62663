// The thread watchdog: registered threads report in, one past its deadline raises an event and an
// error line, and a second event when it reports again; its console status and its own thread.
#include "watchdog.h"

#include "ovlog.h"
#include "ovshutdown.h"
#include "ovsrvconsole.h"
#include "ovstrlist.h"
#include "ovtext.h"
#include "ovthread.h"

// Keeps a table of threads with their last report time and flags those that stay silent longer
// than their interval. Threads register for an index and pass it with each report; checkThreads()
// compares times and raises the event, and the next report from a flagged thread raises the
// opposite one. The Watchdog functions forward to one process-wide table, which a thread of its
// own checks until shutdown.
#define DEBUG_TAG L"watchdog"

static constexpr uint32_t WATCHDOG_CHECK_INTERVAL = 20; // seconds

static const wchar_t *StateName(int state)
{
   // Indexed directly by the state constant with no range check, so the order must follow the
   // constants' values; the same holds for the colours below.
   static const wchar_t *names[] = {L"Running", L"Sleeping", L"Not responding"};
   return names[state];
}

static const wchar_t *StateColour(int state)
{
   // Terminal colour codes: green, blue and red.
   static const wchar_t *colours[] = {L"32", L"34", L"31"};
   return colours[state];
}

ThreadWatchdog::ThreadWatchdog(Clock clock, EventSink eventSink) : m_clock(std::move(clock)), m_eventSink(std::move(eventSink)) {}

uint32_t ThreadWatchdog::addThread(const wchar_t *name, uint64_t interval)
{
   LockGuard lock(m_mutex);
   Entry entry;
   wcslcpy(entry.name, name, countof(entry.name));
   entry.interval = interval;
   entry.lastReport = m_clock();
   entry.state = WATCHDOG_THREAD_RUNNING;
   m_entries.push_back(entry);
   // The index is the position in the table. Entries are never removed, so it stays valid.
   return static_cast<uint32_t>(m_entries.size() - 1);
}

void ThreadWatchdog::report(uint32_t index, int newState)
{
   // Once shutdown has begun, reports change nothing and raise no event, so a flagged thread stays
   // flagged.
   if (IsShutdownInProgress())
      return;
   LockGuard lock(m_mutex);
   if (index >= m_entries.size())
      return;
   Entry &entry = m_entries[index];
   // Runs for a report of either kind, since going to sleep also proves that the thread is alive.
   // It must come before the state is overwritten below.
   if (entry.state == WATCHDOG_THREAD_NOT_RESPONDING)
   {
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Thread \"%ls\" returned to running state", entry.name);
      m_eventSink(WATCHDOG_THREAD_RUNNING, entry.name);
   }
   entry.lastReport = m_clock();
   entry.state = newState;
}

void ThreadWatchdog::checkThreads()
{
   LockGuard lock(m_mutex);
   // Signed, so that the subtraction below can go negative. With an interval of 10 and a last
   // report at 100, time 110 still passes and 111 is a miss.
   int64_t now = m_clock();
   for (Entry &entry : m_entries)
   {
      // A clock set back leaves the elapsed time negative: not a missed deadline.
      if (entry.state != WATCHDOG_THREAD_RUNNING || now - entry.lastReport <= static_cast<int64_t>(entry.interval))
         continue;
      m_eventSink(WATCHDOG_THREAD_NOT_RESPONDING, entry.name);
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Thread \"%ls\" does not respond to watchdog thread", entry.name);
      // Takes the entry out of later passes, so one hang gives one event and one error line.
      entry.state = WATCHDOG_THREAD_NOT_RESPONDING;
   }
}

int ThreadWatchdog::getState(const wchar_t *name) const
{
   LockGuard lock(m_mutex);
   // If two threads share a name, the one registered first answers.
   for (const Entry &entry : m_entries)
   {
      if (ov_wcsicmp(entry.name, name) == 0)
         return entry.state;
   }
   return -1;
}

void ThreadWatchdog::getThreads(StringList *list) const
{
   LockGuard lock(m_mutex);
   for (const Entry &entry : m_entries)
      list->add(entry.name);
}

void ThreadWatchdog::printStatus(ServerConsole *console) const
{
   console->printf(L"\x1b[1m%-48ls Interval Status\x1b[0m\n", L"Thread");
   console->write(L"----------------------------------------------------------------------------\n");
   // Held while the rows are printed, so thread reports wait until the console has taken them.
   LockGuard lock(m_mutex);
   for (const Entry &entry : m_entries)
   {
      console->printf(L"%-48ls %-8llu \x1b[%ls;1m%ls\x1b[0m\n", entry.name, static_cast<unsigned long long>(entry.interval),
                      StateColour(entry.state), StateName(entry.state));
   }
}

static WatchdogStateSink s_stateSink = nullptr;

void SetWatchdogStateSink(WatchdogStateSink sink)
{
   s_stateSink = sink;
}

void ReportWatchdogState(int state, const wchar_t *threadName)
{
   // Without an installed sink the event is dropped; the log line is written all the same.
   if (s_stateSink != nullptr)
      s_stateSink(state, threadName);
}

// Given the forwarding function rather than the sink's current value, so a sink installed later
// still takes effect.
static ThreadWatchdog s_watchdog([] { return time(nullptr); }, ReportWatchdogState);
static THREAD s_watchdogThread = INVALID_THREAD_HANDLE;

uint32_t WatchdogAddThread(const wchar_t *name, uint64_t interval)
{
   return s_watchdog.addThread(name, interval);
}

void WatchdogNotify(uint32_t index)
{
   s_watchdog.notify(index);
}

void WatchdogStartSleep(uint32_t index)
{
   s_watchdog.startSleep(index);
}

int WatchdogGetState(const wchar_t *name)
{
   return s_watchdog.getState(name);
}

void WatchdogGetThreads(StringList *list)
{
   s_watchdog.getThreads(list);
}

void WatchdogPrintStatus(ServerConsole *console)
{
   s_watchdog.printStatus(console);
}

static void WatchdogThread()
{
   ThreadSetName("Watchdog");
   ovlog_debug_tag(DEBUG_TAG, 1, L"Watchdog thread started");
   // The wait comes first, so the first check follows one full interval after the start. A missed
   // deadline is noticed up to about 20 seconds late.
   while (!SleepAndCheckForShutdown(WATCHDOG_CHECK_INTERVAL))
      s_watchdog.checkThreads();
   ovlog_debug_tag(DEBUG_TAG, 1, L"Watchdog thread terminated");
}

void StartWatchdog()
{
   s_watchdogThread = ThreadCreateEx(WatchdogThread);
}

void WaitForWatchdogThread()
{
   ThreadJoin(s_watchdogThread);
   s_watchdogThread = INVALID_THREAD_HANDLE;
}
