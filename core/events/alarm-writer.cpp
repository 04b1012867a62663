// The writer thread and what it holds back. Each loop takes what is queued,
// puts the snapshots of alarms held back behind their due retry, parked
// ones too, and writes the rest, together with the held alarms whose pause
// is over, as one batch; then the dead-letter log is made to mirror the
// parked alarms again.
#include "alarm-writer.h"

#include "alarm-dead-letters.h"
#include "alarm-writer-rows.h"

#include "ovcore-events-config-errors.h"
#include "ovcore-kernel-ha.h"

#include "ovcore-kernel-configvars.h"
#include <ovlog.h>
#include <ovqueue.h>
#include <ovshutdown.h>
#include <ovthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

static const wchar_t ALARM_WRITER_TAG[] = L"alarm";

using AlarmWriterClock = std::chrono::steady_clock;

// Snapshots taken at once for each row a transaction may hold: the many
// snapshots of a busy alarm make one row.
static const size_t SNAPSHOTS_TAKEN_PER_ROW = 16;

namespace
{
// An alarm whose last write was refused, with its snapshots in order. A
// parked one was refused again after the longest pause: it is tried again
// after each longest pause from then on, and its snapshots are in the
// dead-letter log as well.
struct HeldAlarm
{
   std::deque<AlarmDbWriteRequest *> requests;
   int failures = 0;
   AlarmWriterClock::time_point due;
   bool inBatch = false;
   bool parked = false;
   std::wstring error;
};
} // namespace

static ObjectQueue<AlarmDbWriteRequest> s_alarmWriterQueue(1024, Ownership::True);
static THREAD s_alarmWriterThread = INVALID_THREAD_HANDLE;
static std::atomic<size_t> s_heldRequests{0};
static AlarmWriterPauses s_alarmWriterPauses = {1000, 60000};

// Writer thread only.
static std::map<uint32_t, HeldAlarm> s_heldAlarms;
// Set when what is parked changed since the dead-letter log was written.
static bool s_parkedChanged = false;

void SetAlarmWriterPauses(const AlarmWriterPauses &pauses)
{
   s_alarmWriterPauses = pauses;
}

void QueueAlarmDbWriteRequest(AlarmDbWriteRequest *request)
{
   s_alarmWriterQueue.put(request);
}

void QueueAlarmDbDelete(uint32_t alarmId)
{
   auto request = new AlarmDbWriteRequest();
   request->kind = ALARM_WRITE_DELETE;
   request->alarmId = alarmId;
   s_alarmWriterQueue.put(request);
}

size_t GetAlarmWriterBacklog()
{
   return s_alarmWriterQueue.size() + s_heldRequests.load(std::memory_order_relaxed);
}

// The pause after the given number of failures in a row.
static uint32_t RetryPauseMs(int failures)
{
   uint64_t pause = static_cast<uint64_t>(s_alarmWriterPauses.firstMs) << std::min(failures - 1, 30);
   return static_cast<uint32_t>(std::min<uint64_t>(pause, s_alarmWriterPauses.longestMs));
}

static void ParkAlarm(uint32_t alarmId, HeldAlarm &held)
{
   ovlog_write_tag(OVLOG_ERROR, ALARM_WRITER_TAG,
                   L"Alarm %u could not be written to the database after %d attempts (%ls); its changes are parked in %ls and tried "
                   L"again every %u ms",
                   alarmId, held.failures, held.error.c_str(), GetAlarmDeadLetterFileName().c_str(), s_alarmWriterPauses.longestMs);
   held.parked = true;
   s_parkedChanged = true;
}

// Every round that leaves alarms parked tells the operator again, so the
// event stands for as long as changes wait.
static void ReportParkedAlarms()
{
   int count = 0;
   const std::pair<const uint32_t, HeldAlarm> *first = nullptr;
   for (const auto &entry : s_heldAlarms)
   {
      if (!entry.second.parked)
         continue;
      if (first == nullptr)
         first = &entry;
      count++;
   }
   if (first == nullptr)
      return;
   ReportConfigurationError(L"ALARMS", L"alarm-changes-parked",
                            L"The database refuses the changes of %d alarms (alarm %u: %ls); they are parked in %ls and tried again every %u ms",
                            count, first->first, first->second.error.c_str(), GetAlarmDeadLetterFileName().c_str(),
                            s_alarmWriterPauses.longestMs);
}

// The snapshots of the parked alarms, as the dead-letter log is to hold them.
static void AddParkedLetters(std::vector<AlarmDeadLetter> *letters)
{
   for (const auto &entry : s_heldAlarms)
   {
      if (entry.second.parked)
         for (const AlarmDbWriteRequest *request : entry.second.requests)
            letters->push_back({request, entry.second.error});
   }
}

static void MirrorParkedAlarms()
{
   if (!s_parkedChanged)
      return;
   std::vector<AlarmDeadLetter> letters;
   AddParkedLetters(&letters);
   if (SaveAlarmDeadLetters(letters))
      s_parkedChanged = false;
}

// Milliseconds until the first held alarm is due; UINT32_MAX when none is.
static uint32_t TimeToNextRetry()
{
   uint32_t wait = UINT32_MAX;
   AlarmWriterClock::time_point now = AlarmWriterClock::now();
   for (const auto &entry : s_heldAlarms)
   {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(entry.second.due - now).count();
      wait = std::min<uint32_t>(wait, static_cast<uint32_t>(std::max<int64_t>(left, 0)));
   }
   return wait;
}

// A deleted alarm's snapshots held back or parked are of no use any more:
// its row goes.
static void ForgetHeldBack(uint32_t alarmId)
{
   auto held = s_heldAlarms.find(alarmId);
   if ((held == s_heldAlarms.end()) || held->second.inBatch)
      return;
   for (AlarmDbWriteRequest *request : held->second.requests)
      delete request;
   s_heldRequests -= held->second.requests.size();
   s_parkedChanged = s_parkedChanged || held->second.parked;
   s_heldAlarms.erase(held);
}

// The snapshots of held alarms whose pause is over, then the newly taken
// ones of alarms not held, and deletions.
static std::vector<AlarmDbWriteRequest *> BuildBatch(const std::vector<AlarmDbWriteRequest *> &taken)
{
   std::vector<AlarmDbWriteRequest *> batch;
   AlarmWriterClock::time_point now = AlarmWriterClock::now();
   for (auto &entry : s_heldAlarms)
   {
      HeldAlarm &held = entry.second;
      if (held.due > now)
         continue;
      batch.insert(batch.end(), held.requests.begin(), held.requests.end());
      s_heldRequests -= held.requests.size();
      held.requests.clear();
      held.inBatch = true;
   }
   for (AlarmDbWriteRequest *request : taken)
   {
      if (request->kind == ALARM_WRITE_DELETE)
      {
         ForgetHeldBack(request->alarmId);
         batch.push_back(request);
         continue;
      }
      auto held = s_heldAlarms.find(request->alarmId);
      if ((held != s_heldAlarms.end()) && !held->second.inBatch)
      {
         if (held->second.parked)
            ovlog_debug_tag(ALARM_WRITER_TAG, 4, L"Change of parked alarm %u waits with it", request->alarmId);
         held->second.requests.push_back(request);
         s_heldRequests++;
         s_parkedChanged = s_parkedChanged || held->second.parked;
         continue;
      }
      batch.push_back(request);
   }
   return batch;
}

// Every snapshot holds the whole row, so of an alarm's snapshots in one
// batch only the last need be written, in the place of the first and as an
// insert when the first was one; the row ends as it would have. A deletion
// replaces the snapshots before it, and those after it follow it.
static std::vector<AlarmDbWriteRequest *> Coalesce(const std::vector<AlarmDbWriteRequest *> &batch)
{
   std::vector<AlarmDbWriteRequest *> rows;
   std::unordered_map<uint32_t, size_t> rowOfAlarm;
   for (AlarmDbWriteRequest *request : batch)
   {
      auto row = rowOfAlarm.find(request->alarmId);
      if (row == rowOfAlarm.end())
      {
         rowOfAlarm.emplace(request->alarmId, rows.size());
         rows.push_back(request);
         continue;
      }
      AlarmDbWriteRequest *&kept = rows[row->second];
      if (kept->kind == ALARM_WRITE_DELETE)
      {
         row->second = rows.size();
         rows.push_back(request);
         continue;
      }
      if ((kept->kind == ALARM_WRITE_INSERT) && (request->kind != ALARM_WRITE_DELETE))
         request->kind = ALARM_WRITE_INSERT;
      delete kept;
      kept = request;
   }
   return rows;
}

// Holds back the refused alarms with a longer pause each time, and parks
// those refused again after the longest pause; a parked alarm waits the
// longest pause each time.
static void HoldRefused(const std::vector<RefusedAlarmWrite> &refused)
{
   std::unordered_set<uint32_t> failed;
   for (const RefusedAlarmWrite &entry : refused)
   {
      uint32_t alarmId = entry.request->alarmId;
      HeldAlarm &held = s_heldAlarms[alarmId];
      if (!entry.error.empty())
      {
         held.error = entry.error;
         held.failures++;
         failed.insert(alarmId);
      }
      held.requests.push_back(entry.request);
      s_heldRequests++;
   }
   for (uint32_t alarmId : failed)
   {
      HeldAlarm &held = s_heldAlarms[alarmId];
      held.inBatch = false;
      if (held.parked)
      {
         s_parkedChanged = true;
         held.due = AlarmWriterClock::now() + std::chrono::milliseconds(s_alarmWriterPauses.longestMs);
         continue;
      }
      if ((held.failures > 1) && (RetryPauseMs(held.failures - 1) >= s_alarmWriterPauses.longestMs))
      {
         ParkAlarm(alarmId, held);
         held.due = AlarmWriterClock::now() + std::chrono::milliseconds(s_alarmWriterPauses.longestMs);
         continue;
      }
      uint32_t pause = RetryPauseMs(held.failures);
      held.due = AlarmWriterClock::now() + std::chrono::milliseconds(pause);
      ovlog_write_tag(OVLOG_WARNING, ALARM_WRITER_TAG, L"Failed to write alarm %u to database (%ls), next attempt in %u ms", alarmId,
                      held.error.c_str(), pause);
   }
   if (!failed.empty())
      ReportParkedAlarms();
}

// Held alarms that were in the batch and not refused again are written.
static void ReleaseWritten()
{
   for (auto entry = s_heldAlarms.begin(); entry != s_heldAlarms.end();)
   {
      if (!entry->second.inBatch || !entry->second.requests.empty())
      {
         ++entry;
         continue;
      }
      if (entry->second.parked)
      {
         ovlog_write_tag(OVLOG_INFO, ALARM_WRITER_TAG, L"Parked alarm %u written to the database", entry->first);
         s_parkedChanged = true;
      }
      entry = s_heldAlarms.erase(entry);
   }
}

// While the database cannot be reached the batch waits with growing
// pauses; false when the server stops or is fenced first.
static bool WriteBatch(AlarmRowWriter &writer, const std::vector<AlarmDbWriteRequest *> &batch, std::vector<RefusedAlarmWrite> *refused)
{
   for (int failures = 1;; failures++)
   {
      if (writer.write(batch, refused))
         return true;
      uint32_t pause = RetryPauseMs(failures);
      ovlog_write_tag(OVLOG_WARNING, ALARM_WRITER_TAG, L"Failed to write %d alarm changes to database, next attempt in %u ms",
                      static_cast<int>(batch.size()), pause);
      if (SleepAndCheckForShutdownEx(pause) || HACheckFence())
         return false;
   }
}

// At a stop the log takes, beside the parked alarms, whatever is left
// unwritten, for the next start to write.
static void ParkEverything(const std::vector<AlarmDbWriteRequest *> &batch, const wchar_t *reason)
{
   std::vector<AlarmDbWriteRequest *> unwritten(batch);
   for (AlarmDbWriteRequest *request = s_alarmWriterQueue.get(); request != nullptr; request = s_alarmWriterQueue.get())
      if (request != ObjectQueue<AlarmDbWriteRequest>::stopMarker())
         unwritten.push_back(request);
   std::vector<AlarmDeadLetter> letters;
   AddParkedLetters(&letters);
   for (const auto &entry : s_heldAlarms)
      if (!entry.second.parked)
         for (const AlarmDbWriteRequest *request : entry.second.requests)
            letters.push_back({request, reason});
   for (const AlarmDbWriteRequest *request : unwritten)
      letters.push_back({request, reason});
   if (!letters.empty() || s_parkedChanged)
      SaveAlarmDeadLetters(letters);
   if (!letters.empty())
      ovlog_write_tag(OVLOG_WARNING, ALARM_WRITER_TAG, L"%d alarm changes not written to the database are kept in %ls for the next start",
                      static_cast<int>(letters.size()), GetAlarmDeadLetterFileName().c_str());
   for (AlarmDbWriteRequest *request : unwritten)
      delete request;
   for (auto &entry : s_heldAlarms)
      for (AlarmDbWriteRequest *request : entry.second.requests)
         delete request;
   s_heldAlarms.clear();
   s_heldRequests = 0;
   s_parkedChanged = false;
}

// A fenced node leaves the alarms, the parked ones too, to the node that
// took over: a change it parked would otherwise overwrite a later one of
// that node at its next start.
static void DeleteEverything(const std::vector<AlarmDbWriteRequest *> &batch)
{
   std::vector<AlarmDeadLetter> parked;
   AddParkedLetters(&parked);
   if (!parked.empty())
      ovlog_write_tag(OVLOG_WARNING, ALARM_WRITER_TAG, L"Node fenced: %d parked alarm changes are dropped", static_cast<int>(parked.size()));
   SaveAlarmDeadLetters({});
   for (AlarmDbWriteRequest *request : batch)
      delete request;
   for (auto &entry : s_heldAlarms)
      for (AlarmDbWriteRequest *request : entry.second.requests)
         delete request;
   s_heldAlarms.clear();
   s_heldRequests = 0;
   s_parkedChanged = false;
   s_alarmWriterQueue.clear();
}

// Writes the rows in transactions of at most maxRows; false when the server
// stopped or was fenced first, the rows not written then parked or dropped.
static bool WriteRows(AlarmRowWriter &writer, const std::vector<AlarmDbWriteRequest *> &rows, size_t maxRows)
{
   for (size_t first = 0; first < rows.size(); first += maxRows)
   {
      std::vector<AlarmDbWriteRequest *> chunk(rows.begin() + first, rows.begin() + std::min(first + maxRows, rows.size()));
      std::vector<RefusedAlarmWrite> refused;
      if (!WriteBatch(writer, chunk, &refused))
      {
         std::vector<AlarmDbWriteRequest *> rest(rows.begin() + first, rows.end());
         if (HACheckFence())
            DeleteEverything(rest);
         else
            ParkEverything(rest, L"server stopped while the database was unavailable");
         return false;
      }
      std::unordered_set<const AlarmDbWriteRequest *> notWritten;
      for (const RefusedAlarmWrite &entry : refused)
         notWritten.insert(entry.request);
      for (AlarmDbWriteRequest *request : chunk)
         if (notWritten.count(request) == 0)
            delete request;
      HoldRefused(refused);
   }
   ReleaseWritten();
   return true;
}

static void AlarmWriterThread()
{
   ThreadSetName("DBWriter/Alarm");
   ovlog_debug_tag(ALARM_WRITER_TAG, 1, L"Alarm database writer thread started");
   size_t maxRows = static_cast<size_t>(std::max(ConfigReadInt(L"DBWriter.MaxRecordsPerTransaction", 1000), 1));
   AlarmRowWriter writer;
   bool stopped = false;
   while (!stopped)
   {
      std::vector<AlarmDbWriteRequest *> taken;
      stopped = s_alarmWriterQueue.getAll(taken, maxRows * SNAPSHOTS_TAKEN_PER_ROW, 0, TimeToNextRetry());
      std::vector<AlarmDbWriteRequest *> rows = Coalesce(BuildBatch(taken));
      // A fenced node leaves the alarms to the node that took over.
      if (HACheckFence())
      {
         DeleteEverything(rows);
         break;
      }
      if (!WriteRows(writer, rows, maxRows))
         break;
      MirrorParkedAlarms();
   }
   ParkEverything({}, L"server stopped before the alarm could be written");
   ovlog_debug_tag(ALARM_WRITER_TAG, 1, L"Alarm database writer thread stopped");
}

void ApplyAlarmDeadLetters()
{
   std::vector<AlarmDbWriteRequest *> rows = Coalesce(ReadAlarmDeadLetters());
   if (rows.empty())
      return;
   AlarmRowWriter writer;
   std::vector<RefusedAlarmWrite> refused;
   if (writer.write(rows, &refused))
   {
      std::vector<AlarmDeadLetter> kept;
      for (const RefusedAlarmWrite &entry : refused)
         kept.push_back({entry.request, entry.error.empty() ? std::wstring(L"held back behind a refused change") : entry.error});
      SaveAlarmDeadLetters(kept);
      ovlog_write_tag(OVLOG_INFO, ALARM_WRITER_TAG, L"%d alarm changes of %ls written to the database, %d still refused",
                      static_cast<int>(rows.size() - refused.size()), GetAlarmDeadLetterFileName().c_str(), static_cast<int>(refused.size()));
   }
   for (AlarmDbWriteRequest *request : rows)
      delete request;
}

// The dead-letter log of an earlier run is taken up first: its alarms are
// parked from the start and tried at once, before anything queued since.
static void TakeUpDeadLetters()
{
   std::vector<AlarmDbWriteRequest *> letters = ReadAlarmDeadLetters();
   AlarmWriterClock::time_point now = AlarmWriterClock::now();
   for (AlarmDbWriteRequest *request : letters)
   {
      HeldAlarm &held = s_heldAlarms[request->alarmId];
      held.requests.push_back(request);
      held.parked = true;
      held.due = now;
      held.error = L"left in the dead-letter log by an earlier run";
   }
   s_heldRequests += letters.size();
   if (!letters.empty())
      ovlog_write_tag(OVLOG_INFO, ALARM_WRITER_TAG, L"%d alarm changes taken up from %ls", static_cast<int>(letters.size()),
                      GetAlarmDeadLetterFileName().c_str());
}

void StartAlarmWriter()
{
   s_heldAlarms.clear();
   s_heldRequests = 0;
   s_parkedChanged = false;
   TakeUpDeadLetters();
   s_alarmWriterThread = ThreadCreateEx(AlarmWriterThread);
}

void StopAlarmWriter()
{
   if (s_alarmWriterThread == INVALID_THREAD_HANDLE)
      return;
   s_alarmWriterQueue.putStopMarker();
   ThreadJoin(s_alarmWriterThread);
   s_alarmWriterThread = INVALID_THREAD_HANDLE;
}
