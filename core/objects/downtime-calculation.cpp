// The downtime of an object (or a container's members) within a time range,
// summed from the downtime log.
#include "ovcore-objects-downtime.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovdb.h>

// Lets the database sum each object's downtime inside the range, then turns the seconds into an
// uptime percentage. For an event source the object itself is queried, for other objects the
// members of the container with that id. The caller owns the returned array, which is empty rather
// than null when the object is unknown or the query fails.
static double UptimePercentage(int64_t seconds, uint32_t from, uint32_t to)
{
   // Downtime over the whole range gives exactly 0. This also catches an empty range with 0
   // seconds, which would otherwise divide by zero.
   if (seconds == static_cast<int64_t>(to) - static_cast<int64_t>(from))
      return 0;
   return 100.0 - static_cast<double>(seconds) * 100.0 / (static_cast<double>(to) - static_cast<double>(from));
}

StructArray<DowntimeInfo> *CalculateDowntime(uint32_t objectId, uint32_t from, uint32_t to, const wchar_t *tag)
{
   auto *downtimes = new StructArray<DowntimeInfo>();
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
      return downtimes;
   // Each record is cut to the range, and an end_time of 0 means still down. For 1000 to 2000, a
   // record from 900 to 1200 counts 200 seconds and an open one from 1900 counts 100, so uptime is
   // 70 percent.
   StringBuffer query(
       L"SELECT object_id, sum((CASE WHEN (end_time=0 OR end_time > ?) THEN ? ELSE end_time END) - (CASE WHEN start_time < ? "
       L"THEN ? ELSE start_time END)) AS seconds FROM downtime_log WHERE object_id ");
   // Both variants hold exactly one placeholder, so the parameter numbers below fit either.
   query.append(object->isEventSource() ? L"= ? " : L"IN (SELECT object_id FROM container_members WHERE container_id = ?) ");
   query.append(L"AND downtime_tag = ? AND start_time <= ? AND (end_time = 0 OR end_time >= ?) GROUP BY object_id");
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, query.cstr());
   if (statement != nullptr)
   {
      const int64_t bounds[] = {to, to, from, from};
      for (int i = 0; i < 4; i++)
         DBBind(statement, i + 1, DB_SQLTYPE_BIGINT, bounds[i]);
      DBBind(statement, 5, DB_SQLTYPE_INTEGER, objectId);
      DBBind(statement, 6, DB_SQLTYPE_VARCHAR, tag, DB_BIND_STATIC);
      DBBind(statement, 7, DB_SQLTYPE_BIGINT, static_cast<int64_t>(to));
      DBBind(statement, 8, DB_SQLTYPE_BIGINT, static_cast<int64_t>(from));
      db_result_t *result = DBSelectPrepared(statement);
      DBFreeStatement(statement);
      int count = (result != nullptr) ? DBGetNumRows(result) : 0;
      for (int i = 0; i < count; i++)
      {
         int64_t seconds = DBGetFieldInt64(result, i, 1);
         downtimes->add(DowntimeInfo{DBGetFieldUInt32(result, i, 0), static_cast<uint32_t>(seconds), UptimePercentage(seconds, from, to)});
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return downtimes;
}
