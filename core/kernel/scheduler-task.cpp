// One scheduled task: its fields under its own lock, its row, its JSON form
// and the rules of who may see and change it.
#include "scheduler-internal.h"

#include <ovcore-kernel-client-notifications.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <jansson.h>

// Longest texts a row holds.
static constexpr size_t PARAMS_COLUMN_SIZE = 2048;
static constexpr size_t SHORT_COLUMN_SIZE = 256;
static constexpr uint32_t TASK_LIST_CHANGED = 29;

ScheduledTaskParameters::ScheduledTaskParameters(const wchar_t *taskKey, uint32_t userId, uint32_t objectId, const wchar_t *persistentData,
                                                 ScheduledTaskTransientData *transientData, const wchar_t *comments)
    : m_taskKey(MemCopyStringW(taskKey)), m_userId(userId), m_objectId(objectId), m_persistentData(MemCopyStringW(persistentData)),
      m_comments(MemCopyStringW(comments)), m_transientData(transientData)
{
}

ScheduledTaskParameters::~ScheduledTaskParameters()
{
   MemFree(m_taskKey);
   MemFree(m_persistentData);
   MemFree(m_comments);
   delete m_transientData;
}

ScheduledTask *ScheduledTask::createFromRow(db_result_t *result, int row)
{
   wchar_t persistentData[PARAMS_COLUMN_SIZE];
   wchar_t comments[SHORT_COLUMN_SIZE];
   wchar_t taskKey[SHORT_COLUMN_SIZE];
   DBGetField(result, row, 3, persistentData, PARAMS_COLUMN_SIZE);
   DBGetField(result, row, 9, comments, SHORT_COLUMN_SIZE);
   DBGetField(result, row, 10, taskKey, SHORT_COLUMN_SIZE);

   Fields fields;
   fields.handlerId = DBGetFieldAsString(result, row, 1);
   fields.schedule = DBGetFieldAsString(result, row, 2);
   fields.scheduledExecutionTime = static_cast<time_t>(DBGetFieldInt64(result, row, 4));
   fields.lastExecutionTime = static_cast<time_t>(DBGetFieldInt64(result, row, 5));
   fields.flags = DBGetFieldUInt32(result, row, 6);
   fields.recurrent = !fields.schedule.isEmpty();
   fields.parameters = std::make_shared<ScheduledTaskParameters>(taskKey, DBGetFieldUInt32(result, row, 7),
                                                                 DBGetFieldUInt32(result, row, 8), persistentData, nullptr, comments);
   return new ScheduledTask(DBGetFieldUInt64(result, row, 0), std::move(fields));
}

ScheduledTask::Fields ScheduledTask::getFields() const
{
   LockGuardT<Mutex> guard(m_mutex);
   return m_fields;
}

void ScheduledTask::setFields(Fields fields)
{
   LockGuardT<Mutex> guard(m_mutex);
   m_fields = std::move(fields);
}

SharedString ScheduledTask::getTaskHandlerId() const
{
   LockGuardT<Mutex> guard(m_mutex);
   return m_fields.handlerId;
}

SharedString ScheduledTask::getSchedule() const
{
   LockGuardT<Mutex> guard(m_mutex);
   return m_fields.schedule;
}

time_t ScheduledTask::getScheduledExecutionTime() const
{
   LockGuardT<Mutex> guard(m_mutex);
   return m_fields.scheduledExecutionTime;
}

time_t ScheduledTask::getLastExecutionTime() const
{
   LockGuardT<Mutex> guard(m_mutex);
   return m_fields.lastExecutionTime;
}

uint32_t ScheduledTask::getFlags() const
{
   LockGuardT<Mutex> guard(m_mutex);
   return m_fields.flags;
}

bool ScheduledTask::isRecurrent() const
{
   LockGuardT<Mutex> guard(m_mutex);
   return m_fields.recurrent;
}

std::shared_ptr<ScheduledTaskParameters> ScheduledTask::getParameters() const
{
   LockGuardT<Mutex> guard(m_mutex);
   return m_fields.parameters;
}

uint32_t ScheduledTask::getOwner() const
{
   return getParameters()->m_userId;
}

uint32_t ScheduledTask::getObjectId() const
{
   return getParameters()->m_objectId;
}

String ScheduledTask::getTaskKey() const
{
   const wchar_t *key = getParameters()->m_taskKey;
   return String((key != nullptr) ? key : L"");
}

void ScheduledTask::setFlag(uint32_t flag)
{
   LockGuardT<Mutex> guard(m_mutex);
   m_fields.flags |= flag;
}

void ScheduledTask::clearFlag(uint32_t flag)
{
   LockGuardT<Mutex> guard(m_mutex);
   m_fields.flags &= ~flag;
}

bool ScheduledTask::canAccess(uint32_t userId, uint64_t systemRights) const
{
   if ((userId == 0) || (systemRights & SYSTEM_ACCESS_ALL_TASKS))
      return true;
   if (systemRights & SYSTEM_ACCESS_OTHER_USERS_TASKS)
      return !isSystem();
   if (systemRights & SYSTEM_ACCESS_OWN_TASKS)
      return getOwner() == userId;
   return false;
}

// The caller's rights are checked on every change, also when handler, data
// and object stay the same: otherwise a user could re-time or re-enable a
// task they could never have scheduled. Moving a task in time is its
// owner's decision unless the caller manages all tasks.
uint32_t ScheduledTask::checkUpdateAccess(const wchar_t *handlerId, uint32_t objectId, bool retimed, uint32_t userId,
                                          uint64_t systemRights) const
{
   if (retimed && (userId != 0) && !(systemRights & SYSTEM_ACCESS_ALL_TASKS) && (getOwner() != userId))
   {
      ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 4, L"Attempt to change execution time of scheduled task [%llu] by user [%u] denied",
                      static_cast<unsigned long long>(m_id), userId);
      return RCC_ACCESS_DENIED;
   }
   return CheckScheduledTaskAccess(handlerId, userId, objectId, systemRights);
}

static void BindTaskColumns(db_statement_t *stmt, const ScheduledTask::Fields &fields, uint64_t id)
{
   const ScheduledTaskParameters &p = *fields.parameters;
   auto text = [](const wchar_t *s) { return (s != nullptr) ? s : L""; };
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, fields.handlerId.cstr(), DB_BIND_TRANSIENT);
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, fields.schedule.cstr(), DB_BIND_TRANSIENT);
   DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, text(p.m_persistentData), DB_BIND_TRANSIENT, PARAMS_COLUMN_SIZE - 1);
   DBBind(stmt, 4, DB_SQLTYPE_BIGINT, static_cast<int64_t>(fields.scheduledExecutionTime));
   DBBind(stmt, 5, DB_SQLTYPE_BIGINT, static_cast<int64_t>(fields.lastExecutionTime));
   DBBind(stmt, 6, DB_SQLTYPE_INTEGER, fields.flags);
   DBBind(stmt, 7, DB_SQLTYPE_INTEGER, p.m_userId);
   DBBind(stmt, 8, DB_SQLTYPE_INTEGER, p.m_objectId);
   DBBind(stmt, 9, DB_SQLTYPE_VARCHAR, text(p.m_comments), DB_BIND_TRANSIENT, SHORT_COLUMN_SIZE - 1);
   DBBind(stmt, 10, DB_SQLTYPE_VARCHAR, text(p.m_taskKey), DB_BIND_TRANSIENT, SHORT_COLUMN_SIZE - 1);
   DBBind(stmt, 11, DB_SQLTYPE_BIGINT, id);
}

bool ScheduledTask::saveToDatabase(bool newTask) const
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnectionUnlessStopping(TASK_ROW_WAIT_AT_STOP_MS);
   db_statement_t *stmt = (hdb == nullptr) ? nullptr : DBPrepare(
       hdb, newTask ? L"INSERT INTO scheduled_tasks (taskId,schedule,params,execution_time,last_execution_time,flags,owner,object_id,"
                      L"comments,task_key,id) VALUES (?,?,?,?,?,?,?,?,?,?,?)"
                    : L"UPDATE scheduled_tasks SET taskId=?,schedule=?,params=?,execution_time=?,last_execution_time=?,flags=?,owner=?,"
                      L"object_id=?,comments=?,task_key=? WHERE id=?");
   bool success = false;
   if (stmt != nullptr)
   {
      BindTaskColumns(stmt, getFields(), m_id);
      success = DBExecute(stmt);
      DBFreeStatement(stmt);
   }
   if (hdb != nullptr)
      DBConnectionPoolReleaseConnection(hdb);
   if (!success)
      ovlog_write_tag(OVLOG_ERROR, SCHEDULER_DEBUG_TAG, L"Cannot save scheduled task [%llu] to database",
                      static_cast<unsigned long long>(m_id));
   NotifyClientSessions(TASK_LIST_CHANGED, 0);
   return success;
}

static json_t *JsonTime(time_t t)
{
   return (t < 1) ? json_null() : json_string(FormatISO8601Timestamp(t).c_str());
}

json_t *ScheduledTask::toJson() const
{
   Fields f = getFields();
   const ScheduledTaskParameters &p = *f.parameters;
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(static_cast<json_int_t>(m_id)));
   json_object_set_new(root, "taskHandlerId", json_string_w(f.handlerId.cstr()));
   json_object_set_new(root, "schedule", json_string_w(f.schedule.cstr()));
   json_object_set_new(root, "parameters", json_string_w(p.m_persistentData));
   json_object_set_new(root, "scheduledExecutionTime", JsonTime(f.scheduledExecutionTime));
   json_object_set_new(root, "lastExecutionTime", JsonTime(f.lastExecutionTime));
   json_object_set_new(root, "recurrent", json_boolean(f.recurrent));
   json_object_set_new(root, "disabled", json_boolean(f.flags & SCHEDULED_TASK_DISABLED));
   json_object_set_new(root, "completed", json_boolean(f.flags & SCHEDULED_TASK_COMPLETED));
   json_object_set_new(root, "running", json_boolean(f.flags & SCHEDULED_TASK_RUNNING));
   json_object_set_new(root, "system", json_boolean(f.flags & SCHEDULED_TASK_SYSTEM));
   json_object_set_new(root, "userId", json_integer(p.m_userId));
   json_object_set_new(root, "objectId", json_integer(p.m_objectId));
   json_object_set_new(root, "comments", json_string_w(p.m_comments));
   json_object_set_new(root, "taskKey", json_string_w(p.m_taskKey));
   return root;
}
