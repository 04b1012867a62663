// The connection history of switch ports: addresses that appear on, leave or move between the
// ports on which they are the only learned address, from one forwarding-table snapshot to the
// next, reconciled with what other switches recorded, stored in connection_history and posted
// as events.
#include "ovcore-classes-interface.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-nodes-connection-history.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-paths.h"

#include <ovdb.h>
#include <ovlog.h>

#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Turns two forwarding-table snapshots of one switch into stored history rows and events.
// UpdateConnectionHistory reduces each snapshot to its single-address ports, compares the two
// lists, and passes the resulting vector of changes through the later steps. Reconciliation
// rewrites that vector in place, so storage and events both see the corrected changes. It must run
// before the rows are written, because it relies on the latest row of an address still being the
// one from before this poll. Events go out after a successful commit, so a failed write leaves
// neither rows nor events.
#define DEBUG_TAG L"topology.history"

namespace
{
constexpr size_t MAX_PORT_NAME_LENGTH = 63;
// More lost points than this at once hints at a restarted switch rather than unplugged hosts.
constexpr size_t RESTART_HINT_POINTS = 10;

// The port is identified by its index on the switch, not by an object id. InterfaceIdOf translates
// it when a row is written, and PortName when an event is built.
struct ConnectionPoint
{
   uint32_t ifIndex;
   uint16_t vlanId;
};

// Points in the order they were found, so that changes and their events keep the table's order.
struct ConnectionPoints
{
   std::vector<std::pair<MacAddress, ConnectionPoint>> ordered;
   std::unordered_map<MacAddress, ConnectionPoint> byMac;

   // The returned pointer refers into byMac, so it must not outlive this object. Null means that
   // the address had no port of its own in the snapshot, which is not the same as being absent
   // from the forwarding table.
   const ConnectionPoint *find(const MacAddress &mac) const
   {
      auto found = byMac.find(mac);
      return (found != byMac.end()) ? &found->second : nullptr;
   }
};

// Both snapshots are filtered against the interfaces the switch node has now, not those it had
// when the snapshot was taken. A port that has since been excluded from topology therefore drops
// out of the old and the new list alike and does not show up as a wave of disconnects.
ConnectionPoints ExtractConnectionPoints(const Node &switchNode, const ForwardingDatabase &fdb)
{
   ConnectionPoints points;
   std::unordered_set<uint32_t> seenPorts;
   for (int i = 0; i < fdb.entries().size(); i++)
   {
      const ForwardingDatabaseEntry *entry = fdb.entries().get(i);
      // The insert both tests and marks the port, so the work below is done once per port. With
      // entries on ports 5, 5 and 7, the second entry for 5 is skipped. Entries with index 0 name
      // no port and are passed over.
      if ((entry->ifIndex == 0) || !seenPorts.insert(entry->ifIndex).second)
         continue;
      std::shared_ptr<Interface> iface = switchNode.findInterfaceByIndex(entry->ifIndex);
      if (iface == nullptr)
      {
         ovlog_debug_tag(DEBUG_TAG, 7, L"ExtractConnectionPoints(%u): ignoring port %u (no interface object)", switchNode.getId(),
                         entry->ifIndex);
         continue;
      }
      if (iface->isExcludedFromTopology())
      {
         ovlog_debug_tag(DEBUG_TAG, 7, L"ExtractConnectionPoints(%u): ignoring port %u (interface %ls excluded from topology)",
                         switchNode.getId(), entry->ifIndex, iface->getName());
         continue;
      }
      // The first entry of a port is its only one when the port has a single address.
      if (fdb.isSingleMacOnPort(entry->ifIndex, nullptr))
      {
         ConnectionPoint point{entry->ifIndex, entry->vlanId};
         points.ordered.emplace_back(entry->macAddr, point);
         points.byMac.emplace(entry->macAddr, point);
      }
   }
   return points;
}

ConnectionHistoryChange Change(const MacAddress &mac, int32_t eventType, const ConnectionPoint &point)
{
   // Zero initialisation matters here: an oldSwitchId of 0 is what later marks a change as local
   // to this switch, and the old port fields stay 0 for anything but a move.
   ConnectionHistoryChange change{};
   change.macAddr = mac;
   change.eventType = eventType;
   change.ifIndex = point.ifIndex;
   change.vlanId = point.vlanId;
   return change;
}

// Compares by address and port. If A was on port 3 and B on port 4, and now A is on port 5 and C
// on port 4, the result is MOVE A from 3 to 5, CONNECT C, then DISCONNECT B. A changed VLAN on an
// unchanged port yields nothing. An address that merely gets a neighbour on its port leaves the
// current list and so counts as disconnected.
std::vector<ConnectionHistoryChange> DetectChanges(const ConnectionPoints &current, const ConnectionPoints &previous)
{
   std::vector<ConnectionHistoryChange> changes;
   for (const auto &[mac, point] : current.ordered)
   {
      const ConnectionPoint *before = previous.find(mac);
      if (before == nullptr)
      {
         changes.push_back(Change(mac, CONNECTION_HISTORY_CONNECT, point));
      }
      else if (before->ifIndex != point.ifIndex)
      {
         // Only the old port and VLAN are filled in; oldSwitchId stays 0, which tells the later
         // steps to look up the old port on this same switch.
         ConnectionHistoryChange move = Change(mac, CONNECTION_HISTORY_MOVE, point);
         move.oldIfIndex = before->ifIndex;
         move.oldVlanId = before->vlanId;
         changes.push_back(move);
      }
   }
   // Disconnects carry the previous point, since there is no current one, so their row and event
   // name the port the address has left.
   for (const auto &[mac, point] : previous.ordered)
   {
      if (current.find(mac) == nullptr)
         changes.push_back(Change(mac, CONNECTION_HISTORY_DISCONNECT, point));
   }
   return changes;
}

// All variants return the same three columns in the same order, which ReadLastRecord reads by
// position. The record id breaks ties between rows with the same second.
const wchar_t *LastRecordQuery()
{
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_MSSQL:
      return L"SELECT TOP 1 switch_id,interface_id,event_type FROM connection_history WHERE mac_address=? "
             L"ORDER BY event_timestamp DESC,record_id DESC";
   case DB_SYNTAX_ORACLE:
      // The ordering sits in an inner query because Oracle assigns ROWNUM before it sorts. A
      // ROWNUM filter beside the ORDER BY would pick an arbitrary row instead of the latest.
      return L"SELECT * FROM (SELECT switch_id,interface_id,event_type FROM connection_history WHERE mac_address=? "
             L"ORDER BY event_timestamp DESC,record_id DESC) WHERE ROWNUM<=1";
   default:
      return L"SELECT switch_id,interface_id,event_type FROM connection_history WHERE mac_address=? "
             L"ORDER BY event_timestamp DESC,record_id DESC LIMIT 1";
   }
}

// The text form that stored rows and the history query's filter share.
String StoredMacText(const MacAddress &mac)
{
   // Changing this notation would make the history query miss rows already stored in the old form,
   // and moves between switches would then be recorded as plain connects.
   return mac.toString(MacAddressNotation::FLAT_STRING);
}

// The members follow the column order of LastRecordQuery, because the record is filled by
// position.
struct LastRecord
{
   uint32_t switchId;
   uint32_t interfaceId;
   int32_t eventType;
};

// Returns false both when the address has no history and when the query fails, and leaves the
// record untouched. The caller treats the two alike and keeps the change as detected.
bool ReadLastRecord(db_statement_t *statement, const MacAddress &mac, LastRecord *record)
{
   String text = StoredMacText(mac);
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, text.cstr(), DB_BIND_TRANSIENT);
   db_result_t *result = DBSelectPrepared(statement);
   if (result == nullptr)
      return false;
   bool found = DBGetNumRows(result) > 0;
   if (found)
      *record = {DBGetFieldUInt32(result, 0, 0), DBGetFieldUInt32(result, 0, 1), DBGetFieldInt32(result, 0, 2)};
   DBFreeResult(result);
   return found;
}

// An address whose latest record puts it on another switch has moved from there: its CONNECT
// or same-switch MOVE becomes a move from that switch, and its DISCONNECT here is stale.
void ReconcileChangesWithHistory(db_handle_t *hdb, uint32_t switchId, std::vector<ConnectionHistoryChange> *changes)
{
   // Without the statement the changes stay as they were detected, so the poll is still recorded,
   // just without the view of other switches.
   db_statement_t *statement = DBPrepare(hdb, LastRecordQuery());
   if (statement == nullptr)
      return;
   int upgraded = 0;
   int suppressed = 0;
   std::vector<ConnectionHistoryChange> kept;
   for (ConnectionHistoryChange &change : *changes)
   {
      LastRecord last{};
      // Say a host moves from switch 1 to switch 2. If switch 2 is polled first, the last row is a
      // connect on switch 1, so the new CONNECT becomes a move; when switch 1 is polled later, the
      // last row is on switch 2 and its DISCONNECT is dropped. If switch 1 is polled first, its
      // DISCONNECT is stored, and the CONNECT on switch 2 is then kept unchanged by the last
      // condition.
      if (!ReadLastRecord(statement, change.macAddr, &last) || (last.switchId == switchId) ||
          (last.eventType == CONNECTION_HISTORY_DISCONNECT))
      {
         kept.push_back(change);
         continue;
      }
      wchar_t macText[64];
      change.macAddr.toStringW(macText);
      if (change.eventType == CONNECTION_HISTORY_DISCONNECT)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"ReconcileChangesWithHistory(%u): DISCONNECT for %ls suppressed (MAC already on switch %u)",
                         switchId, macText, last.switchId);
         suppressed++;
         continue;
      }
      ovlog_debug_tag(DEBUG_TAG, 4, L"ReconcileChangesWithHistory(%u): %ls for %ls upgraded to cross-switch MOVE (from switch %u iface [%u])",
                      switchId, (change.eventType == CONNECTION_HISTORY_CONNECT) ? L"CONNECT" : L"same-switch MOVE", macText, last.switchId,
                      last.interfaceId);
      // The old port index and VLAN belong to this switch, so they are cleared when the origin
      // becomes another one. From here on the old place is given by the switch and interface
      // object ids taken from the last row.
      change.eventType = CONNECTION_HISTORY_MOVE;
      change.oldIfIndex = 0;
      change.oldVlanId = 0;
      change.oldSwitchId = last.switchId;
      change.oldInterfaceId = last.interfaceId;
      kept.push_back(change);
      upgraded++;
   }
   DBFreeStatement(statement);
   if ((upgraded > 0) || (suppressed > 0))
      ovlog_debug_tag(DEBUG_TAG, 4,
                      L"ReconcileChangesWithHistory(%u): %d events upgraded to cross-switch MOVE, %d spurious DISCONNECTs suppressed", switchId,
                      upgraded, suppressed);
   *changes = std::move(kept);
}

// Returns 0 when there is no port index or no interface object for it, and that 0 goes into the
// row as it is.
uint32_t InterfaceIdOf(const Node &switchNode, uint32_t ifIndex)
{
   std::shared_ptr<Interface> iface = (ifIndex != 0) ? switchNode.findInterfaceByIndex(ifIndex) : nullptr;
   return (iface != nullptr) ? iface->getId() : 0;
}

// Gives a default-constructed address when no known interface has this MAC, which BindChange
// checks for with isValid before binding.
InetAddress OwnerAddress(const MacAddress &mac)
{
   std::shared_ptr<Interface> owner = FindInterfaceByMAC(mac);
   return (owner != nullptr) ? owner->getFirstIpAddress() : InetAddress();
}

void BindChange(db_statement_t *statement, const Node &switchNode, const ConnectionHistoryChange &change, uint32_t recordId, time_t now)
{
   InetAddress ipAddress = OwnerAddress(change.macAddr);
   std::shared_ptr<Node> owner = FindNodeByMAC(change.macAddr);
   String macText = StoredMacText(change.macAddr);
   // A move between switches already carries the interface id from history. Any other change has
   // at most a port index on this switch, which is resolved here; for connects and disconnects
   // that index is 0 and so is the result.
   uint32_t oldInterfaceId = (change.oldSwitchId != 0) ? change.oldInterfaceId : InterfaceIdOf(switchNode, change.oldIfIndex);
   // The positions must match the column list in StoreChanges, which is the same for both forms of
   // the statement.
   DBBind(statement, 1, DB_SQLTYPE_BIGINT, static_cast<int64_t>(recordId));
   DBBind(statement, 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(now));
   DBBind(statement, 3, DB_SQLTYPE_VARCHAR, macText.cstr(), DB_BIND_TRANSIENT);
   if (ipAddress.isValid())
      DBBind(statement, 4, DB_SQLTYPE_VARCHAR, ipAddress.toString().cstr(), DB_BIND_TRANSIENT);
   else
      DBBind(statement, 4, DB_SQLTYPE_VARCHAR, static_cast<const wchar_t *>(nullptr), DB_BIND_STATIC);
   // An address that belongs to no known node is stored with node id 0, while an unknown IP
   // address is stored as NULL.
   DBBind(statement, 5, DB_SQLTYPE_INTEGER, (owner != nullptr) ? owner->getId() : 0u);
   DBBind(statement, 6, DB_SQLTYPE_INTEGER, switchNode.getId());
   DBBind(statement, 7, DB_SQLTYPE_INTEGER, InterfaceIdOf(switchNode, change.ifIndex));
   DBBind(statement, 8, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(change.vlanId));
   DBBind(statement, 9, DB_SQLTYPE_INTEGER, change.eventType);
   DBBind(statement, 10, DB_SQLTYPE_INTEGER, change.oldSwitchId);
   DBBind(statement, 11, DB_SQLTYPE_INTEGER, oldInterfaceId);
}

// True once every change is stored; on a failure nothing is, and the
// changes must not be announced as if they were.
bool StoreChanges(db_handle_t *hdb, const Node &switchNode, const std::vector<ConnectionHistoryChange> &changes)
{
   const wchar_t *sql = (g_dbSyntax == DB_SYNTAX_TSDB)
                            ? L"INSERT INTO connection_history (record_id,event_timestamp,mac_address,ip_address,node_id,switch_id,interface_id,"
                              L"vlan_id,event_type,old_switch_id,old_interface_id) VALUES (?,to_timestamp(?),?,?,?,?,?,?,?,?,?)"
                            : L"INSERT INTO connection_history (record_id,event_timestamp,mac_address,ip_address,node_id,switch_id,interface_id,"
                              L"vlan_id,event_type,old_switch_id,old_interface_id) VALUES (?,?,?,?,?,?,?,?,?,?,?)";
   // Taken before the transaction: a new block of ids stores its mark on a
   // connection of its own, which on SQLite waits for this transaction.
   std::vector<uint32_t> recordIds;
   for (size_t i = 0; i < changes.size(); i++)
   {
      uint32_t recordId = CreateUniqueId(IDG_CONNECTION_HISTORY);
      // An id of 0 means that none could be allocated. Returning here needs no rollback, since the
      // transaction has not begun.
      if (recordId == 0)
         return false;
      recordIds.push_back(recordId);
   }
   if (!DBBegin(hdb))
      return false;
   db_statement_t *statement = DBPrepare(hdb, sql);
   if (statement == nullptr)
   {
      DBRollback(hdb);
      return false;
   }
   // One time is shared by the whole batch, so the rows of a poll differ only in record id, which
   // the history query uses as its second sort key.
   time_t now = time(nullptr);
   bool success = true;
   // Stops at the first failed insert, and the rollback below then takes back the rows already
   // written. An empty list, possible when reconciliation dropped every change, runs no insert and
   // just commits.
   for (size_t i = 0; success && (i < changes.size()); i++)
   {
      BindChange(statement, switchNode, changes[i], recordIds[i], now);
      success = DBExecute(statement);
   }
   DBFreeStatement(statement);
   if (!success)
   {
      DBRollback(hdb);
      return false;
   }
   // The result of the commit counts as well: rows that were inserted but not committed must not
   // lead to events.
   return DBCommit(hdb);
}

// Names are cut to 63 characters, and a missing interface gives an empty string, so events can be
// built even for a port whose object is gone.
String PortName(const std::shared_ptr<Interface> &iface)
{
   return (iface != nullptr) ? String(iface->getName()).substring(0, MAX_PORT_NAME_LENGTH) : String();
}

String PortName(const Node &switchNode, uint32_t ifIndex)
{
   return PortName(switchNode.findInterfaceByIndex(ifIndex));
}

void PostMoveEvent(const Node &switchNode, const ConnectionHistoryChange &change, const String &ipAddress)
{
   String oldPortName;
   String oldSwitchName(switchNode.getName());
   uint32_t oldSwitchId = switchNode.getId();
   // The two kinds of move keep their origin in different fields: an interface object id for
   // another switch, a port index for this one.
   if (change.oldSwitchId != 0)
   {
      oldPortName = PortName(std::static_pointer_cast<Interface>(FindObjectById(change.oldInterfaceId, OBJECT_INTERFACE)));
      std::shared_ptr<NetObj> oldSwitch = FindObjectById(change.oldSwitchId, OBJECT_NODE);
      if (oldSwitch != nullptr)
         oldSwitchName = oldSwitch->getName();
      oldSwitchId = change.oldSwitchId;
   }
   else
   {
      oldPortName = PortName(switchNode, change.oldIfIndex);
   }
   EventBuilder(SYS_MAC_MOVED, switchNode.getId())
       .param(L"macAddress", change.macAddr)
       .param(L"switchName", switchNode.getName())
       .param(L"oldPortName", oldPortName.cstr())
       .param(L"newPortName", PortName(switchNode, change.ifIndex).cstr())
       .param(L"ipAddress", ipAddress.cstr())
       .param(L"vlanId", static_cast<uint32_t>(change.vlanId))
       .param(L"oldSwitchName", oldSwitchName.cstr())
       .param(L"oldSwitchId", oldSwitchId)
       .post();
}

void PostChangeEvents(uint32_t switchId, const std::vector<ConnectionHistoryChange> &changes)
{
   // The node is looked up again by id, and if it no longer exists the stored changes go
   // unannounced.
   auto switchNode = std::static_pointer_cast<Node>(FindObjectById(switchId, OBJECT_NODE));
   if (switchNode == nullptr)
      return;
   for (const ConnectionHistoryChange &change : changes)
   {
      String ipAddress = OwnerAddress(change.macAddr).toString();
      if (change.eventType == CONNECTION_HISTORY_MOVE)
      {
         PostMoveEvent(*switchNode, change, ipAddress);
         continue;
      }
      EventBuilder((change.eventType == CONNECTION_HISTORY_CONNECT) ? SYS_MAC_CONNECTED : SYS_MAC_DISCONNECTED, switchId)
          .param(L"macAddress", change.macAddr)
          .param(L"switchName", switchNode->getName())
          .param(L"portName", PortName(*switchNode, change.ifIndex).cstr())
          .param(L"ipAddress", ipAddress.cstr())
          .param(L"vlanId", static_cast<uint32_t>(change.vlanId))
          .post();
   }
}
} // namespace

void UpdateConnectionHistory(uint32_t switchId, const std::shared_ptr<ForwardingDatabase> &newFdb,
                             const std::shared_ptr<ForwardingDatabase> &prevFdb)
{
   if (!ConfigReadBoolean(L"ConnectionHistory.EnableCollection", true))
      return;
   // With nothing to compare against, every address on a port of its own would be reported as
   // newly connected.
   if (prevFdb == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"UpdateConnectionHistory(%u): no previous FDB, skipping (first poll)", switchId);
      return;
   }
   if (newFdb == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"UpdateConnectionHistory(%u): new FDB is null, skipping", switchId);
      return;
   }
   auto switchNode = std::static_pointer_cast<Node>(FindObjectById(switchId, OBJECT_NODE));
   if (switchNode == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"UpdateConnectionHistory(%u): switch node object not found, skipping", switchId);
      return;
   }

   ConnectionPoints current = ExtractConnectionPoints(*switchNode, *newFdb);
   ConnectionPoints previous = ExtractConnectionPoints(*switchNode, *prevFdb);
   ovlog_debug_tag(DEBUG_TAG, 5, L"UpdateConnectionHistory(%u): new=%d prev=%d connection points", switchId,
                   static_cast<int>(current.ordered.size()), static_cast<int>(previous.ordered.size()));
   // This only adds a log line; the disconnects are still processed like any others. It takes at
   // least 11 previous points and no current ones: 10 lost points, or 11 with one remaining, log
   // nothing here.
   if ((previous.ordered.size() > RESTART_HINT_POINTS) && current.ordered.empty())
      ovlog_debug_tag(DEBUG_TAG, 3, L"UpdateConnectionHistory(%u): all %d connection points disappeared, possible switch restart", switchId,
                      static_cast<int>(previous.ordered.size()));

   std::vector<ConnectionHistoryChange> changes = DetectChanges(current, previous);
   if (changes.empty())
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"UpdateConnectionHistory(%u): no changes detected", switchId);
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 4, L"UpdateConnectionHistory(%u): %d changes detected", switchId, static_cast<int>(changes.size()));

   // Reconciliation and storage share this one connection, which is given back before the outcome
   // is examined, so the failure path returns it too and it is not held while events are posted.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   ReconcileChangesWithHistory(hdb, switchId, &changes);
   bool stored = StoreChanges(hdb, *switchNode, changes);
   DBConnectionPoolReleaseConnection(hdb);
   if (!stored)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"UpdateConnectionHistory(%u): %d changes not stored, their events not posted", switchId,
                      static_cast<int>(changes.size()));
      return;
   }
   PostChangeEvents(switchId, changes);
}
