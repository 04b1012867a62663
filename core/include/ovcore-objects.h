// The object model: every monitored object, its persistence, the global
// indexes and the object syncer. Until the object model is built these calls
// load, save and start nothing, and the server has no objects (so no
// management node and no server cluster object).
//
// Thread-safety: load and start calls run on the start-up thread, the save
// and clean-up calls on the shutdown thread.
#pragma once

#include "ovcore-scheduler.h"

#include <ovthread.h>

#include <cstdint>

struct db_handle_t;

// Identifiers of the server's own node and of the server cluster object; 0
// when there is none. System events use the cluster object, else the node.
extern uint32_t g_dwMgmtNode;
extern uint32_t g_serverClusterObjectId;

void InitObjects();
// False, with the reason logged, stops the activation.
bool LoadObjects();
void ActivateObjectStore();
void LoadObjectCategories();
void LoadObjectQueries();

// Saves every modified object; watchdogIndex -1 when no watchdog entry reports.
void SaveObjects(db_handle_t *hdb, int watchdogIndex, bool finalPass);
// Releases every object reference (last shutdown step of the model).
void CleanupObjects();
void StopTemplateUpdateThread();

// The object syncer ("Syncer"); the handle is joined at shutdown.
THREAD StartObjectSyncer();
// A save pass now rather than at the next interval.
void WakeupSyncerThread();

// Scheduled task handlers "Objects.ExpandCommentMacros", "System.ResetPollTimers".
void ExpandCommentMacrosTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
void ResetPollTimersTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
