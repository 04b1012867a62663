// An observation point's row in observation_points, beside the data
// collection target's; after the tree load the point is linked below its
// traffic observer again. Its host records go with its row.
#include "ovcore-business-observation-hosts.h"
#include "ovcore-business-observationpoint.h"
#include "ovcore-business-trafficobserver.h"

#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovunicode-string.h>

// Saves, deletes and loads the details of an observation point, with the base class step going
// first in each case. Saving writes the row only when discovery or a state change has marked the
// traffic data as modified. Loading fills a local details structure and hands it over through
// setDetails, which sets no such mark. The parent link is not restored by the load itself but in
// postLoad, from the stored observer id. The column list, the bind positions and the field indexes
// of the select have to stay in step.
static const wchar_t *const s_pointColumns[] = {
    L"observer_id", L"external_id",    L"point_type",          L"in_scope", L"zone_uin", L"sampling_rate", L"local_networks",
    L"state",       L"provider_state", L"last_discovery_time", nullptr};

bool ObservationPoint::saveToDatabase(db_handle_t *hdb)
{
   if (!DataCollectionTarget::saveToDatabase(hdb))
      return false;
   // updateFromDiscovery and updateState set this flag. Without it the row is left as it is, and
   // the save still counts as successful.
   if (!isModified(CHANGE_TRAFFIC_DATA))
      return true;
   return mergeClassRow(hdb, L"observation_points", s_pointColumns,
                        [this](db_statement_t *statement)
                        {
                           // Positions 1 to 10 follow the order of s_pointColumns, so a new column
                           // needs its place in both.
                           DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_details.observerId);
                           DBBind(statement, 2, DB_SQLTYPE_VARCHAR, String(m_details.externalId.c_str()).cstr(), DB_BIND_TRANSIENT);
                           DBBind(statement, 3, DB_SQLTYPE_VARCHAR, String(m_details.pointType.c_str()).cstr(), DB_BIND_TRANSIENT);
                           // Both possible values are literals that outlive the statement, so no
                           // copy is needed, unlike the converted strings around it.
                           DBBind(statement, 4, DB_SQLTYPE_VARCHAR, m_details.inScope ? L"1" : L"0", DB_BIND_STATIC);
                           DBBind(statement, 5, DB_SQLTYPE_INTEGER, m_details.zoneUIN);
                           DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_details.samplingRate);
                           DBBind(statement, 7, DB_SQLTYPE_VARCHAR, String(m_details.localNetworks.c_str()).cstr(), DB_BIND_TRANSIENT);
                           DBBind(statement, 8, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_details.state));
                           DBBind(statement, 9, DB_SQLTYPE_VARCHAR, String(m_details.providerState.c_str()).cstr(), DB_BIND_TRANSIENT);
                           DBBind(statement, 10, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_details.lastDiscoveryTime));
                        });
}

bool ObservationPoint::deleteFromDatabase(db_handle_t *hdb)
{
   // Stops at the first failing step and returns false. This removes the rows only; the host
   // records in memory are cleared by DeleteObservationPointHosts.
   return DataCollectionTarget::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM observation_points WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM observation_point_hosts WHERE point_id=?");
}

bool ObservationPoint::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!loadCommonPart(hdb, objectId, preparedStatements) || !DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements))
      return false;
   db_result_t *result = SelectOnObject(hdb, objectId,
                                        L"SELECT observer_id,external_id,point_type,in_scope,zone_uin,sampling_rate,local_networks,state,"
                                        L"provider_state,last_discovery_time FROM observation_points WHERE id=?");
   if (result == nullptr)
      return false;
   // A missing row is not an error: the object keeps the details it was constructed with and the
   // load succeeds. Only a failed query makes this part return false.
   if (DBGetNumRows(result) > 0)
   {
      ObservationPointDetails details;
      details.observerId = DBGetFieldUInt32(result, 0, 0);
      details.externalId = WideToUTF8(DBGetFieldAsString(result, 0, 1));
      details.pointType = WideToUTF8(DBGetFieldAsString(result, 0, 2));
      // Mirrors the save, which writes "1" or "0"; an empty field therefore reads as out of scope.
      details.inScope = (DBGetFieldAsString(result, 0, 3).cstr()[0] == L'1');
      details.zoneUIN = DBGetFieldInt32(result, 0, 4);
      details.samplingRate = DBGetFieldUInt32(result, 0, 5);
      details.localNetworks = WideToUTF8(DBGetFieldAsString(result, 0, 6));
      details.state = static_cast<int16_t>(DBGetFieldInt32(result, 0, 7));
      details.providerState = WideToUTF8(DBGetFieldAsString(result, 0, 8));
      details.lastDiscoveryTime = static_cast<time_t>(DBGetFieldUInt32(result, 0, 9));
      setDetails(details);
   }
   DBFreeResult(result);
   return true;
}

void ObservationPoint::postLoad()
{
   DataCollectionTarget::postLoad();
   uint32_t observerId;
   {
      // The id is copied in a short scope so that the mutex is free again before the object lookup
      // and the linking.
      LockGuard guard(m_mutex);
      observerId = m_details.observerId;
   }
   if (observerId == 0)
      return;
   std::shared_ptr<NetObj> observer = FindObjectById(observerId, OBJECT_TRAFFICOBSERVER);
   // This link is what getOwner relies on. A point left without it stays loaded, but its connector
   // metrics and tables answer DCE_NOT_SUPPORTED and host matching returns early.
   if (observer != nullptr)
      NetObj::linkObjects(observer, self());
   else
      ovlog_write(OVLOG_ERROR, L"Inconsistent database: observation point \"%ls\" [%u] has reference to non-existing traffic observer [%u]",
                  name, id, observerId);
}
