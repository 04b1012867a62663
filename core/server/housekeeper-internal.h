// Pieces of the housekeeper shared by its files: the throttle, the start
// time, the database clean-up steps, the object steps and the script folder.
// Every piece runs on the housekeeper thread (tests call them directly).
#pragma once

#include <ovmutex.h>

#include <atomic>
#include <ctime>
#include <functional>

struct db_handle_t;

#define HOUSEKEEPER_DEBUG_TAG L"housekeeper"

// Holds a run while the database writers are backed up: from the high
// watermark of queued requests until they are down to the low watermark.
class HousekeeperThrottle
{
 public:
   // queueSize measures the writers' queues; wakeup ends a pause early (its
   // set state is consumed); shutdown makes every check answer false.
   HousekeeperThrottle(Condition &wakeup, const std::atomic<bool> &shutdown, std::function<uint64_t()> queueSize)
       : m_wakeup(wakeup), m_shutdown(shutdown), m_queueSize(std::move(queueSize))
   {
   }

   // 0 as the high watermark disables throttling.
   void setWatermarks(uint64_t high, uint64_t low)
   {
      m_highWatermark = high;
      m_lowWatermark = low;
   }

   // True: go on. False: stop the run (fenced node or shutdown).
   bool check();

 private:
   Condition &m_wakeup;
   const std::atomic<bool> &m_shutdown;
   std::function<uint64_t()> m_queueSize;
   uint64_t m_highWatermark = 0;
   uint64_t m_lowWatermark = 0;
};

struct HousekeeperStartTime
{
   int hour;
   int minute;
};

// "HH:MM" (or "HH"); out-of-range parts become 0 with a debug line each.
HousekeeperStartTime ParseHousekeeperStartTime(const wchar_t *text);
// Seconds from now until the next hour:minute:00 local time (today or tomorrow).
int GetSleepTime(int hour, int minute, time_t now);

// The database steps of a run, from alarm history to trusted devices.
// False when the throttle stopped the run.
bool CleanHousekeeperTables(db_handle_t *hdb, time_t now, HousekeeperThrottle &throttle, const std::atomic<bool> &shutdown);

// One log table's rows older than its retention (a configuration variable,
// days; 0 skips the table); then the throttle's answer.
bool CleanupLogTable(const wchar_t *displayName, const wchar_t *table, const wchar_t *column, const wchar_t *variable, db_handle_t *hdb,
                     time_t now, bool milliseconds, HousekeeperThrottle &throttle);

// The object steps: empty subnets, decommissioned nodes, collected data,
// geolocation history, template validation and runtime data.
void RunHousekeeperObjectSteps(db_handle_t *hdb, time_t now, HousekeeperThrottle &throttle, const std::atomic<bool> &shutdown);
// The periodic resynchronisations queued after the connection is returned.
void QueueHousekeeperUpdates();

// Runs the "*.sql" and "*.ovsl" files of the folder (created 0700 when
// missing); only regular files owned by the server's user and writable by
// nobody else are run. Returns the number of scripts processed.
int RunHousekeeperScripts(const wchar_t *folder, HousekeeperThrottle &throttle);

// One run, from "Housekeeper run started" to "Housekeeper run completed" (or
// "finished with errors" when statements of its steps failed).
// False when the throttle stopped it (the thread then ends).
bool RunHousekeeperPass(HousekeeperThrottle &throttle, const std::atomic<bool> &shutdown, const wchar_t *scriptFolder);
