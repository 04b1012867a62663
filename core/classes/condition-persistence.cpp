// A condition's rows: its settings and script in `conditions`, its inputs
// in `cond_dci_map` in list order, rewritten whole when its own data changed.
#include "ovcore-classes-condition.h"

#include "ovcore-script-objects-vm.h"

#include <ovdb.h>
#include <ovsl-program.h>

#include <algorithm>
#include <cstdint>

// Saves, loads and deletes a condition's settings row and its list of inputs. Saving goes from the
// common object data to the settings row and then to the inputs, each step running if the one
// before succeeded. Loading follows the same order, compiles the script on the way through
// setScript(), and ends with the access list. The column names here, the bind positions in
// saveToDatabase() and the field order of the SELECT in loadFromDatabase() have to be changed
// together.
static const wchar_t *const s_conditionColumns[] = {
    L"activation_event", L"deactivation_event", L"source_object", L"active_status", L"inactive_status", L"script", nullptr};

// All old rows go before the current ones are inserted, so an input dropped from the list leaves
// no row behind.
bool ConditionObject::saveInputs(db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM cond_dci_map WHERE condition_id=?"))
      return false;
   // Keeps the list unchanged while insertRows() calls back for each index up to the size it was
   // given.
   LockGuard guard(m_mutex);
   return insertRows(hdb, L"INSERT INTO cond_dci_map (condition_id,sequence_number,dci_id,node_id,dci_func,num_polls) VALUES (?,?,?,?,?,?)",
                     m_inputs.size(),
                     [this](db_statement_t *statement, int i)
                     {
                        const INPUT_DCI *input = m_inputs.get(i);
                        // The list index becomes the sequence number: three inputs get 0, 1 and 2.
                        // Loading sorts by it, which keeps the order of the script's arguments
                        // across a restart. Position 1, the condition's identifier, is not bound
                        // in this callback.
                        DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(i));
                        DBBind(statement, 3, DB_SQLTYPE_INTEGER, input->id);
                        DBBind(statement, 4, DB_SQLTYPE_INTEGER, input->nodeId);
                        DBBind(statement, 5, DB_SQLTYPE_INTEGER, input->function);
                        DBBind(statement, 6, DB_SQLTYPE_INTEGER, input->polls);
                     });
}

bool ConditionObject::saveToDatabase(db_handle_t *hdb)
{
   if (!NetObj::saveToDatabase(hdb))
      return false;
   // With the class data unchanged neither the settings row nor the input rows are touched. A
   // change of the inputs therefore has to mark CHANGE_CLASS_DATA to be stored.
   if (!isModified(CHANGE_CLASS_DATA))
      return true;
   return mergeClassRow(hdb, L"conditions", s_conditionColumns,
                        [this](db_statement_t *statement)
                        {
                           // Positions 1 to 6 follow s_conditionColumns in order.
                           DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_activationEventCode);
                           DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_deactivationEventCode);
                           DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_sourceObject);
                           DBBind(statement, 4, DB_SQLTYPE_INTEGER, m_activeStatus);
                           DBBind(statement, 5, DB_SQLTYPE_INTEGER, m_inactiveStatus);
                           DBBind(statement, 6, DB_SQLTYPE_TEXT, m_scriptSource, DB_BIND_TRANSIENT);
                        }) &&
          saveInputs(hdb);
}

bool ConditionObject::deleteFromDatabase(db_handle_t *hdb)
{
   return NetObj::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM conditions WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM cond_dci_map WHERE condition_id=?");
}

// Appends to m_inputs without clearing it, so it expects the empty list of a newly constructed
// object.
bool ConditionObject::loadInputs(db_handle_t *hdb)
{
   db_result_t *result =
       SelectOnObject(hdb, id, L"SELECT dci_id,node_id,dci_func,num_polls FROM cond_dci_map WHERE condition_id=? ORDER BY sequence_number");
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      INPUT_DCI *input = m_inputs.addPlaceholder();
      input->id = DBGetFieldUInt32(result, i, 0);
      input->nodeId = DBGetFieldUInt32(result, i, 1);
      input->function = DBGetFieldInt32(result, i, 2);
      // A client gives the count in 16 bits; a stored row may hold any.
      input->polls = std::clamp<int32_t>(DBGetFieldInt32(result, i, 3), 0, UINT16_MAX);
   }
   DBFreeResult(result);
   return true;
}

// A script that does not compile leaves the condition without a program;
// it still loads.
bool ConditionObject::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   // Set first, as the queries below select by it.
   id = objectId;
   if (!loadCommonProperties(hdb, preparedStatements, false))
      return false;
   db_result_t *result = SelectOnObject(
       hdb, id,
       L"SELECT activation_event,deactivation_event,source_object,active_status,inactive_status,script FROM conditions WHERE id=?");
   if (result == nullptr)
      return false;
   // A missing settings row makes the load fail, while a condition without input rows loads with
   // an empty list.
   bool found = DBGetNumRows(result) > 0;
   if (found)
   {
      m_activationEventCode = DBGetFieldUInt32(result, 0, 0);
      m_deactivationEventCode = DBGetFieldUInt32(result, 0, 1);
      m_sourceObject = DBGetFieldUInt32(result, 0, 2);
      m_activeStatus = DBGetFieldInt32(result, 0, 3);
      m_inactiveStatus = DBGetFieldInt32(result, 0, 4);
      wchar_t *source = DBGetField(result, 0, 5, nullptr, 0);
      setScript(source);
      // setScript() keeps its own copy of the text.
      MemFree(source);
   }
   // Freed before the return, so the row is released whether or not it was found.
   DBFreeResult(result);
   return found && loadInputs(hdb) && loadACLFromDB(hdb, preparedStatements);
}
