// An access point's row in `access_points`, beside the data collection target's, and its
// radios in `radios`: each written only when changed, deleted and loaded with the object.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-radios.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>

// Keeps an access point in the database, with saving, deleting and loading each built as a chain
// that stops at the first step to fail. Saving goes by two change marks, CHANGE_AP_DATA for the
// row and CHANGE_RADIO_LIST for the radios, which the setters in access-point.cpp set. The row's
// thirteen columns are matched by position alone: this list, the numbers in bindRow, the SELECT in
// loadFromDatabase and the indexes in readRow must keep one order. A new column has to be added at
// the same place in all four. The null pointer ends the list.
static const wchar_t *const s_accessPointColumns[] = {L"mac_address", L"vendor",     L"model",        L"serial_number", L"domain_id",
                                                      L"controller_id", L"ap_state", L"ap_index",     L"grace_period_start",
                                                      L"peer_node_id", L"peer_if_id", L"peer_proto", L"down_since",    nullptr};

// Under m_mutex (mergeClassRow holds it).
void AccessPoint::bindRow(db_statement_t *statement) const
{
   // Bind positions count from 1 while readRow counts from 0: ap_index is the eighth name, so it
   // is bound at 8 and read back at 7.
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_macAddress);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_vendor.cstr(), DB_BIND_TRANSIENT);
   DBBind(statement, 3, DB_SQLTYPE_VARCHAR, m_model.cstr(), DB_BIND_TRANSIENT);
   DBBind(statement, 4, DB_SQLTYPE_VARCHAR, m_serialNumber.cstr(), DB_BIND_TRANSIENT);
   DBBind(statement, 5, DB_SQLTYPE_INTEGER, m_domainId);
   DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_controllerId);
   DBBind(statement, 7, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_apState));
   DBBind(statement, 8, DB_SQLTYPE_INTEGER, m_index);
   // Times are widened to 64 bits, so the column does not depend on the width of time_t.
   DBBind(statement, 9, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_gracePeriodStartTime));
   DBBind(statement, 10, DB_SQLTYPE_INTEGER, m_peerNodeId);
   DBBind(statement, 11, DB_SQLTYPE_INTEGER, m_peerInterfaceId);
   DBBind(statement, 12, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_peerDiscoveryProtocol));
   DBBind(statement, 13, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_downSince));
}

bool AccessPoint::saveToDatabase(db_handle_t *hdb)
{
   // A part whose mark is not set counts as done: with only CHANGE_RADIO_LIST set, the
   // access_points row is skipped and the radios are still written. If the base class fails to
   // save, neither part is tried.
   return DataCollectionTarget::saveToDatabase(hdb) &&
          (!isModified(CHANGE_AP_DATA) ||
           mergeClassRow(hdb, L"access_points", s_accessPointColumns, [this](db_statement_t *statement) { bindRow(statement); })) &&
          (!isModified(CHANGE_RADIO_LIST) || saveRadios(hdb));
}

bool AccessPoint::saveRadios(db_handle_t *hdb)
{
   // getRadioInterfaces returns a copy made under m_mutex, so the lock is not held while the rows
   // are written.
   return SaveRadioRows(hdb, id, getRadioInterfaces());
}

bool AccessPoint::deleteFromDatabase(db_handle_t *hdb)
{
   // Radios are found by owner_id, the ID of the object they belong to, and not by an ID of their
   // own.
   return DataCollectionTarget::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM access_points WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM radios WHERE owner_id=?");
}

void AccessPoint::readRow(db_result_t *result)
{
   // Indexes follow the SELECT list in loadFromDatabase. The IP address has no column there, so
   // this row does not bring it back.
   m_macAddress = DBGetFieldMacAddr(result, 0, 0);
   m_vendor = DBGetFieldAsSharedString(result, 0, 1);
   m_model = DBGetFieldAsSharedString(result, 0, 2);
   m_serialNumber = DBGetFieldAsSharedString(result, 0, 3);
   m_domainId = DBGetFieldUInt32(result, 0, 4);
   m_controllerId = DBGetFieldUInt32(result, 0, 5);
   // The number is cast without a range check. The lookups by state in access-point.cpp treat a
   // number outside the enum as AP_UNKNOWN.
   m_apState = static_cast<AccessPointState>(DBGetFieldInt32(result, 0, 6));
   // A stored down state has lost the state before it; up is what an
   // answered ping then brings back.
   m_prevState = (m_apState == AP_DOWN) ? AP_UP : m_apState;
   m_index = DBGetFieldUInt32(result, 0, 7);
   m_gracePeriodStartTime = static_cast<time_t>(DBGetFieldInt64(result, 0, 8));
   m_peerNodeId = DBGetFieldUInt32(result, 0, 9);
   m_peerInterfaceId = DBGetFieldUInt32(result, 0, 10);
   m_peerDiscoveryProtocol = static_cast<LinkLayerProtocol>(DBGetFieldInt32(result, 0, 11));
   // Restored as stored, so an access point that was down before a restart keeps the time at which
   // it left the up state.
   m_downSince = static_cast<time_t>(DBGetFieldInt64(result, 0, 12));
}

bool AccessPoint::loadRadios(db_handle_t *hdb)
{
   return LoadRadioRows(hdb, id, &m_radioInterfaces);
}

bool AccessPoint::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   // The order matters: the common part and the base class come first, then this class's row, then
   // the radios. A failure at any step makes the whole load fail and leaves the later steps
   // undone.
   return loadCommonPart(hdb, objectId, preparedStatements) && DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements) &&
          loadCachedRow(hdb, preparedStatements, LOAD_SLOT_ACCESS_POINT,
                        L"SELECT mac_address,vendor,model,serial_number,domain_id,controller_id,ap_state,ap_index,grace_period_start,"
                        L"peer_node_id,peer_if_id,peer_proto,down_since FROM access_points WHERE id=?",
                        [this](db_result_t *result) { readRow(result); }) &&
          loadRadios(hdb);
}
