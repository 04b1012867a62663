// The task scheduler: persistent one-time and recurring tasks, each run on
// the pool "SCHEDULER" by the handler registered under its handler id. A
// one-time task runs once at its execution time; a recurring task runs every
// minute its schedule (five cron fields: minute, hour, day of month, month,
// day of week) matches. Every task is a row of table scheduled_tasks.
//
// Thread-safety: every task operation may be called from any thread,
// handlers included. Handlers are registered during the activation, before
// the scheduler threads run, and only read afterwards.
//
// Invariants: a task id is in at most one of the scheduler's lists; a
// running task is never destroyed (deletion by id refuses it, deletion of
// groups defers it until it ends).
#pragma once

#include "ovcore-kernel-object-access.h"

#include <ovmutex.h>
#include <ovsharedstring.h>
#include <ovstring.h>

#include <cstdint>
#include <ctime>
#include <memory>

typedef struct json_t json_t;
class OVCPMessage;
struct db_result_t;

// In-memory data a caller hands to one task's handler; never saved.
class ScheduledTaskTransientData
{
 public:
   virtual ~ScheduledTaskTransientData() = default;
};

// What a task hands its handler. Immutable once built and shared with
// running handlers, so a task changed while its handler runs does not change
// the handler's view. Texts may be null.
struct ScheduledTaskParameters
{
   wchar_t *m_taskKey;
   uint32_t m_userId;
   uint32_t m_objectId;
   wchar_t *m_persistentData;
   wchar_t *m_comments;
   ScheduledTaskTransientData *m_transientData;

   // Copies the texts; takes over the transient data.
   ScheduledTaskParameters(const wchar_t *taskKey, uint32_t userId, uint32_t objectId, const wchar_t *persistentData,
                           ScheduledTaskTransientData *transientData, const wchar_t *comments);
   ~ScheduledTaskParameters();
   ScheduledTaskParameters(const ScheduledTaskParameters &) = delete;
   ScheduledTaskParameters &operator=(const ScheduledTaskParameters &) = delete;
};

typedef void (*ScheduledTaskHandler)(const std::shared_ptr<ScheduledTaskParameters> &parameters);

#define SCHEDULED_TASK_DISABLED 0x0001
#define SCHEDULED_TASK_COMPLETED 0x0002
#define SCHEDULED_TASK_RUNNING 0x0004
#define SCHEDULED_TASK_SYSTEM 0x0008

// Every system right: what the server itself holds when it adds tasks.
#define SYSTEM_ACCESS_FULL UINT64_C(0x1FFFFFFFFFFFFFFF)
// The system rights that govern scheduled tasks.
#define SYSTEM_ACCESS_OTHER_USERS_TASKS UINT64_C(0x40000000)
#define SYSTEM_ACCESS_OWN_TASKS UINT64_C(0x80000000)
#define SYSTEM_ACCESS_ALL_TASKS UINT64_C(0x100000000)

// A task as the lists hold it. Fields are read and written under the task's
// own (recursive) lock; the list that holds a task owns it.
class ScheduledTask
{
 public:
   // What an update may change, kept whole so a failed save can put it back.
   struct Fields
   {
      SharedString handlerId;
      SharedString schedule; // empty for a one-time task
      time_t scheduledExecutionTime = 0;
      time_t lastExecutionTime = 0;
      uint32_t flags = 0;
      bool recurrent = false;
      std::shared_ptr<ScheduledTaskParameters> parameters;
   };

   ScheduledTask(uint64_t id, Fields fields) : m_id(id), m_fields(std::move(fields)) {}
   // A task loaded from its row (id, taskId, schedule, params, execution_time,
   // last_execution_time, flags, owner, object_id, comments, task_key).
   static ScheduledTask *createFromRow(db_result_t *result, int row);

   uint64_t getId() const { return m_id; }
   SharedString getTaskHandlerId() const;
   SharedString getSchedule() const;
   time_t getScheduledExecutionTime() const;
   time_t getLastExecutionTime() const;
   uint32_t getFlags() const;
   bool isRecurrent() const;
   bool isSystem() const { return (getFlags() & SCHEDULED_TASK_SYSTEM) != 0; }
   bool isRunning() const { return (getFlags() & SCHEDULED_TASK_RUNNING) != 0; }
   bool isDisabled() const { return (getFlags() & SCHEDULED_TASK_DISABLED) != 0; }
   bool isCompleted() const { return (getFlags() & SCHEDULED_TASK_COMPLETED) != 0; }
   std::shared_ptr<ScheduledTaskParameters> getParameters() const;
   uint32_t getOwner() const;
   uint32_t getObjectId() const;
   // The empty text for a task without key.
   String getTaskKey() const;

   bool canAccess(uint32_t userId, uint64_t systemRights) const;
   // Whether the caller may change the task to these values; retimed tells
   // that the schedule or execution time changes. A client result code.
   uint32_t checkUpdateAccess(const wchar_t *handlerId, uint32_t objectId, bool retimed, uint32_t userId, uint64_t systemRights) const;
   // Writes the row (INSERT for a new task) and tells clients the list
   // changed; false when the database refused it.
   bool saveToDatabase(bool newTask) const;
   // A new JSON object; the caller owns it.
   json_t *toJson() const;
   // The task's fields from baseId on (id, handler, schedule, data, times,
   // flags, owner, object, comments, key).
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;

   void lock() const { m_mutex.lock(); }
   void unlock() const { m_mutex.unlock(); }
   Fields getFields() const;
   void setFields(Fields fields);
   void setFlag(uint32_t flag);
   void clearFlag(uint32_t flag);

   ScheduledTask(const ScheduledTask &) = delete;
   ScheduledTask &operator=(const ScheduledTask &) = delete;

 private:
   uint64_t m_id;
   Fields m_fields;
   mutable Mutex m_mutex;
};

void RegisterSchedulerTaskHandler(const wchar_t *id, ScheduledTaskHandler handler, uint64_t requiredRights);
// Ids of the handlers whose required rights share a bit with systemRights,
// as a new JSON array of strings (the caller owns it).
json_t *GetSchedulerTaskHandlersAsJson(uint64_t systemRights);
// The same ids as string fields from 0x10000000 and their number.
void GetSchedulerTaskHandlers(OVCPMessage *msg, uint64_t systemRights);

// Who may schedule what: 0, RCC_ACCESS_DENIED or RCC_INVALID_OBJECT_ID.
uint32_t CheckScheduledTaskAccess(const wchar_t *handlerId, uint32_t userId, uint32_t objectId, uint64_t systemRights);

// Adding takes over the transient data and returns a client result code
// (RCC_DB_FAILURE when the row cannot be written; nothing is added then).
uint32_t AddRecurrentScheduledTask(const wchar_t *handlerId, const wchar_t *schedule, const wchar_t *persistentData,
                                   ScheduledTaskTransientData *transientData, uint32_t userId, uint32_t objectId, uint64_t systemRights,
                                   const wchar_t *comments, const wchar_t *taskKey, bool systemTask);
// taskId, when given, receives the new task's id on success, for a caller
// that may have to take the task back.
uint32_t AddOneTimeScheduledTask(const wchar_t *handlerId, time_t executionTime, const wchar_t *persistentData,
                                 ScheduledTaskTransientData *transientData, uint32_t userId, uint32_t objectId, uint64_t systemRights,
                                 const wchar_t *comments, const wchar_t *taskKey, bool systemTask, uint64_t *taskId = nullptr);
// Adds a recurrent task unless one with that handler exists (whose schedule
// then stays as stored).
uint32_t AddUniqueRecurrentScheduledTask(const wchar_t *handlerId, const wchar_t *schedule, const wchar_t *persistentData,
                                         ScheduledTaskTransientData *transientData, uint32_t userId, uint32_t objectId,
                                         uint64_t systemRights, const wchar_t *comments, const wchar_t *taskKey, bool systemTask);

// Updating takes over the transient data. RCC_INVALID_OBJECT_ID when no task
// has the id; RCC_DB_FAILURE when the row cannot be written (the task then
// stays as it was).
uint32_t UpdateRecurrentScheduledTask(uint64_t taskId, const wchar_t *handlerId, const wchar_t *schedule, const wchar_t *persistentData,
                                      ScheduledTaskTransientData *transientData, const wchar_t *comments, uint32_t userId,
                                      uint32_t objectId, uint64_t systemRights, bool disabled, bool systemCall);
uint32_t UpdateOneTimeScheduledTask(uint64_t taskId, const wchar_t *handlerId, time_t executionTime, const wchar_t *persistentData,
                                    ScheduledTaskTransientData *transientData, const wchar_t *comments, uint32_t userId, uint32_t objectId,
                                    uint64_t systemRights, bool disabled, bool systemCall);

// The out values (each may be null) receive the task's handler and object
// whenever the task exists, also when the deletion is refused.
uint32_t DeleteScheduledTask(uint64_t taskId, uint32_t userId, uint64_t systemRights, SharedString *outHandlerId, uint32_t *outObjectId);
// Group deletions check no rights; a running task is disabled and removed
// once it ends, and is not counted.
bool DeleteScheduledTaskByHandlerId(const wchar_t *handlerId);
int DeleteScheduledTasksByKey(const wchar_t *taskKey);
// all = false removes only the object's system tasks.
int DeleteScheduledTasksByObjectId(uint32_t objectId, bool all);

// The pointer stays owned by its list; valid while the task is not deleted.
ScheduledTask *FindScheduledTaskByHandlerId(const wchar_t *handlerId, bool recurrentOnly);
int CountScheduledTasksByKey(const wchar_t *taskKey);
// Seconds since 1970 as the scheduler sees them: the system clock unless a
// test set its own; execution times are reckoned from it.
time_t SchedulerNow();
bool IsScheduledTaskRunning(uint64_t taskId);

typedef bool (*ScheduledTaskFilter)(const ScheduledTask *task, void *context);
// The tasks the caller may see (and that pass the filter when given), as a
// new JSON array (the caller owns it).
json_t *GetScheduledTasks(uint32_t userId, uint64_t systemRights, ScheduledTaskFilter filter, void *context);
// The same selection as a task list message: one task per 100 field ids from
// 0x10000000, and their number.
void GetScheduledTasks(OVCPMessage *msg, uint32_t userId, uint64_t systemRights, ScheduledTaskFilter filter, void *context);

// Client requests to add or change a task; both return the result code of
// the reply.
uint32_t CreateScheduledTaskFromMessage(const OVCPMessage &msg, uint32_t userId, uint64_t systemRights);
uint32_t UpdateScheduledTaskFromMessage(const OVCPMessage &msg, uint32_t userId, uint64_t systemRights);

// True when the five-field schedule matches the minute of localTime.
bool MatchSchedule(const wchar_t *schedule, const struct tm &localTime);
// The same with an optional sixth field of seconds (withSeconds tells
// whether the schedule has one), matched against the second of localTime,
// the local form of now.
bool MatchScheduleWithSeconds(const wchar_t *schedule, bool *withSeconds, const struct tm *localTime, time_t now);
bool IsValidSchedule(const wchar_t *schedule);

// Tells an object whether a pending "Maintenance.Enter" task names it. The
// object model, above the kernel, installs the setter at start-up; until one
// is installed the scheduler only keeps the set of such objects.
typedef void (*MaintenanceScheduledSetter)(uint32_t objectId, bool scheduled);
void SetMaintenanceScheduledSetter(MaintenanceScheduledSetter setter);

// Whether the user holds the maintenance right on the object a maintenance
// task names. The security layer, above the kernel, installs the check at
// start-up; until one is installed no such object is found.
typedef ObjectAccessCheck (*MaintenanceAccessCheck)(uint32_t userId, uint32_t objectId);
void SetMaintenanceAccessCheck(MaintenanceAccessCheck check);

// Loads the stored tasks and starts the schedulers; false, logged, when the
// tasks cannot be loaded, and then nothing is started.
bool InitializeTaskScheduler();
void ShutdownTaskScheduler();
