// The deleted items whose collected values a target still holds. The
// cleanup pass that removes those values (with the expired ones) is not
// built yet; until then the list only grows while the server runs.
#include "ovcore-datacoll-target.h"

#include <ovlog.h>

void DataCollectionTarget::scheduleItemDataCleanup(uint32_t dciId)
{
   LockGuard guard(m_mutex);
   if (m_deletedItems.contains(dciId))
   {
      ovlog_write_tag(
          OVLOG_WARNING, L"obj.dc",
          L"Internal structure inconsistency - attempt to add DCI [%u] to delete list for object %ls [%u] but it is already added", dciId,
          name, id);
      return;
   }
   m_deletedItems.add(dciId);
}
