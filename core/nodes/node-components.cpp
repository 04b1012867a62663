// The node's ENTITY-MIB component tree in node_components, one row per
// component, parents before their children.
#include "ovcore-nodes-node.h"
#include "ovcore-objects-load-slots.h"
#include "node-persistence-internal.h"

#include <ovdb.h>
#include <ovlog.h>

#include <vector>

// Stores the component tree as flat rows and rebuilds it from them. Saving walks the tree from the
// root, listing each component before its subtree, then replaces the node's rows in that order.
// Loading turns each row into a component and has AssembleComponentTree link them by parent index.
// Saving and getComponents hold the node's mutex while they touch the tree; loading takes no lock.
static void CollectDepthFirst(const Component *component, std::vector<const Component *> *ordered)
{
   ordered->push_back(component);
   for (int i = 0; i < component->children.size(); i++)
      CollectDepthFirst(component->children.get(i), ordered);
}

static void BindText(db_statement_t *statement, int position, const wchar_t *text, int maxLength)
{
   DBBind(statement, position, DB_SQLTYPE_VARCHAR, text, DB_BIND_STATIC, maxLength);
}

bool NodePersistence::saveComponents(Node &node, db_handle_t *hdb)
{
   // The old rows go first, so components no longer in the tree leave none behind. This also runs
   // when the node has no tree, which then simply ends with no rows.
   if (!ExecuteQueryOnObject(hdb, node.id, L"DELETE FROM node_components WHERE node_id=?"))
      return false;
   // Held until the insert returns, because the list below keeps bare pointers into the tree and
   // the binds use the components' own strings.
   LockGuard guard(node.m_mutex);
   std::vector<const Component *> ordered;
   // Without a tree or a root the list stays empty and the row count passed on is 0.
   if (node.m_inventory.components != nullptr && node.m_inventory.components->root != nullptr)
      CollectDepthFirst(node.m_inventory.components->root, &ordered);
   return InsertRowsOf(hdb,
                       L"INSERT INTO node_components (node_id,component_index,parent_index,position,component_class,if_index,name,"
                       L"description,model,serial_number,vendor,firmware) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                       node.id, static_cast<int>(ordered.size()),
                       [&ordered](db_statement_t *statement, int i)
                       {
                          const Component *c = ordered[i];
                          // Binding starts at position 2; position 1 is node_id, whose value is
                          // handed to InsertRowsOf.
                          DBBind(statement, 2, DB_SQLTYPE_INTEGER, c->index);
                          DBBind(statement, 3, DB_SQLTYPE_INTEGER, c->parentIndex);
                          DBBind(statement, 4, DB_SQLTYPE_INTEGER, c->position);
                          DBBind(statement, 5, DB_SQLTYPE_INTEGER, c->componentClass);
                          DBBind(statement, 6, DB_SQLTYPE_INTEGER, c->ifIndex);
                          BindText(statement, 7, c->name, 255);
                          BindText(statement, 8, c->description, 255);
                          BindText(statement, 9, c->model, 255);
                          BindText(statement, 10, c->serial, 63);
                          BindText(statement, 11, c->vendor, 63);
                          BindText(statement, 12, c->firmware, 127);
                       });
}

bool NodePersistence::loadComponents(Node &node, db_handle_t *hdb, db_statement_t **preparedStatements)
{
   // The array does not own its components, since on success they go on to live in the tree. The
   // failure path must therefore delete them itself.
   ObjectArray<Component> components(16, 16, Ownership::False);
   bool loaded = node.loadCachedRows(hdb, preparedStatements, LOAD_SLOT_NODE_COMPONENTS,
                                     L"SELECT component_index,parent_index,position,component_class,if_index,name,description,model,"
                                     L"serial_number,vendor,firmware FROM node_components WHERE node_id=?",
                                     [&components](db_result_t *result, int row)
                                     {
                                        SharedString texts[6];
                                        // The six texts are result columns 5 to 10: texts[0] is
                                        // the name from column 5, texts[5] the firmware from
                                        // column 10.
                                        for (int i = 0; i < 6; i++)
                                           texts[i] = DBGetFieldAsSharedString(result, row, 5 + i);
                                        // The constructor's order is not the column order: index
                                        // (0), class (3), parent index (1), position (2),
                                        // interface index (4). Changing the SELECT list means
                                        // changing these numbers too.
                                        components.add(new Component(DBGetFieldUInt32(result, row, 0), DBGetFieldUInt32(result, row, 3),
                                                                     DBGetFieldUInt32(result, row, 1), DBGetFieldInt32(result, row, 2),
                                                                     DBGetFieldUInt32(result, row, 4), texts[0].cstrOrNull(),
                                                                     texts[1].cstrOrNull(), texts[2].cstrOrNull(), texts[3].cstrOrNull(),
                                                                     texts[4].cstrOrNull(), texts[5].cstrOrNull()));
                                     });
   if (!loaded)
   {
      for (int i = 0; i < components.size(); i++)
         delete components.get(i);
      ovlog_debug_tag(L"obj.init", 3, L"Cannot load components for node %ls [%u]", node.getName(), node.id);
      return false;
   }
   // A node with no stored components loads successfully and keeps its tree pointer as it was.
   if (components.isEmpty())
      return true;
   node.m_inventory.components = AssembleComponentTree(&components, node.getName());
   if (node.m_inventory.components == nullptr)
      ovlog_debug_tag(L"obj.init", 6, L"Node::loadFromDatabase(%ls [%u]): root element for component tree not found", node.getName(),
                      node.id);
   // Rows without a usable root are only logged, so they do not stop loadCompanionTables from
   // going on to the other tables.
   return true;
}

// Returns a shared reference copied under the lock, so the caller can keep reading the tree after
// the node switches to another one. Null when the node has no tree.
std::shared_ptr<ComponentTree> Node::getComponents() const
{
   LockGuard guard(m_mutex);
   return m_inventory.components;
}
