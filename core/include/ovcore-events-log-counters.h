// Record counters of the event subsystem's logs (events, action executions,
// notifications), which the kernel saves with its identifier counters so
// that a restart continues after the last record.
//
// Thread-safety: the getters may be called from any thread; InitLastEventId
// runs once at start-up before any event is posted.
#pragma once

#include <cstdint>

struct db_handle_t;

// Raises the event log counter to the saved "LastEventId" and to the largest
// stored event, then adds the cluster's record gap.
void InitLastEventId(db_handle_t *hdb);
uint64_t GetLastEventId();
// The identifier of a new event.
uint64_t CreateUniqueEventId();
// Until actions and notifications are logged, these stand where the last
// saved values left them.
int64_t GetLastActionExecutionLogRecordId();
int64_t GetLastNotificationId();
