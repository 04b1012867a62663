// A node's rows: every column and companion row (two additional SNMP agents
// among them) stored, loaded in a second process, saved again and compared;
// deleted with every companion row; a save that fails in its third
// companion table; secrets at rest; the default community of new nodes; and
// stored rows the load must read with care. Runs on SQLite and on the
// PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "second-process.h"
#include "table-with-check.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-newnode.h>
#include <ovcore-nodes-credentials.h>
#include <ovcore-objects.h>

#include <ovsrvflags.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// The kind steers both directions of the round trip. Literal() turns BYTES digits into a binary
// literal of the current backend and StoredCell() turns stored bytes back into digits, while
// SECRET sends the cell to ExpectEncrypted(), because the saved text differs from the literal that
// was put in.
enum class Kind
{
   TEXT,   // compared as stored text; "NULL" for NULL
   SECRET, // stored encrypted, compared decrypted
   BYTES   // compared as hexadecimal digits
};

// One entry feeds the UPDATE that fills the row and the check after the save. Each entry of ROW
// leaves expected null, so its value must survive unchanged; a column that the save normalises
// would carry the normalised text there.
struct Column
{
   const wchar_t *name;
   // Text keeps its single quotes here because the literal goes into the SQL statement verbatim.
   // BYTES digits have no quotes or prefix, since BytesLiteral() adds the form the backend needs.
   const wchar_t *value; // SQL literal; hexadecimal digits for BYTES
   Kind kind;
   const wchar_t *expected; // null: the literal without its quotes
};

// One value per column of the nodes row, times past 2038 and past 32 bits.
const Column ROW[] = {
    {L"primary_ip", L"'10.30.0.1'", Kind::TEXT, nullptr},
    {L"primary_name", L"'router.example.net'", Kind::TEXT, nullptr},
    {L"snmp_port", L"1161", Kind::TEXT, nullptr},
    {L"capabilities", L"274877907011", Kind::TEXT, nullptr},
    {L"snmp_version", L"3", Kind::TEXT, nullptr},
    {L"community", L"'v3-user'", Kind::SECRET, nullptr},
    {L"agent_port", L"4701", Kind::TEXT, nullptr},
    {L"secret", L"'agent-secret'", Kind::SECRET, nullptr},
    {L"snmp_oid", L"'.1.3.6.1.4.1.9.1.1'", Kind::TEXT, nullptr},
    {L"uname", L"'Device OS 1.0'", Kind::TEXT, nullptr},
    {L"agent_version", L"'5.1.2'", Kind::TEXT, nullptr},
    {L"platform_name", L"'linux-x64'", Kind::TEXT, nullptr},
    {L"poller_node_id", L"11", Kind::TEXT, nullptr},
    {L"zone_guid", L"5", Kind::TEXT, nullptr},
    {L"proxy_node", L"12", Kind::TEXT, nullptr},
    {L"snmp_proxy", L"13", Kind::TEXT, nullptr},
    {L"icmp_proxy", L"14", Kind::TEXT, nullptr},
    {L"required_polls", L"3", Kind::TEXT, nullptr},
    {L"use_ifxtable", L"1", Kind::TEXT, nullptr},
    {L"usm_auth_password", L"'auth-secret'", Kind::SECRET, nullptr},
    {L"usm_priv_password", L"'priv-secret'", Kind::SECRET, nullptr},
    {L"usm_methods", L"516", Kind::TEXT, nullptr},
    {L"snmp_sys_name", L"'router'", Kind::TEXT, nullptr},
    {L"bridge_base_addr", L"0A0B0C0D0E0F", Kind::BYTES, nullptr},
    {L"down_since", L"5000000001", Kind::TEXT, nullptr},
    {L"driver_name", L"'GENERIC'", Kind::TEXT, nullptr},
    {L"rack_image_front", L"'0b3b3ad2-3d1a-4a3e-9d0e-000000000001'", Kind::TEXT, nullptr},
    {L"rack_position", L"7", Kind::TEXT, nullptr},
    {L"rack_height", L"2", Kind::TEXT, nullptr},
    {L"physical_container_id", L"21", Kind::TEXT, nullptr},
    {L"boot_time", L"5000000002", Kind::TEXT, nullptr},
    {L"agent_cache_mode", L"'1'", Kind::TEXT, nullptr},
    {L"snmp_sys_contact", L"'noc@example.net'", Kind::TEXT, nullptr},
    {L"snmp_sys_location", L"'Rack 5'", Kind::TEXT, nullptr},
    {L"last_agent_comm_time", L"5000000003", Kind::TEXT, nullptr},
    {L"syslog_msg_count", L"9000000000", Kind::TEXT, nullptr},
    {L"snmp_trap_count", L"9000000001", Kind::TEXT, nullptr},
    {L"node_type", L"1", Kind::TEXT, nullptr},
    {L"node_subtype", L"'switch'", Kind::TEXT, nullptr},
    {L"ssh_login", L"'admin'", Kind::TEXT, nullptr},
    {L"ssh_password", L"'ssh-secret'", Kind::SECRET, nullptr},
    {L"ssh_key_id", L"4", Kind::TEXT, nullptr},
    {L"ssh_port", L"2222", Kind::TEXT, nullptr},
    {L"ssh_proxy", L"15", Kind::TEXT, nullptr},
    {L"port_rows", L"2", Kind::TEXT, nullptr},
    {L"port_numbering_scheme", L"1", Kind::TEXT, nullptr},
    {L"agent_comp_mode", L"'2'", Kind::TEXT, nullptr},
    {L"tunnel_id", L"'0b3b3ad2-3d1a-4a3e-9d0e-000000000002'", Kind::TEXT, nullptr},
    {L"lldp_id", L"'lldp-chassis-1'", Kind::TEXT, nullptr},
    {L"fail_time_snmp", L"5000000004", Kind::TEXT, nullptr},
    {L"fail_time_agent", L"5000000005", Kind::TEXT, nullptr},
    {L"fail_time_ssh", L"5000000006", Kind::TEXT, nullptr},
    {L"rack_orientation", L"1", Kind::TEXT, nullptr},
    {L"rack_image_rear", L"'0b3b3ad2-3d1a-4a3e-9d0e-000000000003'", Kind::TEXT, nullptr},
    {L"agent_id", L"'0b3b3ad2-3d1a-4a3e-9d0e-000000000004'", Kind::TEXT, nullptr},
    {L"agent_cert_subject", L"'CN=router'", Kind::TEXT, nullptr},
    {L"hypervisor_type", L"'KVM'", Kind::TEXT, nullptr},
    {L"hypervisor_info", L"'qemu 8'", Kind::TEXT, nullptr},
    {L"icmp_poll_mode", L"'1'", Kind::TEXT, nullptr},
    {L"chassis_placement_config", L"'{\"slot\":\"\u00fcber\"}'", Kind::TEXT, nullptr},
    {L"vendor", L"'Vendor'", Kind::TEXT, nullptr},
    {L"product_code", L"'PC-1'", Kind::TEXT, nullptr},
    {L"product_name", L"'Router X'", Kind::TEXT, nullptr},
    {L"product_version", L"'1.2'", Kind::TEXT, nullptr},
    {L"serial_number", L"'SN123'", Kind::TEXT, nullptr},
    {L"cip_device_type", L"12", Kind::TEXT, nullptr},
    {L"cip_status", L"3", Kind::TEXT, nullptr},
    {L"cip_state", L"2", Kind::TEXT, nullptr},
    {L"eip_proxy", L"16", Kind::TEXT, nullptr},
    {L"eip_port", L"44819", Kind::TEXT, nullptr},
    {L"hardware_id", L"0102030405060708090A0B0C0D0E0F1011121314", Kind::BYTES, nullptr},
    {L"cip_vendor_code", L"77", Kind::TEXT, nullptr},
    {L"agent_cert_mapping_method", L"1", Kind::TEXT, nullptr},
    {L"agent_cert_mapping_data", L"'mapping'", Kind::TEXT, nullptr},
    {L"snmp_engine_id", L"80001F8880", Kind::BYTES, nullptr},
    {L"snmp_context_engine_id", L"80001F8881", Kind::BYTES, nullptr},
    {L"syslog_codepage", L"'latin1'", Kind::TEXT, nullptr},
    {L"snmp_codepage", L"'cp1252'", Kind::TEXT, nullptr},
    {L"ospf_router_id", L"'10.255.0.1'", Kind::TEXT, nullptr},
    {L"mqtt_proxy", L"17", Kind::TEXT, nullptr},
    {L"modbus_proxy", L"18", Kind::TEXT, nullptr},
    {L"modbus_tcp_port", L"5020", Kind::TEXT, nullptr},
    {L"modbus_unit_id", L"9", Kind::TEXT, nullptr},
    {L"vnc_password", L"'vnc-secret'", Kind::SECRET, nullptr},
    {L"vnc_port", L"5901", Kind::TEXT, nullptr},
    {L"vnc_proxy", L"19", Kind::TEXT, nullptr},
    {L"path_check_reason", L"2", Kind::TEXT, nullptr},
    {L"path_check_node_id", L"20", Kind::TEXT, nullptr},
    {L"path_check_iface_id", L"22", Kind::TEXT, nullptr},
    {L"expected_capabilities", L"3", Kind::TEXT, nullptr},
    {L"last_events", L"'1;2;3;4;5;6;7;8'", Kind::TEXT, nullptr},
    {L"decommission_time", L"5000000007", Kind::TEXT, nullptr},
    {L"trap_snmp_version", L"3", Kind::TEXT, nullptr},
    {L"trap_community", L"'trap-user'", Kind::SECRET, nullptr},
    {L"trap_usm_auth_password", L"'trap-auth-secret'", Kind::SECRET, nullptr},
    {L"trap_usm_priv_password", L"'trap-priv-secret'", Kind::SECRET, nullptr},
    {L"trap_usm_methods", L"257", Kind::TEXT, nullptr},
    {L"eip_address", L"'10.30.0.2'", Kind::TEXT, nullptr},
    {L"agent_platform_name", L"'linux-arm64'", Kind::TEXT, nullptr},
    {L"stp_bridge_id", L"112233445566", Kind::BYTES, nullptr},
    {L"netconf_proxy", L"23", Kind::TEXT, nullptr},
    {L"netconf_port", L"8300", Kind::TEXT, nullptr},
    {L"fail_time_netconf", L"5000000008", Kind::TEXT, nullptr},
    {L"agent_tls_mode", L"'2'", Kind::TEXT, nullptr},
    {L"agent_cert_fingerprint", L"00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF", Kind::BYTES, nullptr},
};
// The check counts the array and does not read the schema, so a column added to the table needs
// both an entry in ROW and a new number here.
static_assert(sizeof(ROW) / sizeof(ROW[0]) == 105, "one value per column of the nodes row");

// The companion tables with the node's rows in them: the table, the
// column naming the node, the rows as inserted (the node's id first) and the
// columns compared after the round trip, in a stable order.
struct Companion
{
   // The table name and the column names below are joined into the SQL text, since only values can
   // be bound to a placeholder.
   const wchar_t *table;
   const wchar_t *ownerColumn;
   // Each row is a swprintf format whose only conversion is the %u for the node's id. A percent
   // sign inside a value would have to be doubled.
   std::vector<const wchar_t *> rows;
   // The list serves as both the SELECT list and the ORDER BY list. Columns left out are not
   // compared: the name and passwords of an SNMP agent, for instance, are inserted in clear, and
   // the save encrypts the password that the round-trip test reads separately.
   const wchar_t *columns;
};

// The list is built on the first call and shared by all tests, which receive it as const.
// Clearing, inserting, comparing and deleting all loop over it, so a table added here is covered
// by each of those steps at once.
const std::vector<Companion> &Companions()
{
   // The order matters: the failing-save test takes entry 0 as node_components and entry 1 as
   // software_inventory, and relies on hardware_inventory coming third. New tables belong after
   // these three.
   static const std::vector<Companion> companions = {
       {L"node_components",
        L"node_id",
        {L"(node_id,component_index,parent_index,position,component_class,if_index,name,description,model,serial_number,vendor,firmware) "
         L"VALUES (%u,1,0,0,3,0,'chassis','Chassis','CH-1','S-1','Vendor','1.0')",
         L"(node_id,component_index,parent_index,position,component_class,if_index,name,description,model,serial_number,vendor,firmware) "
         L"VALUES (%u,2,1,1,10,5,'port 1',NULL,NULL,NULL,NULL,NULL)",
         L"(node_id,component_index,parent_index,position,component_class,if_index,name,description,model,serial_number,vendor,firmware) "
         L"VALUES (%u,3,1,2,9,0,'module','Module','M-1','S-3','Vendor','2.0')"},
        L"component_index,parent_index,position,component_class,if_index,name,description,model,serial_number,vendor,firmware"},
       {L"software_inventory",
        L"node_id",
        {L"(node_id,package_id,name,version,user_name,vendor,install_date,url,description,uninstall_key) "
         L"VALUES (%u,0,'editor','2.0','','Acme',5000000009,'http://acme','An editor','EDITOR')",
         L"(node_id,package_id,name,version,user_name,vendor,install_date,url,description,uninstall_key) "
         L"VALUES (%u,1,'agent','5.1','','Acme',1700000000,'','','')"},
        L"name,version,user_name,vendor,install_date,url,description,uninstall_key"},
       {L"hardware_inventory",
        L"node_id",
        {L"(node_id,category,component_index,hw_type,vendor,model,location,capacity,part_number,serial_number,description) "
         L"VALUES (%u,2,0,'CPU','Acme','X1','socket 0',3000000000,'P-1','S-9','Processor')",
         L"(node_id,category,component_index,hw_type,vendor,model,location,capacity,part_number,serial_number,description) "
         L"VALUES (%u,3,1,'DIMM','Acme','M8',NULL,8589934592,NULL,'S-10',NULL)"},
        L"category,component_index,hw_type,vendor,model,location,capacity,part_number,serial_number,description"},
       {L"node_snmp_agents",
        L"node_id",
        {L"(node_id,name,ip_addr,port,snmp_version,auth_name,auth_password,priv_password,usm_methods,context_name) "
         L"VALUES (%u,'second','10.30.0.3',1161,1,'agent-community','','',0,'')",
         L"(node_id,name,ip_addr,port,snmp_version,auth_name,auth_password,priv_password,usm_methods,context_name) "
         L"VALUES (%u,'third',NULL,161,3,'agent-user','agent-auth-secret','agent-priv-secret',514,'ctx')"},
        L"name,ip_addr,port,snmp_version,usm_methods,context_name"},
       {L"ospf_areas", L"node_id", {L"(node_id,area_id) VALUES (%u,'0.0.0.1')"}, L"area_id"},
       {L"ospf_neighbors",
        L"node_id",
        {L"(node_id,router_id,area_id,ip_address,remote_node_id,if_index,is_virtual,neighbor_state) VALUES "
         L"(%u,'10.255.0.2',NULL,'10.31.0.2',31,5,'0',8)",
         L"(node_id,router_id,area_id,ip_address,remote_node_id,if_index,is_virtual,neighbor_state) VALUES "
         L"(%u,'10.255.0.3','0.0.0.1','10.31.0.3',32,0,'1',8)"},
        L"router_id,area_id,ip_address,remote_node_id,if_index,is_virtual,neighbor_state"},
       {L"icmp_statistics",
        L"object_id",
        {L"(object_id,poll_target,min_response_time,max_response_time,avg_response_time,last_response_time,packet_loss,jitter,sample_count,"
         L"raw_response_times) VALUES (%u,'PRI',10,40,25,40,0,15,4,'00A014028028')"},
        L"poll_target,min_response_time,max_response_time,avg_response_time,last_response_time,packet_loss,jitter"},
       {L"icmp_target_address_list",
        L"node_id",
        {L"(node_id,ip_addr) VALUES (%u,'10.32.0.1')", L"(node_id,ip_addr) VALUES (%u,'10.32.0.2')"},
        L"ip_addr"},
       {L"radios",
        L"owner_id",
        {L"(owner_id,radio_index,if_index,name,bssid,ssid,frequency,band,channel,power_dbm,power_mw) VALUES "
         L"(%u,1,7,'radio0','001122334455','office',2412,1,1,20,100)",
         L"(owner_id,radio_index,if_index,name,bssid,ssid,frequency,band,channel,power_dbm,power_mw) VALUES "
         L"(%u,2,8,'radio1','001122334466','office',5180,3,36,17,50)"},
        L"radio_index,if_index,name,bssid,ssid,frequency,band,channel,power_dbm,power_mw"},
   };
   return companions;
}

// The digits 0A0B become decode('0A0B','hex') on PostgreSQL and X'0A0B' on the other backend. The
// result is an SQL expression, so callers must not put quotes around it.
std::wstring BytesLiteral(const wchar_t *hex)
{
   return (CurrentBackend() == Backend::PostgreSQL) ? std::wstring(L"decode('") + hex + L"','hex')" : std::wstring(L"X'") + hex + L"'";
}

// Gives the text that can stand to the right of "column=" in StoreRow(). Only BYTES needs work;
// TEXT and SECRET values are complete SQL literals already, so a secret enters the row
// unencrypted.
std::wstring Literal(const Column &column)
{
   return (column.kind == Kind::BYTES) ? BytesLiteral(column.value) : std::wstring(column.value);
}

// Strips the outer quotes so that a literal can be compared with a stored cell: 'router' has eight
// characters and substr(1, 6) leaves router, while 1161 passes unchanged. The size test comes
// first because size() - 2 would wrap around for a shorter string. Doubled quotes inside a value
// are not undone.
std::wstring Unquoted(const wchar_t *literal)
{
   std::wstring text(literal);
   return (text.size() >= 2 && text.front() == L'\'') ? text.substr(1, text.size() - 2) : text;
}

// One cell of the node's row: its text, "NULL", or its bytes in hexadecimal.
std::wstring StoredCell(const wchar_t *column, uint32_t nodeId, Kind kind)
{
   PooledConnection hdb;
   std::wstring query = std::wstring(L"SELECT ") + column + L" FROM nodes WHERE id=" + std::to_wstring(nodeId);
   db_result_t *result = DBSelect(hdb, query.c_str());
   // This marker stays when the query fails or finds no row, so a missing row cannot be mistaken
   // for a NULL or an empty cell.
   std::wstring text = L"<no row>";
   if (result != nullptr && DBGetNumRows(result) > 0)
   {
      if (DBIsNull(result, 0, 0))
         text = L"NULL";
      else if (kind == Kind::BYTES)
      {
         // The longest binary value in ROW is the 32-byte fingerprint, well within the buffer. The
         // upper bound on the length keeps HexBytes() from being told to read beyond the array.
         uint8_t bytes[256];
         ssize_t length = DBGetFieldBinary(result, 0, 0, bytes, sizeof(bytes));
         text = HexBytes(bytes, static_cast<size_t>(std::min<ssize_t>(length, sizeof(bytes))));
      }
      else
         text = DBGetFieldAsString(result, 0, 0).cstr();
   }
   if (result != nullptr)
      DBFreeResult(result);
   return text;
}

// Every row of a query, cells joined by "|", rows by "\n".
std::wstring Rows(const std::wstring &query)
{
   // A failed query gives "<failed>" and a query without rows gives empty text, so the two can be
   // told apart. Two empty results compare equal, which is why rows have to be stored before a
   // comparison means anything.
   PooledConnection hdb;
   db_result_t *result = DBSelect(hdb, query.c_str());
   if (result == nullptr)
      return L"<failed>";
   std::wstring text;
   for (int row = 0; row < DBGetNumRows(result); row++)
   {
      // NULL is spelled out so that it differs from an empty string: a row with a NULL and an
      // empty cell becomes "NULL||" and a line break. A load that turned one into the other would
      // show up in the comparison.
      for (int column = 0; column < DBGetNumColumns(result); column++)
         text +=
             (DBIsNull(result, row, column) ? std::wstring(L"NULL") : std::wstring(DBGetFieldAsString(result, row, column).cstr())) + L"|";
      text += L"\n";
   }
   DBFreeResult(result);
   return text;
}

// Sorting by every selected column makes the text independent of the order in which rows were
// inserted. Rows can tie only when all compared cells are equal, and then their order does not
// change the text.
std::wstring CompanionRows(const Companion &companion, uint32_t nodeId)
{
   return Rows(std::wstring(L"SELECT ") + companion.columns + L" FROM " + companion.table + L" WHERE " + companion.ownerColumn + L"=" +
               std::to_wstring(nodeId) + L" ORDER BY " + companion.columns);
}

// Writes the rows with plain SQL, past any Node object. A node already in memory knows nothing of
// them, so a test that needs them in memory has to call Load() afterwards.
void StoreCompanionRows(uint32_t nodeId)
{
   for (const Companion &companion : Companions())
   {
      for (const wchar_t *row : companion.rows)
      {
         // The complete row text, with the id filled in, has to fit into 1024 wide characters
         // including the terminator. A longer sample row needs a larger buffer.
         wchar_t values[1024];
         swprintf(values, 1024, row, nodeId);
         ExecuteSQL((std::wstring(L"INSERT INTO ") + companion.table + L" " + values).c_str());
      }
   }
}

// Works on the caller's connection and removes the nodes row as well as the companion rows. The
// round-trip test runs it between load and save, so whatever the tables hold afterwards was
// written from the loaded object.
void DeleteNodeRows(db_handle_t *hdb, uint32_t nodeId)
{
   ExecuteQueryOnObject(hdb, nodeId, L"DELETE FROM nodes WHERE id=?");
   for (const Companion &companion : Companions())
      ExecuteQueryOnObject(hdb, nodeId,
                           (std::wstring(L"DELETE FROM ") + companion.table + L" WHERE " + companion.ownerColumn + L"=?").c_str());
}

// Tests follow one pattern: NewNode() creates and saves a node, StoreRow() and
// StoreCompanionRows() change its rows with SQL, Load() reads them into a separate object, and
// StoredCell() or CompanionRows() inspects what a later save wrote. The object from NewNode() does
// not see the SQL changes, so it serves mainly for its id, name and GUID.
class NodePersistence : public testing::Test
{
 protected:
   // Rows are cleared before a test and not after it, so rows left by an earlier test, even one
   // that stopped halfway, cannot collide with the fixed keys of the sample rows.
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      // The nodes table is named by hand because Companions() lists only the tables around it.
      std::vector<const wchar_t *> tables = {L"nodes"};
      for (const Companion &companion : Companions())
         tables.push_back(companion.table);
      for (const wchar_t *table : tables)
         ExecuteSQL((std::wstring(L"DELETE FROM ") + table).c_str());
   }
   // Tests that create a node per case call the same reset at the end of each pass, because this
   // one runs only once, after the whole test body.
   void TearDown() override { ResetObjectStore(); }

   // The node has to be inserted and saved before anything else, since StoreRow() only updates:
   // without a nodes row its statement would match nothing and the test would go on with unchanged
   // data.
   static std::shared_ptr<Node> NewNode(const NewNodeData &data)
   {
      auto node = Insert(std::make_shared<Node>(&data, 0));
      Save(*node);
      return node;
   }

   // The fixed address is the same for each node made this way, so loops over cases reset the
   // object store before they make the next one.
   static std::shared_ptr<Node> NewNode() { return NewNode(NewNodeData(Address(L"10.30.0.1"))); }

   // ASSERT_TRUE needs a function that returns void, hence a helper apart from NewNode(). A failed
   // assertion leaves only this helper: the test is marked as failed, but its caller continues.
   static void Save(Node &node)
   {
      // Marking everything as changed makes the save write all parts of the node. Without it the
      // result would depend on which changes the object had recorded so far.
      node.setModified(CHANGE_ALL, false);
      ASSERT_TRUE(SaveInTransaction(node)) << node.getName();
   }

   // Builds a single UPDATE, for example "UPDATE nodes SET down_since=0,snmp_engine_id=NULL WHERE
   // id=" and the id. Values are inserted verbatim, so text must arrive with its quotes and bytes
   // through BytesLiteral(). The list must not be empty, or the SET clause would have nothing in
   // it.
   static void StoreRow(uint32_t nodeId, const std::vector<std::pair<const wchar_t *, std::wstring>> &values)
   {
      std::wstring sql = L"UPDATE nodes SET ";
      for (size_t i = 0; i < values.size(); i++)
         sql += std::wstring((i > 0) ? L"," : L"") + values[i].first + L"=" + values[i].second;
      ExecuteSQL((sql + L" WHERE id=" + std::to_wstring(nodeId)).c_str());
   }

   // The stored node, loaded on its own as the tree load does.
   static std::shared_ptr<Node> Load(uint32_t nodeId, bool *loaded = nullptr)
   {
      // The loaded node is not inserted into the object store, where the node from NewNode() with
      // the same id still is. The two are separate objects, and a change to one does not reach the
      // other.
      auto node = std::make_shared<Node>();
      PooledConnection hdb;
      // Declared after the connection, the cache is destroyed before it, so statements prepared
      // during the load do not outlive the connection they belong to.
      StatementCache cache;
      bool success = node->loadFromDatabase(hdb, nodeId, cache.slots);
      // Passing a pointer hands the outcome to the caller and switches off the expectation, which
      // a test of a failing load needs. The node is returned in either case, so after a failure it
      // may be only partly filled.
      if (loaded != nullptr)
         *loaded = success;
      else
         EXPECT_TRUE(success);
      return node;
   }

   // The text form of the node's GUID is an input of the decryption, so the node passed in must be
   // the one whose row the secret came from. The object from NewNode() will do, since the GUID
   // stays the same over load and save.
   static std::wstring Decrypted(const Node &node, const std::wstring &stored)
   {
      return DecryptStoredSecret(node.getGuid().toString().cstr(), stored.c_str()).cstr();
   }

   // The three checks complement each other: the prefix shows that the cell is marked as
   // encrypted, the search shows that the plain text is not carried along inside it, and the
   // decryption shows that the right value went in.
   static void ExpectEncrypted(const Node &node, const wchar_t *column, const std::wstring &plain)
   {
      std::wstring stored = StoredCell(column, node.getId(), Kind::SECRET);
      // With a start position of 0, rfind() can match only at the very beginning, so this tests
      // for a prefix and does not scan the rest of the string.
      EXPECT_EQ(stored.rfind(L"ovenc1:", 0), 0u) << column << ": " << stored;
      EXPECT_EQ(stored.find(plain), std::wstring::npos) << column;
      EXPECT_EQ(Decrypted(node, stored), plain) << column;
   }
};

TEST_F(NodePersistence, EveryColumnAndCompanionRowSurvivesALoadInASecondProcessAndASave)
{
   // The sample rows include one in icmp_statistics. The flag is set before the node is created
   // and cleared at the end, so it holds during load, save and delete.
   SetServerFlag(AF_COLLECT_ICMP_STATISTICS);
   std::shared_ptr<Node> node = NewNode();
   uint32_t nodeId = node->getId();
   std::vector<std::pair<const wchar_t *, std::wstring>> values;
   for (const Column &column : ROW)
      values.emplace_back(column.name, Literal(column));
   // Secrets enter the row in clear here, so the load has to accept them as they are and the save
   // has to encrypt them. The checks below therefore cover both the reading of plain cells and the
   // writing of encrypted ones.
   StoreRow(nodeId, values);
   StoreCompanionRows(nodeId);
   // The expected rows are read back from the database and not taken from the sample literals. Any
   // conversion by a column type then appears on both sides of the comparison, and only changes
   // made by load and save remain visible.
   std::vector<std::wstring> companionRows;
   for (const Companion &companion : Companions())
      companionRows.push_back(CompanionRows(companion, nodeId));

   // The second process drops every row it loaded before it saves, so that
   // only what the load kept can come back.
   std::string saved = LoadInSecondProcess(
       [nodeId](db_handle_t *hdb)
       {
          // A fresh object in another process cannot draw on anything the first process still has
          // in memory. The outcome travels back as text, and the assertion after the call tells a
          // failed load from a failed save.
          auto loaded = std::make_shared<Node>();
          StatementCache cache;
          if (!loaded->loadFromDatabase(hdb, nodeId, cache.slots))
             return std::string("load failed");
          // This must come after the load and before the save. Left out, a column that the save
          // forgets would keep its old value and pass the comparison unnoticed.
          DeleteNodeRows(hdb, nodeId);
          loaded->setModified(CHANGE_ALL, false);
          return std::string(loaded->saveToDatabase(hdb) ? "saved" : "save failed");
       });
   ASSERT_EQ(saved, "saved");

   for (const Column &column : ROW)
   {
      std::wstring stored = StoredCell(column.name, nodeId, column.kind);
      if (column.kind == Kind::SECRET)
         ExpectEncrypted(*node, column.name, Unquoted(column.value));
      else
         EXPECT_EQ(stored, (column.expected != nullptr) ? column.expected : Unquoted(column.value)) << column.name;
   }
   // The saved texts were collected in the order of Companions(), so one index fits both lists.
   for (size_t i = 0; i < Companions().size(); i++)
      EXPECT_EQ(CompanionRows(Companions()[i], nodeId), companionRows[i]) << Companions()[i].table;
   // The passwords of additional SNMP agents are not among the compared columns, because their
   // stored text changes from plain to encrypted. The version 3 agent is read on its own, and its
   // password must decrypt with the GUID of the owning node.
   std::wstring agentPassword =
       QueryValue((L"SELECT auth_password FROM node_snmp_agents WHERE name='third' AND node_id=" + std::to_wstring(nodeId)).c_str());
   EXPECT_EQ(agentPassword.rfind(L"ovenc1:", 0), 0u) << agentPassword;
   EXPECT_EQ(Decrypted(*node, agentPassword), L"agent-auth-secret");

   // The node deleted here is the first object, which was created before the companion rows
   // existed and never loaded them. All tables must still be emptied, so the delete cannot depend
   // on what the object holds in memory.
   ASSERT_TRUE(DeleteInTransaction(*node));
   EXPECT_EQ(CountRows(L"nodes", L"id", nodeId), 0);
   for (const Companion &companion : Companions())
      EXPECT_EQ(CountRows(companion.table, companion.ownerColumn, nodeId), 0) << companion.table;
   ClearServerFlag(AF_COLLECT_ICMP_STATISTICS);
}

TEST_F(NodePersistence, ASaveWhoseThirdCompanionInsertFailsLeavesThePreviousRows)
{
   // The test makes memory and database differ on purpose. The loaded node holds three components
   // and two packages, while the database is changed to two components and three packages, so any
   // part of the save that remained would alter one of the recorded texts.
   std::shared_ptr<Node> stored = NewNode();
   uint32_t nodeId = stored->getId();
   StoreCompanionRows(nodeId);
   // The load has to happen before the changes below; otherwise the node would hold the same rows
   // as the database, and a rewrite would leave no trace.
   std::shared_ptr<Node> node = Load(nodeId);
   // Rows the loaded node does not hold: a save that gets through rewrites
   // them.
   StoreRow(nodeId, {{L"primary_name", L"'stored-name'"}});
   ExecuteSQL(
       (L"INSERT INTO software_inventory (node_id,package_id,name,version,user_name,vendor,install_date,url,description,uninstall_key) "
        L"VALUES (" +
        std::to_wstring(nodeId) + L",7,'extra','1','','',0,'','','')")
           .c_str());
   // Removing component 3 leaves two rows against the three in memory. If the components were
   // committed on their own, this row would come back.
   ExecuteSQL((L"DELETE FROM node_components WHERE node_id=" + std::to_wstring(nodeId) + L" AND component_index=3").c_str());
   std::wstring components = CompanionRows(Companions()[0], nodeId);
   std::wstring software = CompanionRows(Companions()[1], nodeId);
   // The replacement table rejects category 3. The node holds the CPU of category 2, which the
   // check admits, and the DIMM of category 3, which it refuses, so the save fails in the third
   // companion table after parts of the node may already have been written.
   TableWithCheck failingHardware(
       L"hardware_inventory",
       L"node_id integer not null, category integer not null, component_index integer not null, hw_type varchar(47) "
       L"null, vendor varchar(127) null, model varchar(127) null, location varchar(63) null, capacity bigint null, "
       L"part_number varchar(63) null, serial_number varchar(63) null, description varchar(255) null, "
       L"PRIMARY KEY(node_id,category,component_index)",
       L"category <> 3");

   node->setModified(CHANGE_ALL, false);
   {
      // The test opens no transaction of its own and calls saveToDatabase() directly, so undoing
      // the earlier writes is up to the save.
      PooledConnection hdb;
      EXPECT_FALSE(node->saveToDatabase(hdb));
   }

   EXPECT_EQ(StoredCell(L"primary_name", nodeId, Kind::TEXT), L"stored-name");
   EXPECT_EQ(CompanionRows(Companions()[0], nodeId), components);
   EXPECT_EQ(CompanionRows(Companions()[1], nodeId), software);
   // Not even the admissible CPU row may remain, which shows that the failing table is undone as a
   // whole along with the others.
   EXPECT_EQ(CountRows(L"hardware_inventory", L"node_id", nodeId), 0);
}

TEST_F(NodePersistence, SecretsAreStoredEncryptedUnderTheNodesGuidAndPlainRowsStillLoad)
{
   // All credentials are given to the constructor, so the row is written by the node's own save
   // and not by SQL. The user name counts as a secret too, because it is stored in the community
   // column.
   NewNodeData data(Address(L"10.30.0.1"));
   data.agentSecret = L"agent-secret";
   data.snmpSecurity =
       std::make_unique<SNMP_SecurityContext>("v3-user", "auth-secret", "priv-secret", SNMP_AUTH_SHA1, SNMP_ENCRYPT_AES_128);
   data.snmpVersion = SNMP_VERSION_3;
   data.sshLogin = L"admin";
   data.sshPassword = L"ssh-secret";
   data.vncPassword = L"vnc-secret";
   std::shared_ptr<Node> node;
   // The capture starts before the node is created, so it covers messages from construction, the
   // first save and the load. Started later, it could miss a secret logged while saving.
   LogCapture log;
   node = NewNode(data);
   std::shared_ptr<Node> loaded = Load(node->getId());

   const std::pair<const wchar_t *, const wchar_t *> secrets[] = {
       {L"secret", L"agent-secret"},           {L"community", L"v3-user"},       {L"usm_auth_password", L"auth-secret"},
       {L"usm_priv_password", L"priv-secret"}, {L"ssh_password", L"ssh-secret"}, {L"vnc_password", L"vnc-secret"}};
   for (const auto &[column, plain] : secrets)
   {
      ExpectEncrypted(*node, column, plain);
      EXPECT_FALSE(log.contains(plain)) << column;
   }
   // The getter hands over a context that the caller has to delete, hence the unique_ptr here and
   // in the other tests.
   std::unique_ptr<SNMP_SecurityContext> context(loaded->getSnmpSecurityContext());
   EXPECT_STREQ(context->getUserName(), "v3-user");
   EXPECT_STREQ(context->getAuthPassword(), "auth-secret");
   EXPECT_STREQ(context->getPrivPassword(), "priv-secret");
   EXPECT_EQ(loaded->getSshPassword(), String(L"ssh-secret"));

   // Only these two cells are overwritten in clear, while the other secrets in the row stay
   // encrypted. One load therefore has to cope with both forms side by side.
   StoreRow(node->getId(), {{L"ssh_password", L"'written-in-clear'"}, {L"community", L"'clear-user'"}});
   loaded = Load(node->getId());
   EXPECT_EQ(loaded->getSshPassword(), String(L"written-in-clear"));
   context.reset(loaded->getSnmpSecurityContext());
   EXPECT_STREQ(context->getUserName(), "clear-user");
}

// The cases depend on their order. The first needs the setting as it was seeded, the second
// changes it, and the third keeps the changed value to show that a context in the data wins over
// it: given-community and not site-community.
TEST_F(NodePersistence, NewNodesWithoutAContextTakeTheConfiguredDefaultCommunity)
{
   struct Case
   {
      const char *name;
      const wchar_t *configured; // null: the seeded value
      bool withContext;
      const char *expected;
   };
   const Case cases[] = {
       {"seeded default", nullptr, false, "derode"},
       {"configured default", L"site-community", false, "site-community"},
       {"context of the data", L"site-community", true, "given-community"},
   };
   for (const Case &c : cases)
   {
      if (c.configured != nullptr)
         ASSERT_TRUE(ConfigWriteStr(L"SNMP.DefaultCommunity", c.configured, true));
      NewNodeData data(Address(L"10.30.0.9"));
      if (c.withContext)
         data.snmpSecurity = std::make_unique<SNMP_SecurityContext>("given-community");
      Node node(&data, 0);
      std::unique_ptr<SNMP_SecurityContext> context(node.getSnmpSecurityContext());
      EXPECT_STREQ(context->getCommunity(), c.expected) << c.name;
      // A default-constructed node receives no data, so it can only follow the configured value.
      // The case with a context has nothing to compare it with and skips this step.
      if (!c.withContext)
      {
         Node loadable;
         context.reset(loadable.getSnmpSecurityContext());
         EXPECT_STREQ(context->getCommunity(), c.expected) << c.name << " (default constructor)";
      }
   }
   // Writes back the community that the first case expects, so that later tests, or a repeated run
   // of this one, start from the same setting.
   ASSERT_TRUE(ConfigWriteStr(L"SNMP.DefaultCommunity", L"derode", true));
}

// Each case overwrites some cells, loads the node, saves it and compares one column. The value is
// not checked in memory but through what the save writes, so loading and saving have to agree on
// the corrected form.
TEST_F(NodePersistence, StoredValuesTheLoadMustReadWithCareAreSavedBackMended)
{
   struct Case
   {
      const char *name;
      std::vector<std::pair<const wchar_t *, std::wstring>> stored;
      const wchar_t *column;
      Kind kind;
      const wchar_t *saved;
   };
   // The value is shorter than the 32 bytes that ROW stores for this column. The load drops it
   // instead of padding it, and the column is saved as NULL.
   std::wstring shortFingerprint = BytesLiteral(L"00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDD");
   // The list of last events always comes back with eight entries: 5;6;7 is filled up with five
   // zeros, and a ninth entry is cut off. An agent TLS mode of 7 falls back to 1, and a path check
   // node of 20 is reset to 0 when the reason is 0.
   const Case cases[] = {
       {"fingerprint of 31 bytes", {{L"agent_cert_fingerprint", shortFingerprint}}, L"agent_cert_fingerprint", Kind::BYTES, L"NULL"},
       {"three last events", {{L"last_events", L"'5;6;7'"}}, L"last_events", Kind::TEXT, L"5;6;7;0;0;0;0;0"},
       {"nine last events", {{L"last_events", L"'1;2;3;4;5;6;7;8;9'"}}, L"last_events", Kind::TEXT, L"1;2;3;4;5;6;7;8"},
       {"link-local EtherNet/IP address", {{L"eip_address", L"'169.254.1.1'"}}, L"eip_address", Kind::TEXT, L"NULL"},
       {"agent TLS mode out of range", {{L"agent_tls_mode", L"'7'"}}, L"agent_tls_mode", Kind::TEXT, L"1"},
       {"path check without a reason",
        {{L"path_check_reason", L"0"}, {L"path_check_node_id", L"20"}},
        L"path_check_node_id",
        Kind::TEXT,
        L"0"},
   };
   for (const Case &c : cases)
   {
      // A new node for each case starts from a row the node wrote itself, so the odd value of one
      // case cannot influence the next.
      std::shared_ptr<Node> node = NewNode();
      StoreRow(node->getId(), c.stored);
      std::shared_ptr<Node> loaded = Load(node->getId());
      loaded->setModified(CHANGE_ALL, false);
      ASSERT_TRUE(SaveInTransaction(*loaded)) << c.name;
      EXPECT_EQ(StoredCell(c.column, node->getId(), c.kind), c.saved) << c.name;
      ResetObjectStore();
   }
}

// The row is rewritten behind the loaded node's back: a save of its runtime
// data writes it again, every runtime column in full, only when one of them
// changed in memory since the load, and a change whose write was rolled
// back is written by the next save.
TEST_F(NodePersistence, RuntimeDataWritesItsColumnsOnlyAfterAChangeSinceItsLastCommit)
{
   // The three expected texts are given together or not at all. Null means that no write may
   // happen, in which case the zeros placed in the row after the load must still be there.
   struct Case
   {
      const char *name;
      std::function<void(Node &)> change;
      bool rollBackFirst;
      const wchar_t *syslogCount;
      const wchar_t *trapCount;
      const wchar_t *agentCommTime;
   };
   // The start values are 9000000000 syslog messages and 9000000001 traps. One syslog message
   // gives 9000000001 and leaves the traps alone; one trap gives 9000000002. The rolled back case
   // ends at 9000000002 as well, since the trap is counted once in memory however often it is
   // written.
   const Case cases[] = {
       {"nothing changed", [](Node &) {}, false, nullptr, nullptr, nullptr},
       {"a syslog message", [](Node &node) { node.incSyslogMessageCount(); }, false, L"9000000001", L"9000000001", L"5000000003"},
       {"a trap", [](Node &node) { node.incSnmpTrapCount(); }, false, L"9000000000", L"9000000002", L"5000000003"},
       {"an agent contact", [](Node &node) { node.setLastAgentCommTime(5000000007); }, false, L"9000000000", L"9000000001", L"5000000007"},
       {"a trap written in a rolled back transaction", [](Node &node) { node.incSnmpTrapCount(); }, true, L"9000000000", L"9000000002",
        L"5000000003"},
   };
   for (const Case &c : cases)
   {
      std::shared_ptr<Node> node = NewNode();
      std::vector<std::pair<const wchar_t *, std::wstring>> stored = {{L"last_agent_comm_time", L"5000000003"},
                                                                      {L"syslog_msg_count", L"9000000000"},
                                                                      {L"snmp_trap_count", L"9000000001"},
                                                                      {L"down_since", L"5000000001"},
                                                                      {L"snmp_version", L"3"},
                                                                      {L"snmp_engine_id", BytesLiteral(L"80001F8880")},
                                                                      {L"snmp_context_engine_id", BytesLiteral(L"80001F8881")}};
      // These values are what the node loads and what a write must restore. They have to be in
      // place before Load(), because the overwrite that follows is meant to be unknown to the
      // loaded node.
      StoreRow(node->getId(), stored);
      std::shared_ptr<Node> loaded = Load(node->getId());
      StoreRow(node->getId(), {{L"last_agent_comm_time", L"0"},
                               {L"syslog_msg_count", L"0"},
                               {L"snmp_trap_count", L"0"},
                               {L"down_since", L"0"},
                               {L"snmp_engine_id", L"NULL"},
                               {L"snmp_context_engine_id", L"NULL"}});
      // The change comes after the load and after the overwrite, so it is the only difference that
      // the node can know about when it is saved.
      c.change(*loaded);
      {
         PooledConnection hdb;
         // The first save succeeds, but its effect is discarded. If the node took its data as
         // written at that point, the second save would skip the row and the zeros would remain.
         if (c.rollBackFirst)
         {
            ASSERT_TRUE(DBBegin(hdb));
            ASSERT_TRUE(loaded->saveRuntimeData(hdb)) << c.name;
            ASSERT_TRUE(DBRollback(hdb));
         }
         ASSERT_TRUE(loaded->saveRuntimeData(hdb)) << c.name;
      }
      // A null syslogCount stands for the whole case, so the checks below expect either every
      // column restored or every column still overwritten.
      bool written = c.syslogCount != nullptr;
      EXPECT_EQ(StoredCell(L"syslog_msg_count", node->getId(), Kind::TEXT), written ? c.syslogCount : L"0") << c.name;
      EXPECT_EQ(StoredCell(L"snmp_trap_count", node->getId(), Kind::TEXT), written ? c.trapCount : L"0") << c.name;
      EXPECT_EQ(StoredCell(L"last_agent_comm_time", node->getId(), Kind::TEXT), written ? c.agentCommTime : L"0") << c.name;
      // No case touches down_since or the engine ids. Their return to the loaded values shows that
      // one changed counter causes all runtime columns to be written.
      EXPECT_EQ(StoredCell(L"down_since", node->getId(), Kind::TEXT), written ? L"5000000001" : L"0") << c.name;
      EXPECT_EQ(StoredCell(L"snmp_engine_id", node->getId(), Kind::BYTES), written ? L"80001F8880" : L"NULL") << c.name;
      EXPECT_EQ(StoredCell(L"snmp_context_engine_id", node->getId(), Kind::BYTES), written ? L"80001F8881" : L"NULL") << c.name;
      ResetObjectStore();
   }
}

// An empty trap community disables the other trap columns even though the row fills them. The trap
// context then carries the polling community, and the next save clears the leftovers.
TEST_F(NodePersistence, ARowWithoutATrapCommunityHasNoTrapCredentials)
{
   std::shared_ptr<Node> node = NewNode();
   StoreRow(node->getId(), {{L"trap_snmp_version", L"3"},
                            {L"trap_community", L"''"},
                            {L"trap_usm_auth_password", L"'trap-auth'"},
                            {L"trap_usm_priv_password", L"'trap-priv'"},
                            {L"trap_usm_methods", L"257"},
                            {L"community", L"'polling'"}});
   std::shared_ptr<Node> loaded = Load(node->getId());
   std::unique_ptr<SNMP_SecurityContext> trap(loaded->getSnmpTrapSecurityContext());
   EXPECT_STREQ(trap->getCommunity(), "polling");
   loaded->setModified(CHANGE_ALL, false);
   ASSERT_TRUE(SaveInTransaction(*loaded));
   // StoredCell() reports a NULL as "NULL", so the empty texts here demand empty strings in the
   // table. They also show that an empty secret is saved without the encryption prefix.
   const std::pair<const wchar_t *, const wchar_t *> saved[] = {{L"trap_snmp_version", L"0"},
                                                                {L"trap_community", L""},
                                                                {L"trap_usm_auth_password", L""},
                                                                {L"trap_usm_priv_password", L""},
                                                                {L"trap_usm_methods", L"0"}};
   for (const auto &[column, value] : saved)
      EXPECT_EQ(StoredCell(column, node->getId(), Kind::TEXT), value) << column;
}

// Renaming a table makes exactly one load step fail while the rest of the schema stays usable. One
// node serves all cases, because nothing is saved and its row does not change.
TEST_F(NodePersistence, AFailedLoadStepIsLoggedWithTheNodesId)
{
   const std::pair<const wchar_t *, const wchar_t *> cases[] = {{L"node_components", L"Cannot load components for node "},
                                                                {L"software_inventory", L"Cannot load software package list for node "},
                                                                {L"node_snmp_agents", L"Cannot load additional SNMP agent list for node "},
                                                                {L"radios", L"Cannot load radio interfaces for node "}};
   std::shared_ptr<Node> node = NewNode();
   for (const auto &[table, message] : cases)
   {
      ExecuteSQL((std::wstring(L"ALTER TABLE ") + table + L" RENAME TO hidden_table").c_str());
      // A new capture for each table ensures that a message from an earlier case cannot satisfy
      // the check for this one.
      LogCapture log;
      bool loaded = true;
      // The result is requested through the pointer because a failure is expected here; without it
      // Load() would report the failure as a test error.
      Load(node->getId(), &loaded);
      // The table gets its name back before the expectations are evaluated, so later cases and
      // tests find the schema complete whatever the outcome.
      ExecuteSQL((std::wstring(L"ALTER TABLE hidden_table RENAME TO ") + table).c_str());
      EXPECT_FALSE(loaded) << table;
      EXPECT_TRUE(log.contains(message + std::wstring(node->getName()) + L" [" + std::to_wstring(node->getId()) + L"]")) << table;
   }
}

TEST_F(NodePersistence, ADeletedNodeLoadsItsRowOnly)
{
   std::shared_ptr<Node> node = NewNode();
   StoreCompanionRows(node->getId());
   StoreRow(node->getId(), {{L"capabilities", L"64"}});
   // The deletion mark lives in object_properties and not in nodes, so StoreRow() cannot set it.
   ExecuteSQL((L"UPDATE object_properties SET is_deleted=1 WHERE object_id=" + std::to_wstring(node->getId())).c_str());
   std::shared_ptr<Node> loaded = Load(node->getId());
   EXPECT_TRUE(loaded->isDeleted());
   // The stored capabilities show that the nodes row was read, while the missing hardware list
   // below shows that the companion tables were not, although two hardware rows exist for this
   // node.
   EXPECT_EQ(loaded->getCapabilities(), 64u);
   // The JSON value is reference counted, so the pointer releases it with json_decref. A
   // unique_ptr does not call its deleter for null, which is the result expected here.
   std::unique_ptr<json_t, decltype(&json_decref)> hardware(loaded->getHardwareComponentsAsJSON(), json_decref);
   EXPECT_EQ(hardware.get(), nullptr);
}

TEST_F(NodePersistence, LoadedComponentsAreFoundBySerialNumberInTheTreeAndTheInventory)
{
   std::shared_ptr<Node> node = NewNode();
   StoreCompanionRows(node->getId());
   std::shared_ptr<Node> loaded = Load(node->getId());
   // Serial S-3 exists only among the components and S-9 only in the hardware inventory, so both
   // places have to be searched. S-404 is in neither and must leave the model empty.
   const std::tuple<const wchar_t *, bool, const wchar_t *> cases[] = {
       {L"S-3", true, L"M-1"}, {L"S-9", true, L"X1"}, {L"S-404", false, L""}};
   for (const auto &[serial, found, model] : cases)
   {
      // A new string for each case keeps the model of an earlier hit from showing up where nothing
      // is found.
      String foundModel;
      EXPECT_EQ(loaded->getComponentIdentification(serial, nullptr, &foundModel), found) << serial;
      EXPECT_EQ(foundModel, String(model)) << serial;
   }
}

TEST_F(NodePersistence, APhysicalContainerThatIsNoRackOrChassisIsNotBound)
{
   std::shared_ptr<Node> node = NewNode();
   // The interface is inserted into the object store so that its id leads to a real object of the
   // wrong class. An unknown id would not exercise the class check that the expected message
   // reports.
   auto iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", L"port", 1, InetAddressList(), 6, 0));
   StoreRow(node->getId(), {{L"physical_container_id", std::to_wstring(iface->getId())}});
   LogCapture log;
   // Load() expects success here, so the wrong container is logged and left unbound but does not
   // make the node fail to load.
   std::shared_ptr<Node> loaded = Load(node->getId());
   EXPECT_TRUE(log.contains(L"Node::updatePhysicalContainerBinding(" + std::wstring(loaded->getName()) + L" [" +
                            std::to_wstring(loaded->getId()) + L"]): incorrect object eth0 [" + std::to_wstring(iface->getId()) +
                            L"] class"))
       << log.dump();
   EXPECT_EQ(loaded->getParentsCount(-1), 0);
}
} // namespace
