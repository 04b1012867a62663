// Read access to alarms for clients, scripts and other subsystems: copies
// and filled messages only; nothing here changes an alarm.
#include "alarm-list.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-relations.h"
#include "ovcore-security-users.h"
#include "ovcore-kernel-generic-client-session.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>

// Answers questions about alarms from the active list first and, where a caller may also ask about
// a terminated alarm, from the database. The functions that take the list lock themselves hold it
// only while they copy an alarm, fill a message or read a few values, and release it before any
// database query, so a slow query does not stall alarm processing. Event lists come from the
// database alone: the alarm's own rows first, then the correlated events under each by recursion,
// flattened into one vector that both the message and the JSON form are built from.
std::vector<std::unique_ptr<Alarm>> GetAlarms(uint32_t objectId, bool recursive)
{
   std::vector<std::unique_ptr<Alarm>> copies;
   AlarmListLock lock;
   g_alarmList.forEach(
       [&](Alarm *alarm)
       {
          uint32_t source = alarm->getSourceObject();
          if (objectId == 0 || source == objectId || (recursive && IsParentObject(objectId, source)))
             copies.push_back(std::make_unique<Alarm>(alarm, true));
       });
   return copies;
}

// Works on copies, so the list lock is already released while object rights are checked and
// replies go out. An alarm is skipped when its source object no longer exists, when the user may
// not read alarms on that object, or when its categories are closed to the user.
void SendAlarmsToClient(uint32_t requestId, uint32_t userId, const ClientReply &reply)
{
   uint64_t systemRights = GetEffectiveSystemRights(userId);
   OVCPMessage msg;
   msg.setCode(CMD_ALARM_DATA);
   msg.setId(requestId);
   for (const std::unique_ptr<Alarm> &alarm : GetAlarms(0, false))
   {
      std::shared_ptr<NetObj> object = FindObjectById(alarm->getSourceObject());
      if (object == nullptr || !object->checkAccessRights(userId, ACCESS_READ_ALARMS) || !alarm->checkCategoryAccess(userId, systemRights))
         continue;
      alarm->fillMessage(&msg);
      reply(msg);
      // One message object serves the whole list; without the clearing, a field that one alarm
      // sets and the next leaves out would carry over.
      msg.deleteAllFields();
   }
   // Alarm ID 0 closes the list. It is sent even when no alarm passed the checks, so the receiver
   // sees an end in that case too.
   msg.setField(VID_ALARM_ID, static_cast<uint32_t>(0));
   reply(msg);
}

// The caller owns the returned copy and must delete it. A copy is needed because the listed alarm
// may be changed or deleted as soon as the lock is released.
Alarm *FindAlarmById(uint32_t alarmId)
{
   if (alarmId == 0)
      return nullptr;
   AlarmListLock lock;
   Alarm *alarm = g_alarmList.find(alarmId);
   return (alarm != nullptr) ? new Alarm(alarm, true) : nullptr;
}

Alarm *LoadAlarmWhere(const wchar_t *query, uint32_t alarmId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   Alarm *alarm = nullptr;
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, alarmId);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         // Only row 0 is read, so further matches are ignored. The constructor is given the
         // connection as well as the result, which is why the connection goes back to the pool
         // only at the very end.
         if (DBGetNumRows(result) > 0)
            alarm = new Alarm(hdb, result, 0);
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return alarm;
}

Alarm *LoadAlarmFromDatabase(uint32_t alarmId)
{
   // The condition is joined to the query by literal concatenation, so ALARM_LOAD_QUERY has to
   // stay a string literal without a WHERE clause of its own.
   return (alarmId != 0) ? LoadAlarmWhere(ALARM_LOAD_QUERY L" WHERE alarm_id=?", alarmId) : nullptr;
}

// An active alarm is answered straight from the list, under the lock and without a copy. The inner
// block ends the lock before the database is tried, and an ID found in neither place gives
// RCC_INVALID_ALARM_ID.
uint32_t GetAlarm(uint32_t alarmId, OVCPMessage *msg, GenericClientSession *session)
{
   {
      AlarmListLock lock;
      Alarm *alarm = g_alarmList.find(alarmId);
      if (alarm != nullptr)
      {
         if (!alarm->checkCategoryAccess(session))
            return RCC_ACCESS_DENIED;
         alarm->fillMessage(msg);
         return RCC_SUCCESS;
      }
   }
   std::unique_ptr<Alarm> stored(LoadAlarmFromDatabase(alarmId));
   if (stored == nullptr)
      return RCC_INVALID_ALARM_ID;
   if (!stored->checkCategoryAccess(session))
      return RCC_ACCESS_DENIED;
   stored->fillMessage(msg);
   return RCC_SUCCESS;
}

namespace
{
// One event row, in the same form for the alarm's own and for correlated events. parentId is 0 for
// an own event and otherwise the ID of the event it was found under. The two flags keep a database
// null apart from an empty text, since String alone would not show the difference.
struct AlarmEventRecord
{
   uint64_t id;
   uint64_t parentId;
   uint32_t code;
   String name;
   bool hasName;
   int severity;
   uint32_t source;
   int64_t timestamp;
   String message;
   bool hasMessage;
};
}

// The newest 200 events of an alarm, with the row limit in each database's own syntax. The column
// order is a contract with ReadEventRecord, which reads by position, and has to match
// CorrelatedEventsQuery as well.
static const wchar_t *AlarmEventsQuery()
{
   switch (g_dbSyntax)
   {
      case DB_SYNTAX_MSSQL:
         return L"SELECT TOP 200 event_id,event_code,event_name,severity,source_object_id,event_timestamp,message FROM alarm_events "
                L"WHERE alarm_id=? ORDER BY event_timestamp DESC";
      case DB_SYNTAX_ORACLE:
         // Oracle numbers rows before it sorts them, so the limit sits outside the sorted
         // subquery; inside, it would pick 200 arbitrary rows and sort those.
         return L"SELECT * FROM (SELECT event_id,event_code,event_name,severity,source_object_id,event_timestamp,message FROM alarm_events "
                L"WHERE alarm_id=? ORDER BY event_timestamp DESC) WHERE ROWNUM<=200";
      case DB_SYNTAX_DB2:
         return L"SELECT event_id,event_code,event_name,severity,source_object_id,event_timestamp,message FROM alarm_events "
                L"WHERE alarm_id=? ORDER BY event_timestamp DESC FETCH FIRST 200 ROWS ONLY";
      default:
         return L"SELECT event_id,event_code,event_name,severity,source_object_id,event_timestamp,message FROM alarm_events "
                L"WHERE alarm_id=? ORDER BY event_timestamp DESC LIMIT 200";
   }
}

// Takes one parameter, the root event ID, and returns the same seven columns as AlarmEventsQuery.
// The event name comes from event_cfg through an inner join, so an event whose code has no row
// there is left out, along with everything below it.
static const wchar_t *CorrelatedEventsQuery()
{
   switch (g_dbSyntax)
   {
      case DB_SYNTAX_ORACLE:
         return L"SELECT e.event_id,e.event_code,c.event_name,e.event_severity,e.event_source,e.event_timestamp,e.event_message "
                L"FROM event_log e,event_cfg c WHERE zero_to_null(e.root_event_id)=? AND c.event_code=e.event_code";
      case DB_SYNTAX_TSDB:
         // The timestamp is converted to epoch seconds here because ReadEventRecord reads column 5
         // as an integer.
         return L"SELECT e.event_id,e.event_code,c.event_name,e.event_severity,e.event_source,date_part('epoch',e.event_timestamp)::int,"
                L"e.event_message FROM event_log e,event_cfg c WHERE e.root_event_id=? AND c.event_code=e.event_code";
      default:
         return L"SELECT e.event_id,e.event_code,c.event_name,e.event_severity,e.event_source,e.event_timestamp,e.event_message "
                L"FROM event_log e,event_cfg c WHERE e.root_event_id=? AND c.event_code=e.event_code";
   }
}

static AlarmEventRecord ReadEventRecord(db_result_t *result, int row, uint64_t parentId)
{
   SharedString name = DBGetFieldAsSharedString(result, row, 2);
   SharedString message = DBGetFieldAsSharedString(result, row, 6);
   return AlarmEventRecord{DBGetFieldUInt64(result, row, 0), parentId, DBGetFieldUInt32(result, row, 1), String(name.cstr()), !name.isNull(),
                           DBGetFieldInt32(result, row, 3), DBGetFieldUInt32(result, row, 4), DBGetFieldInt64(result, row, 5),
                           String(message.cstr()), !message.isNull()};
}

// The events whose root is the event, each followed by its own, depth first.
static void ReadCorrelatedEvents(db_statement_t *stmt, uint64_t rootId, std::vector<AlarmEventRecord> *records)
{
   DBBind(stmt, 1, DB_SQLTYPE_BIGINT, rootId);
   db_result_t *result = DBSelectPrepared(stmt);
   if (result == nullptr)
      return;
   // All rows are read and the result is freed before the recursion, because the deeper calls bind
   // and run this same statement again. With 11 and 12 under event 10, and 13 under 11, a call for
   // 10 appends 11, 13, 12.
   std::vector<AlarmEventRecord> children;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      children.push_back(ReadEventRecord(result, i, rootId));
   DBFreeResult(result);
   for (AlarmEventRecord &child : children)
   {
      uint64_t childId = child.id;
      records->push_back(std::move(child));
      ReadCorrelatedEvents(stmt, childId, records);
   }
}

// False when the alarm's own events cannot be read.
static bool ReadAlarmEvents(uint32_t alarmId, std::vector<AlarmEventRecord> *records)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = false;
   db_statement_t *stmt = DBPrepare(hdb, AlarmEventsQuery());
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, alarmId);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         // From here on the read counts as successful, even with no rows. If the correlated
         // statement cannot be prepared, the list simply holds the alarm's own events.
         success = true;
         std::vector<AlarmEventRecord> own;
         int count = DBGetNumRows(result);
         for (int i = 0; i < count; i++)
            own.push_back(ReadEventRecord(result, i, 0));
         DBFreeResult(result);
         db_statement_t *correlated = DBPrepare(hdb, CorrelatedEventsQuery());
         for (AlarmEventRecord &record : own)
         {
            // The 200-row limit applies to own events only; correlated ones are added on top, so
            // the list can be longer.
            uint64_t id = record.id;
            records->push_back(std::move(record));
            if (correlated != nullptr)
               ReadCorrelatedEvents(correlated, id, records);
         }
         if (correlated != nullptr)
            DBFreeStatement(correlated);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

uint32_t GetAlarmEvents(uint32_t alarmId, OVCPMessage *msg, GenericClientSession *session)
{
   // Remembers under the lock whether the alarm was active, so that the lock is not held during
   // the database reads that follow.
   bool active;
   {
      AlarmListLock lock;
      Alarm *alarm = g_alarmList.find(alarmId);
      active = (alarm != nullptr);
      if (active && !alarm->checkCategoryAccess(session))
         return RCC_ACCESS_DENIED;
   }
   // A terminated alarm's event rows are gone: only its access is answered.
   if (!active)
   {
      std::unique_ptr<Alarm> stored(LoadAlarmFromDatabase(alarmId));
      if (stored == nullptr)
         return RCC_INVALID_ALARM_ID;
      return stored->checkCategoryAccess(session) ? RCC_SUCCESS : RCC_ACCESS_DENIED;
   }
   std::vector<AlarmEventRecord> records;
   if (!ReadAlarmEvents(alarmId, &records))
      return RCC_SUCCESS;
   // Each record takes a block of 10 field IDs, of which offsets 0 to 7 are used: the third record
   // starts at VID_LIST_BASE + 20. Name and message are left out when null, which does not shift
   // the other fields.
   uint32_t fieldId = VID_LIST_BASE;
   for (const AlarmEventRecord &r : records)
   {
      msg->setField(fieldId, r.id);
      msg->setField(fieldId + 1, r.parentId);
      msg->setField(fieldId + 2, r.code);
      if (r.hasName)
         msg->setField(fieldId + 3, r.name);
      msg->setField(fieldId + 4, static_cast<int16_t>(r.severity));
      msg->setField(fieldId + 5, r.source);
      msg->setField(fieldId + 6, static_cast<int32_t>(r.timestamp));
      if (r.hasMessage)
         msg->setField(fieldId + 7, r.message);
      fieldId += 10;
   }
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(records.size()));
   return RCC_SUCCESS;
}

// Makes no access check, so that is up to the caller, who also owns the returned array. Null means
// the events could not be read, while an alarm without events gives an empty array.
json_t *GetAlarmEventsAsJson(uint32_t alarmId)
{
   std::vector<AlarmEventRecord> records;
   if (!ReadAlarmEvents(alarmId, &records))
      return nullptr;
   json_t *list = json_array();
   for (const AlarmEventRecord &r : records)
   {
      // The source object may have been deleted since the event; its ID is still reported, with an
      // empty name.
      std::shared_ptr<NetObj> source = FindObjectById(r.source);
      json_t *event = json_object();
      json_object_set_new(event, "id", json_integer(static_cast<json_int_t>(r.id)));
      json_object_set_new(event, "parentId", json_integer(static_cast<json_int_t>(r.parentId)));
      json_object_set_new(event, "code", json_integer(r.code));
      json_object_set_new(event, "name", r.hasName ? json_string_w(r.name.cstr()) : json_null());
      json_object_set_new(event, "severity", json_integer(r.severity));
      json_object_set_new(event, "source", json_integer(r.source));
      json_object_set_new(event, "sourceName", json_string_w((source != nullptr) ? source->getName() : L""));
      json_object_set_new(event, "timestamp", (r.timestamp != 0) ? json_string(FormatISO8601Timestamp(r.timestamp).c_str()) : json_null());
      json_object_set_new(event, "message", r.hasMessage ? json_string_w(r.message.cstr()) : json_null());
      json_array_append_new(list, event);
   }
   return list;
}

// The lock is held until the total is stored, so the total and the counts describe the same
// moment. An alarm with a severity outside 0 to 4 is in the total but in none of the five counts.
void GetAlarmStats(OVCPMessage *msg)
{
   uint32_t counts[5] = {0, 0, 0, 0, 0};
   AlarmListLock lock;
   g_alarmList.forEach(
       [&counts](Alarm *alarm)
       {
          int severity = alarm->getCurrentSeverity();
          if (severity >= 0 && severity < 5)
             counts[severity]++;
       });
   msg->setField(VID_NUM_ALARMS, static_cast<uint32_t>(g_alarmList.size()));
   msg->setFieldFromInt32Array(VID_ALARMS_BY_SEVERITY, 5, counts);
}

// Reads just the source column instead of loading the whole alarm. 0 stands for a missing row and
// for a failed query alike.
static uint32_t StoredAlarmSource(uint32_t alarmId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t source = 0;
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT source_object_id FROM alarms WHERE alarm_id=?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, alarmId);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         if (DBGetNumRows(result) > 0)
            source = DBGetFieldUInt32(result, 0, 0);
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return source;
}

// Pass alreadyLocked only when the calling thread holds the list lock; it then stays held through
// the database query and the object lookup. Otherwise the lock covers only the reading of the
// source ID.
std::shared_ptr<NetObj> GetAlarmSourceObject(uint32_t alarmId, bool alreadyLocked, bool searchDatabase)
{
   uint32_t source = 0;
   if (!alreadyLocked)
      g_alarmList.lock();
   Alarm *alarm = g_alarmList.find(alarmId);
   if (alarm != nullptr)
      source = alarm->getSourceObject();
   if (!alreadyLocked)
      g_alarmList.unlock();
   // Also reached for an active alarm whose source is 0, not just for one missing from the list.
   if (source == 0 && searchDatabase)
      source = StoredAlarmSource(alarmId);
   return (source != 0) ? FindObjectById(source) : nullptr;
}

// Looks at active alarms only: unlike the lookup by ID, there is no database fallback.
std::shared_ptr<NetObj> GetAlarmSourceObject(const wchar_t *hdRef)
{
   uint32_t source = 0;
   {
      AlarmListLock lock;
      Alarm *alarm = g_alarmList.findByHelpDeskRef(hdRef);
      if (alarm != nullptr)
         source = alarm->getSourceObject();
   }
   return (source != 0) ? FindObjectById(source) : nullptr;
}
