// The node's software packages in software_inventory.
#include "ovcore-nodes-node.h"
#include "ovcore-objects-load-slots.h"
#include "node-persistence-internal.h"

#include <ovdb.h>
#include <ovlog.h>

bool NodePersistence::saveSoftwarePackages(Node &node, db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, node.id, L"DELETE FROM software_inventory WHERE node_id=?"))
      return false;
   LockGuard guard(node.m_mutex);
   const ObjectArray<SoftwarePackage> *packages = node.m_inventory.softwarePackages.get();
   if ((packages == nullptr) || packages->isEmpty())
      return true;
   db_statement_t *statement = DBPrepareCached(hdb, L"INSERT INTO software_inventory (node_id,package_id,name,version,user_name,vendor,"
                                                    L"install_date,url,description,uninstall_key) VALUES (?,?,?,?,?,?,?,?,?,?)");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, node.id);
   bool success = true;
   for (int i = 0; success && (i < packages->size()); i++)
      success = packages->get(i)->saveToDatabase(statement);
   DBFreeStatement(statement);
   return success;
}

// The list exists only when the node has rows.
bool NodePersistence::loadSoftwarePackages(Node &node, db_handle_t *hdb, db_statement_t **preparedStatements)
{
   auto packages = std::make_unique<ObjectArray<SoftwarePackage>>(16, 16, Ownership::True);
   if (!node.loadCachedRows(hdb, preparedStatements, LOAD_SLOT_SOFTWARE_INVENTORY,
                            L"SELECT name,version,user_name,vendor,install_date,url,description,uninstall_key FROM software_inventory "
                            L"WHERE node_id=?",
                            [&packages](db_result_t *result, int row) { packages->add(new SoftwarePackage(result, row)); }))
   {
      ovlog_debug_tag(L"obj.init", 3, L"Cannot load software package list for node %ls [%u]", node.getName(), node.id);
      return false;
   }
   if (!packages->isEmpty())
   {
      packages->sort(CompareSoftwarePackages);
      node.m_inventory.softwarePackages = std::move(packages);
   }
   return true;
}
