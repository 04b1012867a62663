// Where the rows that follow an alarm (its events, its state changes, the
// removal of both) go to the database without holding up the alarm: the
// background SQL request queue of the data collection layer above events,
// installed at start-up, which runs them in the order queued. Until then
// such rows are not written.
//
// Thread-safety: installed on the start-up thread before any alarm
// changes; queuing is safe from any thread.
#pragma once

// sqlTypes are DB_SQLTYPE_* codes; a null value binds NULL. The queue copies
// what it is given.
using AlarmRowQueue = void (*)(const wchar_t *query, int count, const int *sqlTypes, const wchar_t *const *values);

void SetAlarmRowQueue(AlarmRowQueue queue);
void QueueAlarmRowRequest(const wchar_t *query, int count, const int *sqlTypes, const wchar_t *const *values);
