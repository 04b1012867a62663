// The deleted items whose collected values a target still holds, and the
// old-layout tables it drops. The cleanup pass that removes those values
// (with the expired ones) is not built yet; until then the lists only grow
// while the server runs.
#include "ovcore-datacoll-target.h"

#include <ovdb.h>
#include <ovlog.h>

static void AddToDeleteList(IntegerArray<uint32_t> *list, uint32_t dciId, const wchar_t *objectName, uint32_t objectId)
{
   if (list->contains(dciId))
   {
      ovlog_write_tag(
          OVLOG_WARNING, L"obj.dc",
          L"Internal structure inconsistency - attempt to add DCI [%u] to delete list for object %ls [%u] but it is already added", dciId,
          objectName, objectId);
      return;
   }
   list->add(dciId);
}

void DataCollectionTarget::scheduleItemDataCleanup(uint32_t dciId)
{
   LockGuard guard(m_mutex);
   AddToDeleteList(&m_deletedItems, dciId, name, id);
}

void DataCollectionTarget::scheduleTableDataCleanup(uint32_t dciId)
{
   LockGuard guard(m_mutex);
   AddToDeleteList(&m_deletedTables, dciId, name, id);
}

bool DataCollectionTarget::deleteV5DataTable(db_handle_t *hdb, bool tableData, const wchar_t *reason)
{
   const wchar_t *prefix = tableData ? L"tdata" : L"idata";
   wchar_t query[64];
   swprintf(query, 64, L"DROP TABLE %ls_v5_%u", prefix, id);
   if (!DBQuery(hdb, query))
      return false;
   {
      LockGuard guard(m_mutex);
      m_runtimeFlags &= ~(tableData ? ODF_HAS_TDATA_V5_TABLE : ODF_HAS_IDATA_V5_TABLE);
   }
   ovlog_debug_tag(L"dc.v5migrate", 4, L"DataCollectionTarget::deleteV5DataTable(%ls [%u]): dropped v5 data table %ls_v5_%u (%ls)", name, id,
                   prefix, id, reason);
   return true;
}
