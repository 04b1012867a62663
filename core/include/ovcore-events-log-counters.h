// Record counters of the event subsystem's logs (events, action executions,
// notifications), which the kernel saves with its identifier counters so
// that a restart continues after the last record.
//
// Thread-safety: the getters may be called from any thread; the Init calls
// run at start-up before any record is written.
#pragma once

#include <cstdint>

struct db_handle_t;

// Raises the event log counter to the saved "LastEventId" and to the largest
// stored event, then adds the cluster's record gap.
void InitLastEventId(db_handle_t *hdb);
uint64_t GetLastEventId();
// The identifier of a new event.
uint64_t CreateUniqueEventId();
// The action execution log counter, raised the same way from
// "LastActionExecutionLogRecordId" and server_action_execution_log; InitActions
// calls it.
void InitLastActionExecutionLogRecordId(db_handle_t *hdb);
int64_t GetLastActionExecutionLogRecordId();
int64_t CreateUniqueActionExecutionLogRecordId();
// The notification log counter, raised the same way from
// "LastNotificationId" and notification_log before any channel loads.
void InitLastNotificationId(db_handle_t *hdb);
int64_t GetLastNotificationId();
int64_t CreateUniqueNotificationId();

// Hands the three counters to the kernel's saved counters (ovcore-kernel-ids.h).
void RegisterEventLogIdCounters();
