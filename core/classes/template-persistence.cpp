#include "ovcore-classes-template.h"
#include "ovcore-object-load-slots.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>

static const wchar_t *const s_templateColumns[] = {L"exclusion_group", nullptr};

bool Template::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!DataCollectionOwner::loadFromDatabase(hdb, objectId, preparedStatements) || !VersionableObject::loadFromDatabase(hdb, objectId) ||
       !loadCachedRows(hdb, preparedStatements, LOAD_SLOT_TEMPLATE, L"SELECT exclusion_group FROM templates WHERE id=?",
                       [this](db_result_t *result, int row) { m_exclusionGroup = DBGetFieldAsString(result, row, 0); }))
      return false;
   if (!isDeleted())
      loadTargets(hdb, preparedStatements);
   return true;
}

void Template::loadTargets(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   IntegerArray<uint32_t> targetIds;
   loadChildIds(hdb, preparedStatements, LOAD_SLOT_TEMPLATE_TARGETS, L"SELECT node_id FROM dct_node_map WHERE template_id=?", &targetIds);
   std::shared_ptr<NetObj> parent = self();
   for (int i = 0; i < targetIds.size(); i++)
   {
      uint32_t targetId = targetIds.get(i);
      std::shared_ptr<NetObj> target = FindObjectById(targetId);
      if (target == nullptr)
         ovlog_write(OVLOG_ERROR, L"Inconsistent database: template object %ls [%u] has reference to non-existent object [%u]", name, id,
                     targetId);
      else if (!target->isDataCollectionTarget())
         ovlog_write(
             OVLOG_ERROR,
             L"Inconsistent database: template object %ls [%u] has reference to object %ls [%u] which is not data collection target", name,
             id, target->getName(), targetId);
      else
         linkObjects(parent, target);
   }
}

bool Template::saveToDatabase(db_handle_t *hdb)
{
   if (!DataCollectionOwner::saveToDatabase(hdb))
      return false;
   if (isModified(CHANGE_CLASS_DATA) && !mergeClassRow(hdb, L"templates", s_templateColumns,
                                                       [this](db_statement_t *statement) {
                                                          DBBind(statement, 1, DB_SQLTYPE_TEXT, m_exclusionGroup.cstr(), DB_BIND_TRANSIENT);
                                                       }))
      return false;
   if (isModified(CHANGE_RELATIONS) &&
       !saveChildIds(hdb, L"DELETE FROM dct_node_map WHERE template_id=?", L"INSERT INTO dct_node_map (template_id,node_id) VALUES (?,?)"))
      return false;
   return !isModified(CHANGE_CLASS_DATA) || VersionableObject::saveToDatabase(hdb);
}

bool Template::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionOwner::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM templates WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM dct_node_map WHERE template_id=?") && VersionableObject::deleteFromDatabase(hdb);
}
