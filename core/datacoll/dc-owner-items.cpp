#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"

#include <ovlog.h>

#include <algorithm>
#include <wchar.h>

std::shared_ptr<DCObject> DataCollectionOwner::findDCObject(const std::function<bool(const DCObject &)> &match) const
{
   auto item =
       std::find_if(m_items.begin(), m_items.end(), [&match](const std::shared_ptr<DCObject> &candidate) { return match(*candidate); });
   return (item != m_items.end()) ? *item : nullptr;
}

bool DataCollectionOwner::isDataCollectionSource(uint32_t nodeId) const
{
   m_itemsLock.readLock();
   bool source = findDCObject([nodeId](const DCObject &candidate) { return candidate.getSourceNode() == nodeId; }) != nullptr;
   m_itemsLock.unlock();
   return source;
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

// The first match decides: a user without access to it gets nothing.
static std::shared_ptr<DCObject> CheckItemAccess(const std::shared_ptr<DCObject> &item, uint32_t userId, const wchar_t *operation)
{
   if (item == nullptr || item->hasAccess(userId))
      return item;
   ovlog_debug_tag(L"obj.dc", 6, L"DataCollectionOwner::%ls: denied access to DCObject %u for user %u", operation, item->getId(), userId);
   return nullptr;
}

std::shared_ptr<DCObject> DataCollectionOwner::getDCObjectById(uint32_t dciId, uint32_t userId, bool lock) const
{
   if (lock)
      m_itemsLock.readLock();
   std::shared_ptr<DCObject> item = findDCObject([dciId](const DCObject &candidate) { return candidate.getId() == dciId; });
   if (lock)
      m_itemsLock.unlock();
   return CheckItemAccess(item, userId, L"getDCObjectById");
}

std::shared_ptr<DCObject> DataCollectionOwner::getDCObjectByName(const wchar_t *name, uint32_t userId) const
{
   m_itemsLock.readLock();
   std::shared_ptr<DCObject> item = findDCObject([name](const DCObject &candidate) { return wcscasecmp(candidate.getName(), name) == 0; });
   m_itemsLock.unlock();
   return CheckItemAccess(item, userId, L"getDCObjectByFilter");
}
