// The task scheduler: one-time and recurring tasks, each run by the handler
// registered under its handler id, with the system rights a user needs to
// schedule it. Until the scheduler is built it keeps no handlers and no
// tasks, and starts and stops nothing.
//
// Thread-safety: handlers are registered and built-in tasks added during the
// activation; start and stop run on the start-up and shutdown threads.
#pragma once

#include <cstdint>
#include <memory>

// What a task hands its handler (task key, owner, object, persistent data,
// comments, transient data); built and owned by the scheduler.
struct ScheduledTaskParameters;

// In-memory data a caller hands to one task's handler; never saved.
class ScheduledTaskTransientData
{
 public:
   virtual ~ScheduledTaskTransientData() = default;
};

typedef void (*ScheduledTaskHandler)(const std::shared_ptr<ScheduledTaskParameters> &parameters);

// Every system right: what the server itself holds when it adds tasks.
#define SYSTEM_ACCESS_FULL UINT64_C(0x1FFFFFFFFFFFFFFF)

void RegisterSchedulerTaskHandler(const wchar_t *id, ScheduledTaskHandler handler, uint64_t requiredRights);

// Adds a recurrent task unless one with that handler exists (whose schedule
// then stays as stored); takes over the transient data. Returns a client
// result code.
uint32_t AddUniqueRecurrentScheduledTask(const wchar_t *handlerId, const wchar_t *schedule, const wchar_t *persistentData,
                                         ScheduledTaskTransientData *transientData, uint32_t userId, uint32_t objectId,
                                         uint64_t systemRights, const wchar_t *comments, const wchar_t *taskKey, bool systemTask);
// True when at least one task was deleted at once.
bool DeleteScheduledTaskByHandlerId(const wchar_t *handlerId);

void InitializeTaskScheduler();
void ShutdownTaskScheduler();
