// The writer thread and what it holds back. Each loop takes what is queued,
// puts the snapshots of alarms held back behind their due retry (or into
// the dead-letter log for parked alarms) and writes the rest, together with
// the held alarms whose pause is over, as one batch.
#include "alarm-writer.h"

#include "alarm-dead-letters.h"
#include "alarm-writer-rows.h"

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
// An alarm whose last write was refused, with its snapshots in order.
struct HeldAlarm
{
   std::deque<AlarmDbWriteRequest *> requests;
   int failures = 0;
   AlarmWriterClock::time_point due;
   bool inBatch = false;
};
} // namespace

static ObjectQueue<AlarmDbWriteRequest> s_alarmWriterQueue(1024, Ownership::True);
static THREAD s_alarmWriterThread = INVALID_THREAD_HANDLE;
static std::atomic<size_t> s_heldRequests{0};
static AlarmWriterPauses s_alarmWriterPauses = {1000, 60000};

// Writer thread only.
static std::map<uint32_t, HeldAlarm> s_heldAlarms;
static std::unordered_set<uint32_t> s_parkedAlarms;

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

static void Park(AlarmDbWriteRequest *request, const wchar_t *reason)
{
   WriteAlarmDeadLetter(*request, reason);
   delete request;
}

static void ParkAlarm(uint32_t alarmId, HeldAlarm &held, const std::wstring &error)
{
   ovlog_write_tag(OVLOG_ERROR, ALARM_WRITER_TAG,
                   L"Alarm %u could not be written to the database after %d attempts (%ls); its changes go to %ls from now on", alarmId,
                   held.failures, error.c_str(), GetAlarmDeadLetterFileName().c_str());
   for (AlarmDbWriteRequest *request : held.requests)
      Park(request, error.c_str());
   s_heldRequests -= held.requests.size();
   s_parkedAlarms.insert(alarmId);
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
   s_parkedAlarms.erase(alarmId);
   auto held = s_heldAlarms.find(alarmId);
   if ((held == s_heldAlarms.end()) || held->second.inBatch)
      return;
   for (AlarmDbWriteRequest *request : held->second.requests)
      delete request;
   s_heldRequests -= held->second.requests.size();
   s_heldAlarms.erase(held);
}

// The snapshots of held alarms whose pause is over, then the newly taken
// ones of alarms neither held nor parked, and deletions.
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
      if (s_parkedAlarms.count(request->alarmId) != 0)
      {
         ovlog_debug_tag(ALARM_WRITER_TAG, 4, L"Change of parked alarm %u goes to the dead-letter log", request->alarmId);
         Park(request, L"alarm parked after an earlier refused write");
         continue;
      }
      auto held = s_heldAlarms.find(request->alarmId);
      if ((held != s_heldAlarms.end()) && !held->second.inBatch)
      {
         held->second.requests.push_back(request);
         s_heldRequests++;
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
// those refused again after the longest pause.
static void HoldRefused(const std::vector<RefusedAlarmWrite> &refused)
{
   std::map<uint32_t, std::wstring> errors;
   for (const RefusedAlarmWrite &entry : refused)
   {
      uint32_t alarmId = entry.request->alarmId;
      HeldAlarm &held = s_heldAlarms[alarmId];
      if (!entry.error.empty())
      {
         errors[alarmId] = entry.error;
         held.failures++;
      }
      held.requests.push_back(entry.request);
      s_heldRequests++;
   }
   for (const auto &error : errors)
   {
      uint32_t alarmId = error.first;
      HeldAlarm &held = s_heldAlarms[alarmId];
      held.inBatch = false;
      if ((held.failures > 1) && (RetryPauseMs(held.failures - 1) >= s_alarmWriterPauses.longestMs))
      {
         ParkAlarm(alarmId, held, error.second);
         s_heldAlarms.erase(alarmId);
         continue;
      }
      uint32_t pause = RetryPauseMs(held.failures);
      held.due = AlarmWriterClock::now() + std::chrono::milliseconds(pause);
      ovlog_write_tag(OVLOG_WARNING, ALARM_WRITER_TAG, L"Failed to write alarm %u to database (%ls), next attempt in %u ms", alarmId,
                      error.second.c_str(), pause);
   }
}

// Held alarms that were in the batch and not refused again are written.
static void ReleaseWritten()
{
   for (auto entry = s_heldAlarms.begin(); entry != s_heldAlarms.end();)
   {
      if (entry->second.inBatch && entry->second.requests.empty())
         entry = s_heldAlarms.erase(entry);
      else
         ++entry;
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

static void ParkEverything(const std::vector<AlarmDbWriteRequest *> &batch, const wchar_t *reason)
{
   for (AlarmDbWriteRequest *request : batch)
      Park(request, reason);
   for (auto &entry : s_heldAlarms)
      for (AlarmDbWriteRequest *request : entry.second.requests)
         Park(request, reason);
   s_heldAlarms.clear();
   s_heldRequests = 0;
   for (AlarmDbWriteRequest *request = s_alarmWriterQueue.get(); request != nullptr; request = s_alarmWriterQueue.get())
      if (request != ObjectQueue<AlarmDbWriteRequest>::stopMarker())
         Park(request, reason);
}

static void DeleteEverything(const std::vector<AlarmDbWriteRequest *> &batch)
{
   for (AlarmDbWriteRequest *request : batch)
      delete request;
   for (auto &entry : s_heldAlarms)
      for (AlarmDbWriteRequest *request : entry.second.requests)
         delete request;
   s_heldAlarms.clear();
   s_heldRequests = 0;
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
   }
   ParkEverything({}, L"server stopped before the alarm could be written");
   ovlog_debug_tag(ALARM_WRITER_TAG, 1, L"Alarm database writer thread stopped");
}

void StartAlarmWriter()
{
   s_parkedAlarms.clear();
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
