// The node's OSPF areas and neighbours in ospf_areas and ospf_neighbors,
// identifiers as dotted text. Only nodes with the OSPF capability read them.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "node-persistence-internal.h"

#include <ovdb.h>
#include <ovlog.h>

// Replaces a node's OSPF rows in the database and reads them back into m_ospf when the node is
// loaded. Both save methods delete the node's old rows and then insert one row per list entry,
// holding the node's mutex while they read the list. The interface object of a neighbour is not
// stored: loadOspfData leaves it 0, and postLoad finds it from the interface index.
static String DottedText(uint32_t value)
{
   return InetAddress(value).toString();
}

// Gives 0 for anything that is not an IPv4 address, so such a field reads back the same as the
// identifier 0.0.0.0.
static uint32_t FromDottedText(db_result_t *result, int row, int column)
{
   InetAddress address = DBGetFieldInetAddr(result, row, column);
   return (address.getFamily() == AF_INET) ? address.getAddressV4() : 0;
}

bool NodePersistence::saveOspfAreas(Node &node, db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, node.id, L"DELETE FROM ospf_areas WHERE node_id=?"))
      return false;
   // Held until the inserts are done: the row count is taken from the list's size, and the lambda
   // then indexes the list up to that count.
   LockGuard guard(node.m_mutex);
   return InsertRowsOf(hdb, L"INSERT INTO ospf_areas (node_id,area_id) VALUES (?,?)", node.id, static_cast<int>(node.m_ospf.areas.size()),
                       [&node](db_statement_t *statement, int i)
                       { DBBind(statement, 2, DB_SQLTYPE_VARCHAR, DottedText(node.m_ospf.areas[i].areaId).cstr(), DB_BIND_TRANSIENT); });
}

bool NodePersistence::saveOspfNeighbors(Node &node, db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, node.id, L"DELETE FROM ospf_neighbors WHERE node_id=?"))
      return false;
   LockGuard guard(node.m_mutex);
   return InsertRowsOf(
       hdb,
       L"INSERT INTO ospf_neighbors (node_id,router_id,area_id,ip_address,remote_node_id,if_index,is_virtual,neighbor_state) "
       L"VALUES (?,?,?,?,?,?,?,?)",
       node.id, static_cast<int>(node.m_ospf.neighbors.size()),
       [&node](db_statement_t *statement, int i)
       {
          const OSPFNeighbor &neighbor = node.m_ospf.neighbors[i];
          DBBind(statement, 2, DB_SQLTYPE_VARCHAR, DottedText(neighbor.routerId).cstr(), DB_BIND_TRANSIENT);
          // The area is written for virtual neighbours only, others get NULL. The dotted text is a
          // temporary that dies at the end of this statement, hence the transient binding.
          DBBind(statement, 3, DB_SQLTYPE_VARCHAR, neighbor.isVirtual ? DottedText(neighbor.areaId).cstr() : nullptr, DB_BIND_TRANSIENT);
          DBBind(statement, 4, DB_SQLTYPE_VARCHAR, neighbor.ipAddress);
          DBBind(statement, 5, DB_SQLTYPE_INTEGER, neighbor.nodeId);
          DBBind(statement, 6, DB_SQLTYPE_INTEGER, neighbor.ifIndex);
          DBBind(statement, 7, DB_SQLTYPE_VARCHAR, neighbor.isVirtual ? L"1" : L"0", DB_BIND_STATIC);
          DBBind(statement, 8, DB_SQLTYPE_INTEGER, static_cast<int32_t>(neighbor.state));
       });
}

bool NodePersistence::loadOspfData(Node &node, db_handle_t *hdb)
{
   // A node without the capability counts as loaded, with both lists left empty.
   if (!(node.m_capabilities & NC_IS_OSPF))
      return true;
   db_result_t *areas = SelectOnObject(hdb, node.id, L"SELECT area_id FROM ospf_areas WHERE node_id=?");
   db_result_t *neighbors =
       (areas != nullptr)
           ? SelectOnObject(hdb, node.id,
                            L"SELECT router_id,area_id,ip_address,remote_node_id,if_index,is_virtual,neighbor_state FROM ospf_neighbors "
                            L"WHERE node_id=?")
           : nullptr;
   // Reached when either query failed. If only the second did, the areas result is still open and
   // has to be freed here.
   if (neighbors == nullptr)
   {
      if (areas != nullptr)
         DBFreeResult(areas);
      ovlog_debug_tag(L"obj.init", 3, L"Cannot load OSPF area information for node %ls [%u]", node.getName(), node.id);
      return false;
   }
   for (int row = 0; row < DBGetNumRows(areas); row++)
      node.m_ospf.areas.push_back(OSPFArea{FromDottedText(areas, row, 0), 0, 0, 0});
   for (int row = 0; row < DBGetNumRows(neighbors); row++)
   {
      bool isVirtual = DBGetFieldInt32(neighbors, row, 5) != 0;
      // Column numbers follow the SELECT, not the member order: router_id is 0 and ip_address is
      // 2. The literal 0 after the interface index is ifObject, filled in by postLoad.
      node.m_ospf.neighbors.push_back(OSPFNeighbor{DBGetFieldInetAddr(neighbors, row, 2), FromDottedText(neighbors, row, 0),
                                                   DBGetFieldUInt32(neighbors, row, 3), DBGetFieldUInt32(neighbors, row, 4), 0,
                                                   isVirtual ? FromDottedText(neighbors, row, 1) : 0, isVirtual,
                                                   static_cast<int16_t>(DBGetFieldInt32(neighbors, row, 6))});
   }
   DBFreeResult(areas);
   DBFreeResult(neighbors);
   return true;
}

void Node::postLoad()
{
   DataCollectionTarget::postLoad();
   std::unique_ptr<SharedObjectArray<NetObj>> interfaces(getChildren(OBJECT_INTERFACE));
   LockGuard guard(m_mutex);
   for (OSPFNeighbor &neighbor : m_ospf.neighbors)
   {
      // Virtual neighbours are not matched to an interface and keep the ifObject they were loaded
      // with.
      if (neighbor.isVirtual)
         continue;
      for (int i = 0; i < interfaces->size(); i++)
      {
         auto iface = static_cast<Interface *>(interfaces->get(i));
         // The first interface with the index wins; without a match ifObject stays as loaded.
         if (iface->getIfIndex() == neighbor.ifIndex)
         {
            neighbor.ifObject = iface->getId();
            break;
         }
      }
   }
}
