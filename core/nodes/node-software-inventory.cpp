// The node's software packages in software_inventory.
#include "ovcore-nodes-node.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>
#include <ovlog.h>

bool Node::saveSoftwarePackages(db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM software_inventory WHERE node_id=?"))
      return false;
   LockGuard guard(m_mutex);
   const ObjectArray<SoftwarePackage> *packages = m_inventory.softwarePackages.get();
   if ((packages == nullptr) || packages->isEmpty())
      return true;
   db_statement_t *statement = DBPrepareCached(hdb, L"INSERT INTO software_inventory (node_id,package_id,name,version,user_name,vendor,"
                                                    L"install_date,url,description,uninstall_key) VALUES (?,?,?,?,?,?,?,?,?,?)");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
   bool success = true;
   for (int i = 0; success && (i < packages->size()); i++)
      success = packages->get(i)->saveToDatabase(statement);
   DBFreeStatement(statement);
   return success;
}

// The list exists only when the node has rows.
bool Node::loadSoftwarePackages(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   auto packages = std::make_unique<ObjectArray<SoftwarePackage>>(16, 16, Ownership::True);
   if (!loadCachedRows(hdb, preparedStatements, LOAD_SLOT_SOFTWARE_INVENTORY,
                       L"SELECT name,version,user_name,vendor,install_date,url,description,uninstall_key FROM software_inventory "
                       L"WHERE node_id=?",
                       [&packages](db_result_t *result, int row) { packages->add(new SoftwarePackage(result, row)); }))
   {
      ovlog_debug_tag(L"obj.init", 3, L"Cannot load software package list for node %ls [%u]", getName(), id);
      return false;
   }
   if (!packages->isEmpty())
   {
      packages->sort(CompareSoftwarePackages);
      m_inventory.softwarePackages = std::move(packages);
   }
   return true;
}
