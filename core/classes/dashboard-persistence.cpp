// Dashboards in "dashboards" and their elements in "dashboard_elements",
// one row per element with its position; both rewritten whenever the
// dashboard's own data changed, inside the syncer's transaction.
#include "ovcore-classes-dashboard.h"

#include <ovdb.h>

#include <jansson.h>

#include <string>
#include <vector>

// Saves, loads and deletes in layers: DashboardBase handles the elements, and Dashboard adds its
// own row after the base has succeeded. A failing step ends the chain with false. Element
// documents travel as JSON text, and a missing one is bound as null and comes back as nullptr.
// Loading builds the whole list before replaceElements puts it in place and collects its
// references. The order of the names below is that of the bind positions in
// Dashboard::saveToDatabase.
static const wchar_t *const s_dashboardColumns[] = {L"num_columns", L"display_priority", L"forced_context_object_id", nullptr};

namespace
{
// What one element row binds, taken under the dashboard's mutex.
struct ElementRow
{
   // The texts are held by value, so a row stays valid when its element is changed or removed
   // after the mutex is released.
   int32_t type;
   std::string data; // empty for none
   std::string layout;
   uuid guid;
};
} // namespace

// JSON_ENCODE_ANY lets a document be a bare text or number, not just an object or array;
// JSON_DECODE_ANY in DashboardDocumentFromRow is its counterpart.
static std::string DashboardDocumentText(json_t *document)
{
   if (document == nullptr)
      return std::string();
   char *text = json_dumps(document, JSON_COMPACT | JSON_ENCODE_ANY);
   // json_dumps gives null on failure, from which a std::string must not be built.
   std::string result = (text != nullptr) ? text : "";
   free(text);
   return result;
}

// The caller gets a new reference, which the element it is passed to releases. Text that does not
// parse gives nullptr, so the element loads without that document.
static json_t *DashboardDocumentFromRow(db_result_t *result, int row, int column)
{
   char *text = DBGetFieldUTF8(result, row, column, nullptr, 0);
   json_t *document = (text != nullptr) ? json_loads(text, JSON_DECODE_ANY, nullptr) : nullptr;
   MemFree(text);
   return document;
}

static void BindDocumentText(db_statement_t *statement, int position, const std::string &text)
{
   // The text bound here belongs to the rows vector in saveElements, which lives until insertRows
   // has returned.
   DBBind(statement, position, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, text.empty() ? nullptr : const_cast<char *>(text.c_str()),
          DB_BIND_STATIC);
}

// Deleting all rows first means that removed elements and old positions leave nothing behind.
bool DashboardBase::saveElements(db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM dashboard_elements WHERE dashboard_id=?"))
      return false;
   std::vector<ElementRow> rows;
   // The rows are copied out so that the mutex is not held during the inserts.
   m_mutex.lock();
   for (const DashboardElement *element : m_elements)
      rows.push_back({element->type, DashboardDocumentText(element->data), DashboardDocumentText(element->layout), element->guid});
   m_mutex.unlock();
   return insertRows(hdb,
                     L"INSERT INTO dashboard_elements (dashboard_id,element_id,element_type,element_data,layout_data,element_guid) "
                     L"VALUES (?,?,?,?,?,?)",
                     static_cast<int>(rows.size()),
                     [&rows](db_statement_t *statement, int i)
                     {
                        // The position in the list becomes element_id: the third element is stored
                        // with 2. loadElements sorts by it to restore the order. Position 1, the
                        // dashboard's id, is not bound in this function.
                        DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(i));
                        DBBind(statement, 3, DB_SQLTYPE_INTEGER, rows[i].type);
                        BindDocumentText(statement, 4, rows[i].data);
                        BindDocumentText(statement, 5, rows[i].layout);
                        DBBind(statement, 6, DB_SQLTYPE_VARCHAR, rows[i].guid);
                     });
}

// No rows is a valid result and gives an empty list; only a failed query returns false.
bool DashboardBase::loadElements(db_handle_t *hdb)
{
   db_result_t *result =
       SelectOnObject(hdb, id,
                      L"SELECT element_type,element_data,layout_data,element_guid FROM dashboard_elements WHERE dashboard_id=? "
                      L"ORDER BY element_id");
   if (result == nullptr)
      return false;
   ObjectArray<DashboardElement> elements(0, 16, Ownership::True);
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      elements.add(new DashboardElement(DBGetFieldGUID(result, i, 3), DBGetFieldInt32(result, i, 0), DashboardDocumentFromRow(result, i, 1),
                                        DashboardDocumentFromRow(result, i, 2)));
   DBFreeResult(result);
   // Taken after the rows are parsed, so the mutex covers just the exchange of the lists.
   LockGuard guard(m_mutex);
   replaceElements(&elements);
   return true;
}

bool DashboardBase::saveToDatabase(db_handle_t *hdb)
{
   if (!AbstractContainer::saveToDatabase(hdb))
      return false;
   // Without a change of class data nothing is written and the result is true. Derived classes
   // test the same flag after this call, so it must still be set when they do.
   return !isModified(CHANGE_CLASS_DATA) || (AutoBindTarget::saveToDatabase(hdb) && saveElements(hdb));
}

bool DashboardBase::deleteFromDatabase(db_handle_t *hdb)
{
   return AbstractContainer::deleteFromDatabase(hdb) && AutoBindTarget::deleteFromDatabase(hdb) &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM dashboard_elements WHERE dashboard_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM dashboard_associations WHERE dashboard_id=?");
}

bool DashboardBase::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!AbstractContainer::loadFromDatabase(hdb, objectId, preparedStatements) || !AutoBindTarget::loadFromDatabase(hdb, objectId))
      return false;
   // Replaces whatever status the base has loaded.
   m_status = STATUS_NORMAL;
   return loadElements(hdb);
}

bool Dashboard::saveToDatabase(db_handle_t *hdb)
{
   if (!DashboardBase::saveToDatabase(hdb))
      return false;
   return !isModified(CHANGE_CLASS_DATA) || NetObj::mergeClassRow(hdb, L"dashboards", s_dashboardColumns,
                                                                  [this](db_statement_t *statement)
                                                                  {
                                                                     // The column count is a member of the base but is
                                                                     // stored by each derived class in its own table;
                                                                     // DashboardTemplate does the same.
                                                                     DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_numColumns);
                                                                     DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_displayPriority);
                                                                     DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_forcedContextObjectId);
                                                                  });
}

bool Dashboard::deleteFromDatabase(db_handle_t *hdb)
{
   return DashboardBase::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM dashboards WHERE id=?");
}

bool Dashboard::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!DashboardBase::loadFromDatabase(hdb, objectId, preparedStatements))
      return false;
   db_result_t *result =
       SelectOnObject(hdb, id, L"SELECT num_columns,display_priority,forced_context_object_id FROM dashboards WHERE id=?");
   if (result == nullptr)
      return false;
   // A missing row is no failure: the members keep the values they had.
   if (DBGetNumRows(result) > 0)
   {
      m_numColumns = DBGetFieldInt32(result, 0, 0);
      m_displayPriority = DBGetFieldInt32(result, 0, 1);
      m_forcedContextObjectId = DBGetFieldUInt32(result, 0, 2);
   }
   DBFreeResult(result);
   return true;
}
