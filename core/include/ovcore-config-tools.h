// Configuration, tools and registries used at start-up: geo areas, mapping
// tables, user agent notifications, the alarm summary task and SQL script
// files run on database connections.
//
// Thread-safety: start-up thread, except ExecuteSQLCommandFile (any thread,
// one connection per caller).
#pragma once

#include "ovcore-kernel-scheduler.h"

struct db_handle_t;

bool LoadGeoAreas();
bool LoadMappingTables();
bool LoadUserAgentNotifications();
// Creates the alarm summary task, or gives it the schedule of
// "Alarms.SummaryEmail.Schedule" when it differs; the scheduler's result.
uint32_t ScheduleAlarmSummaryEmail();
// At activation: follows "Alarms.SummaryEmail.Enable" (the task is created
// or deleted) now and at every change of the two settings.
void StartAlarmSummaryEmail();

// Runs the statements of a UTF-8 file one by one (split at ";" outside
// single quotes, trimmed, empty ones skipped); a failing statement is logged
// and the rest still run. False when the file cannot be read.
bool ExecuteSQLCommandFile(const wchar_t *path, db_handle_t *hdb);

