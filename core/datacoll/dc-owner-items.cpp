#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"

#include <algorithm>
#include <wchar.h>

std::shared_ptr<DCObject> DataCollectionOwner::findDCObject(const std::function<bool(const DCObject &)> &match) const
{
   auto item =
       std::find_if(m_items.begin(), m_items.end(), [&match](const std::shared_ptr<DCObject> &candidate) { return match(*candidate); });
   return (item != m_items.end()) ? *item : nullptr;
}

bool DataCollectionOwner::addDCObject(DCObject *object, bool alreadyLocked, bool)
{
   if (!alreadyLocked)
      m_itemsLock.writeLock();
   bool duplicate = getDCObjectById(object->getId(), 0, false) != nullptr;
   if (!duplicate)
      m_items.add(std::shared_ptr<DCObject>(object));
   if (!alreadyLocked)
      m_itemsLock.unlock();
   if (duplicate)
      return false;
   setModified(CHANGE_DATA_COLLECTION, true);
   return true;
}

std::shared_ptr<DCObject> DataCollectionOwner::getDCObjectById(uint32_t dciId, uint32_t, bool lock) const
{
   if (lock)
      m_itemsLock.readLock();
   std::shared_ptr<DCObject> item = findDCObject([dciId](const DCObject &candidate) { return candidate.getId() == dciId; });
   if (lock)
      m_itemsLock.unlock();
   return item;
}

std::shared_ptr<DCObject> DataCollectionOwner::getDCObjectByName(const wchar_t *name, uint32_t) const
{
   m_itemsLock.readLock();
   std::shared_ptr<DCObject> item = findDCObject([name](const DCObject &candidate) { return wcscasecmp(candidate.getName(), name) == 0; });
   m_itemsLock.unlock();
   return item;
}
