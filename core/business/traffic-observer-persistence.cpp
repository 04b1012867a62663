// A traffic observer's row in traffic_observers, beside the data collection
// target's, with its credentials in the encrypted form; a plain value
// stored before is read as it stands and encrypted at the next save.
#include "ovcore-business-observationpoint.h"
#include "ovcore-business-trafficobserver.h"

#include "ovcore-classes-stored-credentials.h"

#include <ovdb.h>
#include <ovunicode-string.h>

static const wchar_t *const s_observerColumns[] = {L"connector_name",      L"credentials",        L"zone_uin",    L"node_id",
                                                   L"removal_policy",      L"grace_period",       L"sync_config", L"last_discovery_status",
                                                   L"last_discovery_time", L"last_discovery_msg", nullptr};

bool TrafficObserver::saveToDatabase(db_handle_t *hdb)
{
   if (!DataCollectionTarget::saveToDatabase(hdb))
      return false;
   if (!isModified(CHANGE_TRAFFIC_DATA))
      return true;
   m_mutex.lock();
   std::string credentials = m_credentials;
   m_mutex.unlock();
   String stored = ProtectCredentials(guid, credentials);
   return mergeClassRow(hdb, L"traffic_observers", s_observerColumns,
                        [this, &stored](db_statement_t *statement)
                        {
                           DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_connectorName.cstr(), DB_BIND_TRANSIENT);
                           DBBind(statement, 2, DB_SQLTYPE_TEXT, stored.cstr(), DB_BIND_TRANSIENT);
                           DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_zoneUIN);
                           DBBind(statement, 4, DB_SQLTYPE_INTEGER, m_linkedNodeId);
                           DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_removalPolicy));
                           DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_gracePeriod);
                           DBBind(statement, 7, DB_SQLTYPE_TEXT, String(m_syncConfig.c_str()).cstr(), DB_BIND_TRANSIENT);
                           DBBind(statement, 8, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_lastDiscoveryStatus));
                           DBBind(statement, 9, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_lastDiscoveryTime));
                           DBBind(statement, 10, DB_SQLTYPE_VARCHAR, String(m_lastDiscoveryMessage.c_str()).cstr(), DB_BIND_TRANSIENT);
                        });
}

bool TrafficObserver::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM traffic_observers WHERE id=?");
}

bool TrafficObserver::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!loadCommonPart(hdb, objectId, preparedStatements) || !DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements))
      return false;
   db_result_t *result =
       SelectOnObject(hdb, objectId,
                      L"SELECT connector_name,credentials,zone_uin,node_id,removal_policy,grace_period,sync_config,last_discovery_status,"
                      L"last_discovery_time,last_discovery_msg FROM traffic_observers WHERE id=?");
   if (result == nullptr)
      return false;
   if (DBGetNumRows(result) > 0)
   {
      m_connectorName = DBGetFieldAsString(result, 0, 0);
      String stored = DBGetFieldAsString(result, 0, 1);
      m_credentials = RevealCredentials(guid, stored);
      if (IsPlainStoredCredentials(stored))
         m_modified |= CHANGE_TRAFFIC_DATA;
      m_zoneUIN = DBGetFieldInt32(result, 0, 2);
      m_linkedNodeId = DBGetFieldUInt32(result, 0, 3);
      m_removalPolicy = static_cast<int16_t>(DBGetFieldInt32(result, 0, 4));
      m_gracePeriod = DBGetFieldUInt32(result, 0, 5);
      m_syncConfig = WideToUTF8(DBGetFieldAsString(result, 0, 6));
      m_lastDiscoveryStatus = static_cast<int16_t>(DBGetFieldInt32(result, 0, 7));
      m_lastDiscoveryTime = static_cast<time_t>(DBGetFieldUInt32(result, 0, 8));
      m_lastDiscoveryMessage = WideToUTF8(DBGetFieldAsString(result, 0, 9));
   }
   DBFreeResult(result);
   return true;
}
