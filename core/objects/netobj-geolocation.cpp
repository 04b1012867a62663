// The object's location and its history table gps_history_<id>, one row per
// stay at a place. History writes run on the main pool so that a poller
// reporting a position never waits for the database.
#include "ovcore-kernel-metadata.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-netobj.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovthreadpool.h>

#define GEOLOCATION_DEBUG_TAG L"geolocation"

namespace
{
// The latest stay of an object; start 0 when the history is empty.
struct LastStay
{
   double latitude = 0;
   double longitude = 0;
   int32_t accuracy = 0;
   uint64_t start = 0;
};
} // namespace

void NetObj::setGeoLocation(const GeoLocation &location)
{
   {
      LockGuard lock(m_mutex);
      if (m_geoLocation.equals(location))
         return;
      m_geoLocation = location;
   }
   wchar_t key[32];
   swprintf(key, 32, L"GLupd-%u", id);
   std::shared_ptr<NetObj> object = self();
   ThreadPoolExecuteSerialized(g_mainThreadPool, key, [object, location]() { object->updateGeoLocationHistory(location); });
   setModified(CHANGE_PROPERTIES);
}

GeoLocation NetObj::getGeoLocation() const
{
   LockGuard lock(m_mutex);
   return m_geoLocation;
}

bool NetObj::isGeoLocationHistoryTableExists(db_handle_t *hdb) const
{
   wchar_t table[64];
   swprintf(table, 64, L"gps_history_%u", id);
   int exists = DBIsTableExist(hdb, table);
   if (exists < 0)
      ovlog_write_tag(OVLOG_WARNING, GEOLOCATION_DEBUG_TAG, L"Call to DBIsTableExist(\"%ls\") failed", table);
   return exists != 0;
}

bool NetObj::createGeoLocationHistoryTable(db_handle_t *hdb)
{
   wchar_t format[256];
   MetaDataReadStr(L"LocationHistory", format, 256, L"");
   wchar_t query[512];
   swprintf(query, 512, format, id);
   return DBQuery(hdb, query);
}

bool NetObj::cleanGeoLocationHistoryTable(db_handle_t *hdb, int64_t cutoff)
{
   if (!isGeoLocationHistoryTableExists(hdb))
      return false;
   wchar_t query[128];
   swprintf(query, 128, L"DELETE FROM gps_history_%u WHERE start_timestamp<%lld", id, static_cast<long long>(cutoff));
   return DBQuery(hdb, query);
}

static const wchar_t *LastStayQueryFormat()
{
   switch (g_dbSyntax)
   {
      case DB_SYNTAX_MSSQL:
         return L"SELECT TOP 1 latitude,longitude,accuracy,start_timestamp FROM gps_history_%u ORDER BY start_timestamp DESC";
      case DB_SYNTAX_ORACLE:
         return L"SELECT * FROM (SELECT latitude,longitude,accuracy,start_timestamp FROM gps_history_%u ORDER BY start_timestamp DESC) WHERE "
                L"ROWNUM<=1";
      case DB_SYNTAX_DB2:
         return L"SELECT latitude,longitude,accuracy,start_timestamp FROM gps_history_%u ORDER BY start_timestamp DESC FETCH FIRST 1 ROWS ONLY";
      default:
         return L"SELECT latitude,longitude,accuracy,start_timestamp FROM gps_history_%u ORDER BY start_timestamp DESC LIMIT 1";
   }
}

// False when the select cannot be prepared or run.
static bool ReadLastStay(db_handle_t *hdb, uint32_t objectId, LastStay *stay)
{
   wchar_t query[256];
   swprintf(query, 256, LastStayQueryFormat(), objectId);
   db_statement_t *statement = DBPrepare(hdb, query);
   if (statement == nullptr)
      return false;
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   if (result == nullptr)
      return false;
   if (DBGetNumRows(result) > 0)
   {
      stay->latitude = DBGetFieldDouble(result, 0, 0);
      stay->longitude = DBGetFieldDouble(result, 0, 1);
      stay->accuracy = DBGetFieldInt32(result, 0, 2);
      stay->start = DBGetFieldUInt64(result, 0, 3);
   }
   DBFreeResult(result);
   return true;
}

// The UPDATE of the last stay's end, or the INSERT of a new stay; null when
// it cannot be prepared.
static db_statement_t *PrepareStayWrite(db_handle_t *hdb, uint32_t objectId, const GeoLocation &location, const LastStay &last,
                                        bool samePlace)
{
   wchar_t query[256];
   uint32_t timestamp = static_cast<uint32_t>(location.getTimestamp());
   if (samePlace)
   {
      swprintf(query, 256, L"UPDATE gps_history_%u SET end_timestamp=? WHERE start_timestamp=?", objectId);
      db_statement_t *statement = DBPrepare(hdb, query);
      if (statement != nullptr)
      {
         DBBind(statement, 1, DB_SQLTYPE_BIGINT, timestamp);
         DBBind(statement, 2, DB_SQLTYPE_BIGINT, static_cast<uint32_t>(last.start));
      }
      return statement;
   }
   swprintf(query, 256, L"INSERT INTO gps_history_%u (latitude,longitude,accuracy,start_timestamp,end_timestamp) VALUES (?,?,?,?,?)", objectId);
   db_statement_t *statement = DBPrepare(hdb, query);
   if (statement != nullptr)
   {
      wchar_t latitude[32], longitude[32];
      swprintf(latitude, 32, L"%f", location.getLatitude());
      swprintf(longitude, 32, L"%f", location.getLongitude());
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, latitude, DB_BIND_TRANSIENT);
      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, longitude, DB_BIND_TRANSIENT);
      DBBind(statement, 3, DB_SQLTYPE_INTEGER, location.getAccuracy());
      DBBind(statement, 4, DB_SQLTYPE_BIGINT, timestamp);
      DBBind(statement, 5, DB_SQLTYPE_BIGINT, timestamp);
   }
   return statement;
}

bool NetObj::ensureGeoLocationHistoryTable(db_handle_t *hdb)
{
   if (isGeoLocationHistoryTableExists(hdb))
      return true;
   ovlog_debug_tag(GEOLOCATION_DEBUG_TAG, 4, L"NetObj::updateGeoLocationHistory: Geolocation history table will be created for object %ls [%d]",
                   name, id);
   if (createGeoLocationHistoryTable(hdb))
      return true;
   ovlog_debug_tag(GEOLOCATION_DEBUG_TAG, 4, L"NetObj::updateGeoLocationHistory: Error creating geolocation history table for object %ls [%d]",
                   name, id);
   return false;
}

void NetObj::updateGeoLocationHistory(GeoLocation location)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (ensureGeoLocationHistoryTable(hdb))
      writeGeoLocationHistory(hdb, location);
   DBConnectionPoolReleaseConnection(hdb);
}

void NetObj::writeGeoLocationHistory(db_handle_t *hdb, const GeoLocation &location)
{
   LastStay last;
   if (!ReadLastStay(hdb, id, &last))
   {
      ovlog_debug_tag(GEOLOCATION_DEBUG_TAG, 4, L"NetObj::updateGeoLocationHistory(%ls [%d]): Failed to add location to history", name, id);
      return;
   }
   bool samePlace = (last.start != 0) && location.sameLocation(last.latitude, last.longitude, last.accuracy);
   uint32_t timestamp = static_cast<uint32_t>(location.getTimestamp());
   if (last.start >= timestamp)
   {
      ovlog_debug_tag(GEOLOCATION_DEBUG_TAG, 1,
                      L"NetObj::updateGeoLocationHistory(%ls [%d]): location ignored because it is older then last known position "
                      L"(new=[%f, %f, %u, %u] last=[%f, %f, %u, %u])",
                      name, id, location.getLatitude(), location.getLongitude(), location.getAccuracy(), timestamp, last.latitude,
                      last.longitude, last.accuracy, static_cast<uint32_t>(last.start));
      return;
   }
   db_statement_t *statement = PrepareStayWrite(hdb, id, location, last, samePlace);
   if (statement == nullptr)
   {
      ovlog_debug_tag(GEOLOCATION_DEBUG_TAG, 4, L"NetObj::updateGeoLocationHistory(%ls [%d]): Failed to add location to history", name, id);
      return;
   }
   if (!DBExecute(statement))
      ovlog_debug_tag(GEOLOCATION_DEBUG_TAG, 1,
                      L"NetObj::updateGeoLocationHistory(%ls [%d]): Failed to add location to history (new=[%f, %f, %u, %u] last=[%f, %f, %u, %u])",
                      name, id, location.getLatitude(), location.getLongitude(), location.getAccuracy(), timestamp, last.latitude,
                      last.longitude, last.accuracy, static_cast<uint32_t>(last.start));
   DBFreeStatement(statement);
}
