// The object model: every monitored object, its persistence, the global
// indexes, the object syncer and the store's background work.
//
// Thread-safety: load and start calls run on the start-up thread, the save
// and clean-up calls on the shutdown thread; the user management calls and
// the task handlers on any thread.
#pragma once

#include "ovcore-kernel-scheduler.h"

#include <ovthread.h>

#include <cstdint>

class ThreadPool;
struct db_handle_t;

// Identifiers of the server's own node and of the server cluster object; 0
// when there is none. System events use the cluster object, else the node.
extern uint32_t g_dwMgmtNode;
extern uint32_t g_serverClusterObjectId;

void InitObjects();
// False, with the reason logged, stops the activation.
bool LoadObjects();
// Called once after LoadObjects: from here on changes are recorded and
// announced; then the activation steps of the layers above run
// (ovcore-objects-activation-steps.h), which start the "CacheLoader" and
// "ApplyTemplates" threads and repair what the stored tree left
// inconsistent.
void ActivateObjectStore();
bool LoadObjectCategories();

// Saves every modified object; watchdogIndex -1 when no watchdog entry reports.
void SaveObjects(db_handle_t *hdb, int watchdogIndex, bool finalPass);
// Lets every object release what it holds (last shutdown step of the model).
void CleanupObjects();

// User management: a user or group deleted loses its access list entries
// and responsibilities everywhere; a change of group membership makes every
// object forget the rights it computed for users.
void DeleteUserFromAllObjects(uint32_t userId);
void ClearAllObjectsInheritedAccessCache();

// The object syncer ("Syncer"); the handle is joined at shutdown.
THREAD StartObjectSyncer();
// The pool the syncer saves objects on in parallel, which the activation
// creates when "ThreadPool.Syncer.MaxSize" is above 1; null: the syncer's
// thread saves them itself.
extern ThreadPool *g_syncerThreadPool;
// A save pass now rather than at the next interval.
void WakeupSyncerThread();

// Scheduled task handlers "Objects.ExpandCommentMacros", "System.ResetPollTimers".
void ExpandCommentMacrosTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
void ResetPollTimersTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
