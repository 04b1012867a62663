#include "ovcore-classes-accesspoint.h"
#include "ovcore-object-load-slots.h"

#include <ovdb.h>
#include <ovtext.h>

static const wchar_t *const s_accessPointColumns[] = {L"mac_address", L"vendor",     L"model",        L"serial_number", L"domain_id",
                                                      L"controller_id", L"ap_state", L"ap_index",     L"grace_period_start",
                                                      L"peer_node_id", L"peer_if_id", L"peer_proto", L"down_since",    nullptr};

// Under m_mutex (mergeClassRow holds it).
void AccessPoint::bindRow(db_statement_t *statement) const
{
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_macAddress);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_vendor.cstr(), DB_BIND_TRANSIENT);
   DBBind(statement, 3, DB_SQLTYPE_VARCHAR, m_model.cstr(), DB_BIND_TRANSIENT);
   DBBind(statement, 4, DB_SQLTYPE_VARCHAR, m_serialNumber.cstr(), DB_BIND_TRANSIENT);
   DBBind(statement, 5, DB_SQLTYPE_INTEGER, m_domainId);
   DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_controllerId);
   DBBind(statement, 7, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_apState));
   DBBind(statement, 8, DB_SQLTYPE_INTEGER, m_index);
   DBBind(statement, 9, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_gracePeriodStartTime));
   DBBind(statement, 10, DB_SQLTYPE_INTEGER, m_peerNodeId);
   DBBind(statement, 11, DB_SQLTYPE_INTEGER, m_peerInterfaceId);
   DBBind(statement, 12, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_peerDiscoveryProtocol));
   DBBind(statement, 13, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_downSince));
}

bool AccessPoint::saveToDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::saveToDatabase(hdb) &&
          (!isModified(CHANGE_AP_DATA) ||
           mergeClassRow(hdb, L"access_points", s_accessPointColumns, [this](db_statement_t *statement) { bindRow(statement); })) &&
          (!isModified(CHANGE_RADIO_LIST) || saveRadios(hdb));
}

bool AccessPoint::saveRadios(db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM radios WHERE owner_id=?"))
      return false;
   StructArray<RadioInterfaceInfo> radios = getRadioInterfaces();
   return insertRows(hdb,
                     L"INSERT INTO radios (owner_id,radio_index,if_index,name,bssid,ssid,frequency,band,channel,power_dbm,power_mw) "
                     L"VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                     radios.size(),
                     [&radios](db_statement_t *statement, int i)
                     {
                        const RadioInterfaceInfo *radio = radios.get(i);
                        wchar_t bssid[16];
                        BinToStrW(radio->bssid, sizeof(radio->bssid), bssid);
                        DBBind(statement, 2, DB_SQLTYPE_INTEGER, radio->index);
                        DBBind(statement, 3, DB_SQLTYPE_INTEGER, radio->ifIndex);
                        DBBind(statement, 4, DB_SQLTYPE_VARCHAR, radio->name, DB_BIND_STATIC);
                        DBBind(statement, 5, DB_SQLTYPE_VARCHAR, bssid, DB_BIND_TRANSIENT);
                        DBBind(statement, 6, DB_SQLTYPE_VARCHAR, radio->ssid, DB_BIND_STATIC);
                        DBBind(statement, 7, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(radio->frequency));
                        DBBind(statement, 8, DB_SQLTYPE_INTEGER, static_cast<int32_t>(radio->band));
                        DBBind(statement, 9, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(radio->channel));
                        DBBind(statement, 10, DB_SQLTYPE_INTEGER, radio->powerDBm);
                        DBBind(statement, 11, DB_SQLTYPE_INTEGER, radio->powerMW);
                     });
}

bool AccessPoint::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM access_points WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM radios WHERE owner_id=?");
}

void AccessPoint::readRow(db_result_t *result)
{
   m_macAddress = DBGetFieldMacAddr(result, 0, 0);
   m_vendor = DBGetFieldAsSharedString(result, 0, 1);
   m_model = DBGetFieldAsSharedString(result, 0, 2);
   m_serialNumber = DBGetFieldAsSharedString(result, 0, 3);
   m_domainId = DBGetFieldUInt32(result, 0, 4);
   m_controllerId = DBGetFieldUInt32(result, 0, 5);
   m_apState = static_cast<AccessPointState>(DBGetFieldInt32(result, 0, 6));
   // A stored down state has lost the state before it; up is what an
   // answered ping then brings back.
   m_prevState = (m_apState == AP_DOWN) ? AP_UP : m_apState;
   m_index = DBGetFieldUInt32(result, 0, 7);
   m_gracePeriodStartTime = DBGetFieldUInt32(result, 0, 8);
   m_peerNodeId = DBGetFieldUInt32(result, 0, 9);
   m_peerInterfaceId = DBGetFieldUInt32(result, 0, 10);
   m_peerDiscoveryProtocol = static_cast<LinkLayerProtocol>(DBGetFieldInt32(result, 0, 11));
   m_downSince = DBGetFieldUInt32(result, 0, 12);
}

bool AccessPoint::loadRadios(db_handle_t *hdb)
{
   db_result_t *result =
       SelectOnObject(hdb, id, L"SELECT radio_index,if_index,name,bssid,ssid,frequency,band,channel,power_dbm,power_mw FROM radios WHERE owner_id=?");
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
   {
      RadioInterfaceInfo *radio = m_radioInterfaces.addPlaceholder();
      memset(radio, 0, sizeof(RadioInterfaceInfo));
      wchar_t bssid[16];
      radio->index = DBGetFieldUInt32(result, row, 0);
      radio->ifIndex = DBGetFieldUInt32(result, row, 1);
      DBGetField(result, row, 2, radio->name, 64);
      StrToBinW(DBGetField(result, row, 3, bssid, 16), radio->bssid, sizeof(radio->bssid));
      DBGetField(result, row, 4, radio->ssid, 33);
      radio->frequency = static_cast<uint16_t>(DBGetFieldUInt32(result, row, 5));
      radio->band = static_cast<RadioBand>(DBGetFieldInt32(result, row, 6));
      radio->channel = static_cast<uint16_t>(DBGetFieldUInt32(result, row, 7));
      radio->powerDBm = DBGetFieldInt32(result, row, 8);
      radio->powerMW = DBGetFieldInt32(result, row, 9);
   }
   DBFreeResult(result);
   return true;
}

bool AccessPoint::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   return loadCommonPart(hdb, objectId, preparedStatements) && DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements) &&
          loadCachedRow(hdb, preparedStatements, LOAD_SLOT_ACCESS_POINT,
                        L"SELECT mac_address,vendor,model,serial_number,domain_id,controller_id,ap_state,ap_index,grace_period_start,"
                        L"peer_node_id,peer_if_id,peer_proto,down_since FROM access_points WHERE id=?",
                        [this](db_result_t *result) { readRow(result); }) &&
          loadRadios(hdb);
}
