// The deleted items whose collected values a target still holds. The
// cleanup pass that removes those values (with the expired ones) is not
// built yet; until then the lists only grow while the server runs.
#include "ovcore-datacoll-target.h"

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
