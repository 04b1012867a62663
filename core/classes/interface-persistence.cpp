// The interface's row, its VLAN and address lists. The syncer runs each
// save in one transaction, so a failing statement leaves the rows of the
// previous save.
#include "ovcore-classes-interface.h"
#include "ovcore-objects-load-slots.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsnmp-oid.h>
#include <ovstring.h>

#include <cwchar>

// Stores the interface in three tables and reads it back. A full save merges the class row and
// then rewrites the VLAN and address lists, stopping at the first failure; a lighter runtime save
// updates just the time the peer was last seen. Loading reads the common part, the row and both
// lists, and postLoad links the interface to its node afterwards. The columns are matched by
// position alone, so this list must agree with bindRow, and the SELECT below, which has an order
// of its own, must agree with readRow.
static const wchar_t *const INTERFACE_COLUMNS[] = {L"node_id",
                                                   L"if_type",
                                                   L"if_index",
                                                   L"mac_addr",
                                                   L"required_polls",
                                                   L"bridge_port",
                                                   L"phy_chassis",
                                                   L"phy_module",
                                                   L"phy_pic",
                                                   L"phy_port",
                                                   L"peer_node_id",
                                                   L"peer_if_id",
                                                   L"description",
                                                   L"admin_state",
                                                   L"oper_state",
                                                   L"dot1x_pae_state",
                                                   L"dot1x_backend_state",
                                                   L"peer_proto",
                                                   L"mtu",
                                                   L"speed",
                                                   L"parent_iface",
                                                   L"iftable_suffix",
                                                   L"last_known_oper_state",
                                                   L"last_known_admin_state",
                                                   L"if_alias",
                                                   L"ospf_area",
                                                   L"ospf_if_type",
                                                   L"ospf_if_state",
                                                   L"stp_port_state",
                                                   L"if_name",
                                                   L"peer_last_updated",
                                                   L"max_speed",
                                                   L"state_before_maintenance",
                                                   L"last_known_speed",
                                                   nullptr};

// The column order here differs from INTERFACE_COLUMNS, and readRow addresses the result by index
// from 0. A new column is best added at the end, because inserting one shifts every index after
// it.
static const wchar_t *const SELECT_INTERFACE =
    L"SELECT if_type,if_index,node_id,mac_addr,required_polls,bridge_port,phy_chassis,phy_module,phy_pic,phy_port,peer_node_id,"
    L"peer_if_id,description,if_name,if_alias,dot1x_pae_state,dot1x_backend_state,admin_state,oper_state,peer_proto,mtu,speed,"
    L"parent_iface,last_known_oper_state,last_known_admin_state,ospf_area,ospf_if_type,ospf_if_state,stp_port_state,"
    L"peer_last_updated,max_speed,iftable_suffix,state_before_maintenance,last_known_speed FROM interfaces WHERE id=?";

// The String is a temporary that is gone when this function returns, before the statement is
// executed, so the binding is transient to make the driver take its own copy.
static void BindText(db_statement_t *statement, int position, const SharedString &text)
{
   DBBind(statement, position, DB_SQLTYPE_VARCHAR, String(text.cstr()).cstr(), DB_BIND_TRANSIENT);
}

// Writes one record of seven numbers per target, in the order readMaintenanceStates expects.
// Target 12 with the values 0, 1, 1, 0, 0 and 2 becomes "12:0:1:1:0:0:2;". With no saved states
// the text is empty.
String Interface::maintenanceStatesText() const
{
   StringBuffer text;
   for (const auto &[targetId, state] : m_statesBeforeMaintenance)
      text.appendFormattedString(L"%u:%u:%u:%u:%u:%u:%u;", targetId, state.status, state.lastKnownOperState, state.lastKnownAdminState,
                                 state.dot1xPaeState, state.dot1xBackendState, state.stpPortState);
   return String(text.cstr());
}

// Position n belongs to the nth entry of INTERFACE_COLUMNS, counted from 1. The node id comes in
// as an argument because the caller resolves it before the statement is filled.
void Interface::bindRow(db_statement_t *statement, uint32_t nodeId) const
{
   wchar_t suffix[128] = L"";
   // Without a suffix the text stays empty, which readIfTableSuffix later takes as having none.
   if (m_ifTableSuffixLen > 0)
      SnmpConvertOIDToText(m_ifTableSuffixLen, m_ifTableSuffix, suffix, 128);
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, nodeId);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_ifType);
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_ifIndex);
   DBBind(statement, 4, DB_SQLTYPE_VARCHAR, m_macAddress);
   DBBind(statement, 5, DB_SQLTYPE_INTEGER, m_requiredPollCount);
   DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_bridgePortNumber);
   DBBind(statement, 7, DB_SQLTYPE_INTEGER, m_physicalLocation.chassis);
   DBBind(statement, 8, DB_SQLTYPE_INTEGER, m_physicalLocation.module);
   DBBind(statement, 9, DB_SQLTYPE_INTEGER, m_physicalLocation.pic);
   DBBind(statement, 10, DB_SQLTYPE_INTEGER, m_physicalLocation.port);
   DBBind(statement, 11, DB_SQLTYPE_INTEGER, m_peerNodeId);
   DBBind(statement, 12, DB_SQLTYPE_INTEGER, m_peerInterfaceId);
   BindText(statement, 13, m_description);
   DBBind(statement, 14, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_adminState));
   DBBind(statement, 15, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_operState));
   DBBind(statement, 16, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_dot1xPaeAuthState));
   DBBind(statement, 17, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_dot1xBackendAuthState));
   DBBind(statement, 18, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_peerDiscoveryProtocol));
   DBBind(statement, 19, DB_SQLTYPE_INTEGER, m_mtu);
   DBBind(statement, 20, DB_SQLTYPE_BIGINT, m_speed);
   DBBind(statement, 21, DB_SQLTYPE_INTEGER, m_parentInterfaceId);
   // The local buffer does not outlive this method, hence the transient binding.
   DBBind(statement, 22, DB_SQLTYPE_VARCHAR, suffix, DB_BIND_TRANSIENT);
   DBBind(statement, 23, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_lastKnownOperState));
   DBBind(statement, 24, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_lastKnownAdminState));
   BindText(statement, 25, m_ifAlias);
   // The area is written only while the interface carries OSPF information. That keeps an
   // interface without OSPF, stored as an empty text, apart from one in area 0.0.0.0.
   String area = (m_flags & IF_OSPF_INFORMATION) ? InetAddress(m_ospfArea).toString() : String();
   DBBind(statement, 26, DB_SQLTYPE_VARCHAR, area.cstr(), DB_BIND_TRANSIENT);
   DBBind(statement, 27, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_ospfType));
   DBBind(statement, 28, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_ospfState));
   DBBind(statement, 29, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_stpPortState));
   BindText(statement, 30, m_ifName);
   DBBind(statement, 31, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_peerLastUpdated));
   DBBind(statement, 32, DB_SQLTYPE_BIGINT, m_maxSpeed);
   DBBind(statement, 33, DB_SQLTYPE_VARCHAR, maintenanceStatesText().cstr(), DB_BIND_TRANSIENT);
   DBBind(statement, 34, DB_SQLTYPE_BIGINT, m_lastKnownSpeed);
}

// The base part is saved on every call, the interface's own tables only when CHANGE_INTERFACE_DATA
// is set. A change to a column, a VLAN or an address that is not marked with that flag does not
// reach the database.
bool Interface::saveToDatabase(db_handle_t *hdb)
{
   if (!NetObj::saveToDatabase(hdb))
      return false;
   if (!isModified(CHANGE_INTERFACE_DATA))
      return true;
   uint32_t nodeId = getParentNodeId();
   // The chain ends at the first step that fails, and the false result tells the caller that the
   // save is incomplete.
   return mergeClassRow(hdb, L"interfaces", INTERFACE_COLUMNS, [this, nodeId](db_statement_t *statement) { bindRow(statement, nodeId); }) &&
          saveVlans(hdb) && saveAddresses(hdb);
}

// The stored list is replaced as a whole, so VLANs the interface has left disappear without being
// compared one by one. The callback binds only vlan_id at position 2; iface_id at position 1 is
// left to insertRows.
bool Interface::saveVlans(db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM interface_vlan_list WHERE iface_id=?"))
      return false;
   IntegerArray<uint32_t> vlans = getVlans();
   return insertRows(hdb, L"INSERT INTO interface_vlan_list (iface_id,vlan_id) VALUES (?,?)", vlans.size(),
                     [&vlans](db_statement_t *statement, int i) { DBBind(statement, 2, DB_SQLTYPE_INTEGER, vlans.get(i)); });
}

// Replaced as a whole like the VLAN list. The local copy keeps size and contents steady while the
// rows are inserted, whatever happens to the interface meanwhile.
bool Interface::saveAddresses(db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM interface_address_list WHERE iface_id = ?"))
      return false;
   InetAddressList addresses = getIpAddressList();
   return insertRows(hdb, L"INSERT INTO interface_address_list (iface_id,ip_addr,ip_netmask) VALUES (?,?,?)", addresses.size(),
                     [&addresses](db_statement_t *statement, int i)
                     {
                        DBBind(statement, 2, DB_SQLTYPE_VARCHAR, addresses.get(i));
                        DBBind(statement, 3, DB_SQLTYPE_INTEGER, addresses.get(i).getMaskBits());
                     });
}

// Covers the refresh of a known peer, which setPeer does not mark as changed interface data. The
// values are copied under the mutex and the database is used after its release, so a slow
// statement does not block other users of the interface.
bool Interface::saveRuntimeData(db_handle_t *hdb)
{
   if (!NetObj::saveRuntimeData(hdb))
      return false;
   uint32_t peerNodeId;
   time_t lastUpdated;
   {
      LockGuard guard(m_mutex);
      peerNodeId = m_peerNodeId;
      lastUpdated = m_peerLastUpdated;
      // The stored time is already current, so no statement is needed.
      if (lastUpdated == m_savedPeerLastUpdated)
         return true;
   }
   // A cleared peer is not written here: clearPeerData marks the interface data as changed, and
   // the full save then stores the zeros.
   if (peerNodeId == 0 || lastUpdated == 0)
      return true;
   db_statement_t *statement = DBPrepareCached(hdb, L"UPDATE interfaces SET peer_last_updated=? WHERE id=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_BIGINT, static_cast<int64_t>(lastUpdated));
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, id);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   // The time is handed over for after the commit instead of being assigned now. If the
   // transaction were rolled back, an early assignment would make the next call believe the row is
   // current and skip the update.
   if (success)
      rememberAfterCommit(hdb, &Interface::m_savedPeerLastUpdated, lastUpdated);
   return success;
}

// Every step runs only if the one before it succeeded, so a failure is reported and the remaining
// deletions are not attempted.
bool Interface::deleteFromDatabase(db_handle_t *hdb)
{
   return NetObj::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM interfaces WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM interface_address_list WHERE iface_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM interface_vlan_list WHERE iface_id=?");
}

// Records "key:status:oper:admin:pae:backend:stp" closed by ";"; a record
// with fewer fields or key 0 is skipped.
void Interface::readMaintenanceStates(const wchar_t *text)
{
   // The text ends with a separator, and an empty piece after it is dropped by the field count
   // below. Fields beyond the seventh are ignored.
   StringList records = String(text).split(L";");
   for (int i = 0; i < records.size(); i++)
   {
      StringList fields = String(records.get(i)).split(L":");
      if (fields.size() < 7)
         continue;
      // Base 0 also accepts prefixed numbers, so "0x10" reads as 16 and "010" as 8, while the
      // other fields are read as plain decimal. Text that is no number gives 0 and drops the
      // record.
      uint32_t targetId = static_cast<uint32_t>(wcstoul(fields.get(0), nullptr, 0));
      if (targetId == 0)
         continue;
      InterfaceState state;
      state.status = static_cast<int32_t>(wcstol(fields.get(1), nullptr, 10));
      state.lastKnownOperState = static_cast<int32_t>(wcstol(fields.get(2), nullptr, 10));
      state.lastKnownAdminState = static_cast<int32_t>(wcstol(fields.get(3), nullptr, 10));
      state.dot1xPaeState = static_cast<int32_t>(wcstol(fields.get(4), nullptr, 10));
      state.dot1xBackendState = static_cast<int32_t>(wcstol(fields.get(5), nullptr, 10));
      state.stpPortState = static_cast<int16_t>(wcstol(fields.get(6), nullptr, 10));
      // If a target occurs twice, the later record wins.
      m_statesBeforeMaintenance[targetId] = state;
   }
}

// Blank text and text that does not parse leave the suffix unset. The numbers are parsed into a
// fixed array first and then copied into an allocation of exactly the parsed length, so three
// elements take 12 bytes.
void Interface::readIfTableSuffix(const wchar_t *text)
{
   String suffix = String(text).trimmed();
   if (suffix.isEmpty())
      return;
   uint32_t elements[MAX_IFTABLE_SUFFIX_LENGTH];
   size_t length = SnmpParseOIDW(suffix.cstr(), elements, MAX_IFTABLE_SUFFIX_LENGTH);
   if (length == 0)
      return;
   m_ifTableSuffix = new uint32_t[length];
   memcpy(m_ifTableSuffix, elements, length * sizeof(uint32_t));
   m_ifTableSuffixLen = static_cast<int32_t>(length);
}

// The indexes follow the order of SELECT_INTERFACE. Members are assigned without locking.
void Interface::readRow(db_result_t *result)
{
   m_ifType = DBGetFieldUInt32(result, 0, 0);
   m_ifIndex = DBGetFieldUInt32(result, 0, 1);
   m_parentNodeId = DBGetFieldUInt32(result, 0, 2);
   m_macAddress = DBGetFieldMacAddr(result, 0, 3);
   m_requiredPollCount = DBGetFieldInt32(result, 0, 4);
   m_bridgePortNumber = DBGetFieldUInt32(result, 0, 5);
   m_physicalLocation.chassis = DBGetFieldUInt32(result, 0, 6);
   m_physicalLocation.module = DBGetFieldUInt32(result, 0, 7);
   m_physicalLocation.pic = DBGetFieldUInt32(result, 0, 8);
   m_physicalLocation.port = DBGetFieldUInt32(result, 0, 9);
   m_peerNodeId = DBGetFieldUInt32(result, 0, 10);
   m_peerInterfaceId = DBGetFieldUInt32(result, 0, 11);
   m_description = DBGetFieldAsSharedString(result, 0, 12);
   m_ifName = DBGetFieldAsSharedString(result, 0, 13);
   m_ifAlias = DBGetFieldAsSharedString(result, 0, 14);
   m_dot1xPaeAuthState = static_cast<int16_t>(DBGetFieldInt32(result, 0, 15));
   m_dot1xBackendAuthState = static_cast<int16_t>(DBGetFieldInt32(result, 0, 16));
   m_adminState = static_cast<int16_t>(DBGetFieldInt32(result, 0, 17));
   m_operState = static_cast<int16_t>(DBGetFieldInt32(result, 0, 18));
   // Only one operational state is stored, so after loading the confirmed state starts out equal
   // to it.
   m_confirmedOperState = m_operState;
   m_peerDiscoveryProtocol = static_cast<LinkLayerProtocol>(DBGetFieldInt32(result, 0, 19));
   m_mtu = DBGetFieldUInt32(result, 0, 20);
   m_speed = DBGetFieldUInt64(result, 0, 21);
   m_parentInterfaceId = DBGetFieldUInt32(result, 0, 22);
   m_lastKnownOperState = static_cast<int16_t>(DBGetFieldInt32(result, 0, 23));
   m_lastKnownAdminState = static_cast<int16_t>(DBGetFieldInt32(result, 0, 24));
   m_ospfArea = DBGetFieldInetAddr(result, 0, 25).getAddressV4();
   m_ospfType = static_cast<int16_t>(DBGetFieldInt32(result, 0, 26));
   m_ospfState = static_cast<int16_t>(DBGetFieldInt32(result, 0, 27));
   m_stpPortState = static_cast<int16_t>(DBGetFieldInt32(result, 0, 28));
   m_peerLastUpdated = static_cast<time_t>(DBGetFieldInt64(result, 0, 29));
   // The loaded time is by definition the stored one. Without this, the first runtime save would
   // write the same value back.
   m_savedPeerLastUpdated = m_peerLastUpdated;
   m_maxSpeed = DBGetFieldUInt64(result, 0, 30);
   wchar_t suffix[128];
   readIfTableSuffix(DBGetField(result, 0, 31, suffix, 128));
   readMaintenanceStates(DBGetFieldAsString(result, 0, 32).cstr());
   m_lastKnownSpeed = DBGetFieldUInt64(result, 0, 33);
}

// Stored prefix lengths outside the family's range are brought into it.
static int ClampedMaskBits(const InetAddress &address, int32_t bits)
{
   // With IPv4 addresses, -1 becomes 0, 24 stays 24 and 40 becomes 32.
   if (bits < 0)
      return 0;
   return (bits > address.getMaxMaskBits()) ? address.getMaxMaskBits() : bits;
}

// Failing to load the common part or the row ends the load at once. Later problems only turn the
// result to false, and the rest is still read.
bool Interface::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!loadCommonPart(hdb, objectId, preparedStatements))
      return false;
   if (!loadCachedRow(hdb, preparedStatements, LOAD_SLOT_INTERFACE, SELECT_INTERFACE, [this](db_result_t *result) { readRow(result); }))
      return false;

   bool success = true;
   // A deleted interface may have outlived its node, so a missing node is an inconsistency only
   // for a live one. The row must be read before this point, as it supplies m_parentNodeId.
   if (!m_isDeleted)
   {
      std::shared_ptr<NetObj> node = getParentNodeObject();
      if (node != nullptr)
      {
         m_zoneUIN = node->getZoneUIN();
      }
      else
      {
         ovlog_write_tag(OVLOG_ERROR, L"obj.init", L"Inconsistent database: interface %ls [%u] linked to non-existent node [%u]", name, id,
                         m_parentNodeId);
         success = false;
      }
   }

   IntegerArray<uint32_t> vlans;
   // The call stands before "&& success" on purpose: the other way round, a missing node would
   // skip loading the list. The address list below is read in the same manner.
   success = loadCachedRows(hdb, preparedStatements, LOAD_SLOT_INTERFACE_VLANS,
                            L"SELECT vlan_id FROM interface_vlan_list WHERE iface_id=? ORDER BY vlan_id",
                            [&vlans](db_result_t *result, int row) { vlans.add(DBGetFieldUInt32(result, row, 0)); }) &&
             success;
   // The list is allocated only when there are VLANs; otherwise m_vlans is left as it is, and
   // fillMessageLocked treats a null pointer as an empty list.
   if (vlans.size() > 0)
      m_vlans = new IntegerArray<uint32_t>(std::move(vlans));

   success = loadCachedRows(hdb, preparedStatements, LOAD_SLOT_INTERFACE_ADDRESSES,
                            L"SELECT ip_addr,ip_netmask FROM interface_address_list WHERE iface_id=?",
                            [this](db_result_t *result, int row)
                            {
                               InetAddress address = DBGetFieldInetAddr(result, row, 0);
                               // A row without a valid address is skipped and does not make the
                               // load fail.
                               if (!address.isValid())
                                  return;
                               address.setMaskBits(ClampedMaskBits(address, DBGetFieldInt32(result, row, 1)));
                               m_ipAddressList.add(address);
                            }) &&
             success;
   // Comes last, when the interface type and the addresses have been loaded.
   recomputeLoopbackFlag();
   return success;
}

// Linking is kept out of loadFromDatabase, which only checks that the node exists. Deleted
// interfaces and those without a node stay unlinked.
void Interface::postLoad()
{
   NetObj::postLoad();
   std::shared_ptr<NetObj> node = getParentNodeObject();
   if (node != nullptr && !isDeleted())
      linkObjects(node, self());
}
