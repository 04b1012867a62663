// Checker stages over the links between objects: nodes without a subnet
// (linked by their addresses where possible), interfaces and services of
// deleted nodes, cluster members and observation points whose owner is gone.
#include "checker.h"
#include <ovinetaddr.h>
#include <ovterminal.h>

namespace
{
// Holds a copy of the name so that the delete questions can still show it after the node result
// set is freed.
struct NodeRow
{
   uint32_t id;
   String name;
};

bool HasRows(const wchar_t *query)
{
   db_result_t *result = SQLSelect(query);
   if (result == nullptr)
      return true; // a failed select counts as linked: nothing is offered on a guess
   bool rows = DBGetNumRows(result) > 0;
   DBFreeResult(result);
   return rows;
}

// A subnet, a container or a cluster is enough to count as linked. The chain stops at the first
// hit, and because HasRows answers true for a failed select, a database error keeps the node out
// of the deletion list.
bool IsNodeLinked(uint32_t id)
{
   return HasRows(String::format(L"SELECT subnet_id FROM nsmap WHERE node_id=%u", id)) ||
          HasRows(String::format(L"SELECT container_id FROM container_members WHERE object_id=%u", id)) ||
          HasRows(String::format(L"SELECT cluster_id FROM cluster_members WHERE node_id=%u", id));
}

// Returns 0 when no subnet has this base address and also when the select fails; LinkNodeToSubnet
// moves on to the next address in both cases.
uint32_t FindSubnet(const InetAddress &subnet)
{
   wchar_t text[64];
   db_result_t *result = SQLSelect(String::format(L"SELECT id FROM subnets WHERE ip_addr='%ls'", subnet.toString(text)));
   if (result == nullptr)
      return 0;
   uint32_t id = (DBGetNumRows(result) > 0) ? DBGetFieldUInt32(result, 0, 0) : 0;
   DBFreeResult(result);
   return id;
}

// Offers each address's subnet in turn; true once one link was made.
bool LinkNodeToSubnet(const NodeRow &node)
{
   db_result_t *addresses = SQLSelect(String::format(
       L"SELECT l.ip_addr,l.ip_netmask FROM interfaces i INNER JOIN interface_address_list l ON l.iface_id = i.id WHERE node_id=%u",
       node.id));
   if (addresses == nullptr)
      return false;
   bool linked = false;
   for (int row = 0; (row < DBGetNumRows(addresses)) && !linked; row++)
   {
      InetAddress address = DBGetFieldInetAddr(addresses, row, 0);
      int bits = std::max(0, DBGetFieldInt32(addresses, row, 1));
      address.setMaskBits(std::min(bits, (address.getFamily() == AF_INET6) ? 128 : 32));
      uint32_t subnet = FindSubnet(address.getSubnetAddress());
      if (subnet == 0)
         continue;
      wchar_t text[64];
      // Counted up front and taken back below if no link is made. A node that stays unlinked is
      // counted later, by the deletion loop in CheckNodeSubnetBindings, so it does not add an
      // error for each address offered.
      g_dbCheckErrors++;
      if (GetYesNoEx(L"Unlinked node object %d (\"%ls\") can be linked to subnet %d (%ls). Link?", node.id, node.name.cstr(), subnet,
                     address.getSubnetAddress().toString(text)) &&
          RepairWith(String::format(L"INSERT INTO nsmap (subnet_id,node_id) VALUES (%d,%d)", subnet, node.id)))
         linked = true;
      else
         g_dbCheckErrors--;
   }
   DBFreeResult(addresses);
   return linked;
}

// DeleteNode appends the id directly to each string, so an entry must end with the equals sign of
// its condition. For node 42 the first one becomes DELETE FROM nodes WHERE id=42.
const wchar_t *const s_nodeDeletions[] = {
    L"DELETE FROM nodes WHERE id=",
    L"DELETE FROM acl WHERE object_id=",
    L"DELETE FROM icmp_statistics WHERE object_id=",
    L"DELETE FROM icmp_target_address_list WHERE node_id=",
    L"DELETE FROM software_inventory WHERE node_id=",
    L"DELETE FROM hardware_inventory WHERE node_id=",
    L"DELETE FROM node_components WHERE node_id=",
    L"DELETE FROM ospf_areas WHERE node_id=",
    L"DELETE FROM ospf_neighbors WHERE node_id=",
    L"DELETE FROM node_snmp_agents WHERE node_id=",
    L"DELETE FROM agent_config_cache WHERE node_id=",
    L"DELETE FROM device_configs WHERE node_id=",
    L"DELETE FROM radios WHERE owner_id=",
    L"DELETE FROM object_properties WHERE object_id=",
};

// Stops at the first statement that fails, and counts one fix for the whole node only after the
// full list has run.
void DeleteNode(uint32_t id)
{
   for (const wchar_t *statement : s_nodeDeletions)
   {
      if (!SQLQuery(String(statement) + String::toString(id)))
         return;
   }
   g_dbCheckFixes++;
}

// Shared by the interface and network service stages. The table needs id and node_id columns, and
// kind appears only in the stage title and the question. An owner marked as deleted in
// object_properties is treated like one that has no row there.
void CheckObjectOwnerBindings(const wchar_t *kind, const wchar_t *table)
{
   StartStage(String::format(L"%ls bindings", kind), 1);
   db_result_t *rows = SQLSelect(String::format(L"SELECT id,node_id FROM %ls", table));
   if (rows != nullptr)
   {
      SetStageWorkTotal(DBGetNumRows(rows));
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         uint32_t id = DBGetFieldUInt32(rows, row, 0);
         db_result_t *owner = SQLSelect(
             String::format(L"SELECT name FROM object_properties WHERE object_id=%u AND is_deleted=0", DBGetFieldUInt32(rows, row, 1)));
         // A failed lookup says nothing about the owner, so the object is left alone.
         if (owner == nullptr)
            continue;
         bool exists = DBGetNumRows(owner) > 0;
         DBFreeResult(owner);
         if (exists)
            continue;
         g_dbCheckErrors++;
         if (GetYesNoEx(L"Unlinked %ls object \"%ls\" [%u]. Delete it?", kind, ObjectNameOrId(id).cstr(), id) &&
             SQLQuery(String::format(L"DELETE FROM %ls WHERE id=%u", table, id)))
         {
            // Comes after the question, whose text needs the object's name, and only once the
            // object's own row has been deleted.
            SQLQuery(String::format(L"DELETE FROM object_properties WHERE object_id=%u", id));
            g_dbCheckFixes++;
         }
      }
      DBFreeResult(rows);
   }
   EndStage();
}
} // namespace

// Works in two phases: the first walks the nodes, offers subnet links and collects those still
// unlinked, the second offers to delete the collected ones. No node is deleted while the node list
// is still being read.
void CheckNodeSubnetBindings()
{
   StartStage(L"Node to subnet bindings", 1);
   db_result_t *nodes =
       SQLSelect(L"SELECT n.id,p.name FROM nodes n INNER JOIN object_properties p ON p.object_id = n.id WHERE p.is_deleted=0");
   if (nodes == nullptr)
   {
      EndStage();
      return;
   }
   SetStageWorkTotal(DBGetNumRows(nodes));
   std::vector<NodeRow> unlinked;
   for (int row = 0; row < DBGetNumRows(nodes); row++)
   {
      if (IsCheckAborted())
         break;
      // Stops the walk once a query has failed, since later answers about links would rest on
      // failed selects.
      if (HasQueryFailedSinceBaseline())
         break;
      NodeRow node = {DBGetFieldUInt32(nodes, row, 0), DBGetFieldAsString(nodes, row, 1)};
      // The order matters: linking is tried only for a node without any link, and the node joins
      // the deletion list only if that attempt made none.
      if (!IsNodeLinked(node.id) && !LinkNodeToSubnet(node))
         unlinked.push_back(node);
      UpdateStageProgress(1);
   }
   DBFreeResult(nodes);

   // The list may be incomplete after an early break above, so deletion is offered only if the
   // guard still passes.
   if (CheckGuard())
   {
      // Clears a bulk answer given to the link questions, so that it does not carry over to the
      // delete questions.
      ResetBulkYesNo();
      for (const NodeRow &node : unlinked)
      {
         g_dbCheckErrors++;
         if (GetYesNoEx(L"Unlinked node object \"%ls\" [%u]. Delete it?", node.name.cstr(), node.id))
            DeleteNode(node.id);
      }
   }
   EndStage();
}

void CheckInterfaceBindings()
{
   CheckObjectOwnerBindings(L"Interface", L"interfaces");
}

void CheckNetworkServiceBindings()
{
   CheckObjectOwnerBindings(L"Network service", L"network_services");
}

void CheckClusterMemberNodes()
{
   StartStage(L"Cluster member nodes", 1);
   db_result_t *members = SQLSelect(L"SELECT cluster_id,node_id FROM cluster_members");
   if (members != nullptr)
   {
      SetStageWorkTotal(DBGetNumRows(members));
      for (int row = 0; row < DBGetNumRows(members); row++)
      {
         uint32_t cluster = DBGetFieldUInt32(members, row, 0);
         uint32_t node = DBGetFieldUInt32(members, row, 1);
         if (!IsDatabaseRecordExist(g_dbHandle, L"nodes", L"id", node))
         {
            g_dbCheckErrors++;
            if (GetYesNoEx(L"Cluster object \"%ls\" [%u] refers to non-existing node [%u]. Dereference?", ObjectNameOrId(cluster).cstr(),
                           cluster, node))
               RepairWith(String::format(L"DELETE FROM cluster_members WHERE cluster_id=%u AND node_id=%u", cluster, node));
         }
         UpdateStageProgress(1);
      }
      DBFreeResult(members);
   }
   EndStage();
}

// The outer join returns just the points whose observer has no row, so each row is already an
// error. The guard is tested before each row and again before each delete, which ends the stage
// early once it no longer passes.
void CheckObservationPointOwners()
{
   StartStage(L"Observation point owners", 1);
   db_result_t *points = GuardedSelect(
       L"SELECT p.id,p.observer_id FROM observation_points p LEFT OUTER JOIN traffic_observers o ON o.id=p.observer_id WHERE o.id IS NULL");
   if (points != nullptr)
   {
      for (int row = 0; (row < DBGetNumRows(points)) && CheckGuard(); row++)
      {
         uint32_t id = DBGetFieldUInt32(points, row, 0);
         uint32_t observer = DBGetFieldUInt32(points, row, 1);
         g_dbCheckErrors++;
         if (!GetYesNoEx(L"Observation point \"%ls\" [%u] refers to non-existing traffic observer [%u]. Delete it?",
                         ObjectNameOrId(id).cstr(), id, observer))
            continue;
         // The point is deleted first and its properties second; a fix is counted only if both
         // succeed, and a failure ends the loop instead of moving to the next point.
         if (!CheckGuard() || !SQLQuery(String::format(L"DELETE FROM observation_points WHERE id=%u", id)) || !CheckGuard() ||
             !SQLQuery(String::format(L"DELETE FROM object_properties WHERE object_id=%u", id)))
            break;
         g_dbCheckFixes++;
      }
      DBFreeResult(points);
   }
   EndStage();
}
