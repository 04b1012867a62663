// Changes to an owner's item set. Each change marks the owner; the marks
// are committed once per batch, after every change made with the lock
// taken inside unless the owner defers its commits to the client that
// closes its item list.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-sessions.h"

#include <ovlog.h>
#include <ovrcc.h>

static const wchar_t DEBUG_TAG_OWNER[] = L"obj.dc";

void DataCollectionOwner::markItemsChanged(bool notify)
{
   setModified(CHANGE_DATA_COLLECTION, notify);
   LockGuard guard(m_mutex);
   m_itemsChanged = true;
}

void DataCollectionOwner::destroyItems()
{
   m_itemsLock.writeLock();
   m_items.clear();
   m_itemsLock.unlock();
}

bool DataCollectionOwner::addDCObject(DCObject *object, bool alreadyLocked, bool notify)
{
   if (!alreadyLocked)
      m_itemsLock.writeLock();
   if (getDCObjectById(object->getId(), 0, false) != nullptr)
   {
      if (!alreadyLocked)
         m_itemsLock.unlock();
      return false;
   }
   m_items.add(std::shared_ptr<DCObject>(object));
   object->setLastPollTime(0);
   if (object->getStatus() != ITEM_STATUS_DISABLED)
      object->setStatus(ITEM_STATUS_ACTIVE, false, false);
   object->clearBusyFlag();
   bool instanceDiscovery = object->getInstanceDiscoveryMethod() != IDM_NONE;
   if (!alreadyLocked)
      m_itemsLock.unlock();

   markItemsChanged(true);
   if (instanceDiscovery)
   {
      LockGuard guard(m_mutex);
      m_instanceDiscoveryChanged = true;
   }
   if (notify)
      NotifyClientsOnDCIUpdate(*this, *object);
   if (!alreadyLocked && !isApplyDCIChangesDeferred())
      applyDCIChanges(false);
   return true;
}

bool DataCollectionOwner::deleteDCObject(uint32_t itemId, bool needLock, uint32_t userId, uint32_t *rcc)
{
   uint32_t result = RCC_INVALID_DCI_ID;
   if (needLock)
      m_itemsLock.writeLock();
   std::shared_ptr<DCObject> item = findDCObject([itemId](DCObject *candidate) { return candidate->getId() == itemId; });
   if ((item != nullptr) && !item->hasAccess(userId))
   {
      ovlog_debug_tag(DEBUG_TAG_OWNER, 6, L"DataCollectionOwner::DeleteDCObject: denied access to DCObject %u for user %u", itemId, userId);
      result = RCC_ACCESS_DENIED;
   }
   else if (item != nullptr)
   {
      m_items.remove(item.get());
      if (item->getInstanceDiscoveryMethod() != IDM_NONE)
         deleteChildDCIs(itemId);
      ovlog_debug_tag(DEBUG_TAG_OWNER, 7, L"DataCollectionOwner::DeleteDCObject: deleting DCObject [%u] from object %ls [%u]", itemId, name, id);
      deleteDCObject(item.get());
      NotifyClientsOnDCIDelete(*this, itemId);
      ovlog_debug_tag(DEBUG_TAG_OWNER, 7, L"DataCollectionOwner::DeleteDCObject: DCObject deleted from object %ls [%u]", name, id);
      result = RCC_SUCCESS;
   }
   if (needLock)
      m_itemsLock.unlock();

   if (result == RCC_SUCCESS)
   {
      markItemsChanged(false);
      if (needLock && !isApplyDCIChangesDeferred())
         applyDCIChanges(false);
   }
   if (rcc != nullptr)
      *rcc = result;
   return result == RCC_SUCCESS;
}

void DataCollectionOwner::deleteDCObject(DCObject *object)
{
   if (object->prepareForDeletion())
      object->deleteFromDatabase();
   else
      ovlog_debug_tag(DEBUG_TAG_OWNER, 7, L"DataCollectionOwner::deleteDCObject: destruction of DCO %u delayed", object->getId());
}

void DataCollectionOwner::deleteChildDCIs(uint32_t itemId)
{
   for (int i = 0; i < m_items.size();)
   {
      std::shared_ptr<DCObject> child = m_items.getShared(i);
      if (child->getTemplateItemId() != itemId)
      {
         i++;
         continue;
      }
      ovlog_debug_tag(DEBUG_TAG_OWNER, 7,
                      L"DataCollectionOwner::DeleteDCObject: deleting DCObject %d created by DCObject %d instance discovery from object %d",
                      child->getId(), itemId, id);
      deleteDCObject(child.get());
      NotifyClientsOnDCIDelete(*this, child->getId());
      m_items.remove(i);
   }
}

IntegerArray<uint32_t> *DataCollectionOwner::setItemStatus(const IntegerArray<uint32_t> &itemIds, int status, uint32_t userId,
                                                           bool userChange)
{
   auto results = new IntegerArray<uint32_t>(itemIds.size());
   bool changed = false;
   m_itemsLock.readLock();
   for (int i = 0; i < itemIds.size(); i++)
   {
      uint32_t itemId = itemIds.get(i);
      std::shared_ptr<DCObject> item = findDCObject([itemId](DCObject *candidate) { return candidate->getId() == itemId; });
      if (item == nullptr)
      {
         results->add(RCC_INVALID_DCI_ID);
      }
      else if (!item->hasAccess(userId))
      {
         results->add(RCC_ACCESS_DENIED);
      }
      else
      {
         item->setStatus(status, true, userChange);
         results->add(RCC_SUCCESS);
         changed = true;
      }
   }
   m_itemsLock.unlock();
   if (changed)
   {
      LockGuard guard(m_mutex);
      m_itemsChanged = true;
   }
   return results;
}

void DataCollectionOwner::applyDCIChanges(bool forcedChange)
{
   m_mutex.lock();
   bool itemsChanged = forcedChange || m_itemsChanged;
   bool instanceDiscoveryChanged = m_instanceDiscoveryChanged;
   m_itemsChanged = false;
   m_instanceDiscoveryChanged = false;
   m_mutex.unlock();

   if (itemsChanged)
   {
      setModified(CHANGE_DATA_COLLECTION);
      onDataCollectionChange();
   }
   if (instanceDiscoveryChanged)
      onInstanceDiscoveryChange();
}
