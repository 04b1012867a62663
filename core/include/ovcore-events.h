// Events, alarms and notifications: event templates and the processing
// policy, the event processor, alarms, incidents, actions, notification
// channels and event forwarders. Event templates, the policy, alarm
// categories and server actions are loaded at activation and the event
// processor runs; until the rest is built every other load succeeds with
// nothing loaded. Events are posted through EventBuilder
// (ovcore-events-builder.h).
//
// Thread-safety: init and start calls run on the start-up thread, shutdown
// calls on the shutdown thread.
#pragma once

#include "ovcore-events-templates.h"
#include "ovcore-kernel-scheduler.h"

#include <ovtext.h>
#include <ovthread.h>

#include <memory>

struct db_handle_t;

// Loads the event templates and the processing policy; false, with the
// reason logged, stops the activation.
bool InitEventSubsystem();
void ShutdownEventSubsystem();

// Fills the alarm category registry (ovcore-events-alarm-categories.h); a
// table that cannot be read leaves it as it was.
bool LoadAlarmCategories();
bool InitAlarmManager();
void StartAlarmManagerThreads();
void ShutdownAlarmManager();
// Reads "Alarms.ResolveExpirationTime" again (its change handler).
void UpdateAlarmExpirationTime();
// A standby server reloads the alarm from table alarms, or drops it when it
// is no longer active there; the second form does so for the object's.
void SyncAlarmFromDatabase(uint32_t alarmId);
void SyncObjectAlarmsFromDatabase(uint32_t objectId);
// Deletes an object's alarms from memory and their rows; false on a
// database failure.
bool DeleteObjectAlarms(uint32_t objectId, db_handle_t *hdb);
// Resolves, or with terminate terminates, every alarm raised for the data
// collection item.
void ResolveAlarmByDCObjectId(uint32_t dciId, bool terminate);

bool InitIncidentManager();
void ShutdownIncidentManager();

// Fills the server action registry (ovcore-events-actions.h); false, with
// the reason logged, when table actions cannot be read.
bool InitActions();
// Empties the registry.
void ShutdownActions();

void LoadNotificationChannelDrivers();
bool LoadNotificationChannels();
void ShutdownNotificationChannels();

bool InitEventForwarders();
void ShutdownEventForwarders();

// Starts the event log writer, the storm detector and the processing thread
// (one thread, or the dispatcher of "Events.Processor.PoolSize" workers),
// whose handle is joined at shutdown after StopEventProcessor; it stops the
// other two when it ends.
THREAD StartEventProcessor();
// Queues the stop marker behind every event already queued.
void StopEventProcessor();
// The inter-server listener (detached).
void StartISCListener();

// Scheduled task handlers "Execute.Action", "Incident.CreateFromAlarm".
void ExecuteActionTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
void CreateIncidentFromAlarmTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);

// The highest severity (0 to 4) among the object's active alarms, 5 when it
// has none.
int GetMostCriticalAlarmSeverity(uint32_t objectId);
// Gives the object model the alarms' severities and the removal of a
// deleted object's alarms.
void RegisterEventObjectHooks();

// Event severities by code, 0 "normal" to 4 "critical", for CodeToText.
extern const CodeLookupElement g_severityNames[];

