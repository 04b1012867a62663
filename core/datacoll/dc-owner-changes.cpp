// Changes to an owner's item set. Each change marks the owner; the marks
// are committed once per batch, after every change made with the lock
// taken inside unless the owner defers its commits to the client that
// closes its item list.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-kernel-client-notifications.h"

#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <algorithm>

static const wchar_t DEBUG_TAG_OWNER[] = L"obj.dc";

// Leaves the mark that applyDCIChanges picks up and clears. m_mutex guards it, not the item list
// lock.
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
   // The index is built from the list, so whoever changes m_items must invalidate it before giving
   // up the write lock; otherwise lookups would go by the old contents. The other methods here do
   // the same.
   m_itemIndex.invalidate();
   m_itemsLock.unlock();
}

// The caller holds the item list lock. On a denial *item is set all the same, so callers must go
// by the returned code and not by the pointer. The operation serves only for the log.
uint32_t DataCollectionOwner::findItemForUser(uint32_t itemId, uint32_t userId, const wchar_t *operation,
                                              std::shared_ptr<DCObject> *item) const
{
   *item = findDCObject([itemId](DCObject *candidate) { return candidate->getId() == itemId; });
   if (*item == nullptr)
      return RCC_INVALID_DCI_ID;
   if ((*item)->hasAccess(userId))
      return RCC_SUCCESS;
   ovlog_debug_tag(DEBUG_TAG_OWNER, 6, L"DataCollectionOwner::%ls: denied access to DCObject %u for user %u", operation, itemId, userId);
   return RCC_ACCESS_DENIED;
}

// On success the list owns the object; on false it stays with the caller, who has to dispose of
// it. With alreadyLocked the caller holds the write lock and also has to commit the change.
bool DataCollectionOwner::addDCObject(DCObject *object, bool alreadyLocked, bool notify)
{
   // 0 is what an item gets when the database refused its identifier: two
   // such items would be one in the list and in the tables.
   if (object->getId() == 0)
      return false;
   if (!alreadyLocked)
      m_itemsLock.writeLock();
   // Checked under the same write lock as the insertion, so two additions with one id cannot both
   // pass.
   if (getDCObjectById(object->getId(), 0, false) != nullptr)
   {
      if (!alreadyLocked)
         m_itemsLock.unlock();
      return false;
   }
   m_items.add(std::shared_ptr<DCObject>(object));
   m_itemIndex.invalidate();
   object->setLastPollTime(0);
   // A newly added item starts as active whatever status it came with, unless it is disabled. No
   // event is posted for this.
   if (object->getStatus() != ITEM_STATUS_DISABLED)
      object->setStatus(ITEM_STATUS_ACTIVE, false, false);
   object->clearBusyFlag();
   bool instanceDiscovery = object->getInstanceDiscoveryMethod() != IDM_NONE;
   if (!alreadyLocked)
      m_itemsLock.unlock();

   // A commit right after marks the object itself, so clients hear of the
   // change once.
   bool commitNow = !alreadyLocked && !isApplyDCIChangesDeferred();
   // The marks must be set before applyDCIChanges below, which acts only on what it finds marked.
   m_mutex.lock();
   m_itemsChanged = true;
   if (instanceDiscovery)
      m_instanceDiscoveryChanged = true;
   m_mutex.unlock();
   if (!commitNow)
      setModified(CHANGE_DATA_COLLECTION, true);
   if (notify)
      NotifyClientsOnDCIUpdate(*this, *object);
   if (commitNow)
      applyDCIChanges(false);
   return true;
}

// With needLock false the caller holds the write lock, and no commit follows, so that a caller
// deleting several items can commit once. If the item is a prototype, the items it discovered are
// deleted too, without an access check of their own.
bool DataCollectionOwner::deleteDCObject(uint32_t itemId, bool needLock, uint32_t userId, uint32_t *rcc, json_t **jsonDescription)
{
   SharedObjectArray<DCObject> children;
   std::shared_ptr<DCObject> item;
   if (needLock)
      m_itemsLock.writeLock();
   uint32_t result = findItemForUser(itemId, userId, L"DeleteDCObject", &item);
   if (result == RCC_SUCCESS)
   {
      // Only the removal from the list needs the lock. The shared pointer keeps the object alive
      // for the slower work after unlocking.
      m_items.remove(item.get());
      m_itemIndex.invalidate();
      // Children leave the list under the same lock as their prototype, so no reader finds them
      // without it.
      if (item->getInstanceDiscoveryMethod() != IDM_NONE)
         children = detachChildDCIs(itemId);
   }
   if (needLock)
      m_itemsLock.unlock();

   if (result == RCC_SUCCESS)
   {
      disposeChildDCIs(itemId, children);
      // Described before the deletion, while the item is still whole.
      if (jsonDescription != nullptr)
         *jsonDescription = item->toJson();
      ovlog_debug_tag(DEBUG_TAG_OWNER, 7, L"DataCollectionOwner::DeleteDCObject: deleting DCObject [%u] from object %ls [%u]", itemId, name,
                      id);
      deleteDCObject(item);
      NotifyClientsOnDCIDelete(*this, itemId);
      ovlog_debug_tag(DEBUG_TAG_OWNER, 7, L"DataCollectionOwner::DeleteDCObject: DCObject deleted from object %ls [%u]", name, id);
      markItemsChanged(false);
      if (needLock && !isApplyDCIChangesDeferred())
         applyDCIChanges(false);
   }
   if (rcc != nullptr)
      *rcc = result;
   return result == RCC_SUCCESS;
}

// Records the removal first, then lets go of the item; deleteDCObjectOnceStored runs these two
// steps apart, with the store in between.
void DataCollectionOwner::deleteDCObject(const std::shared_ptr<DCObject> &object)
{
   markRowsForRemoval(object);
   releaseRemovedItem(object);
}

void DataCollectionOwner::markRowsForRemoval(const std::shared_ptr<DCObject> &object)
{
   LockGuard guard(m_mutex);
   m_removedItems.push_back(object);
}

// If prepareForDeletion refuses, the database rows are not deleted here and the item's destruction
// waits.
void DataCollectionOwner::releaseRemovedItem(const std::shared_ptr<DCObject> &object)
{
   if (object->prepareForDeletion())
      object->deleteFromDatabase();
   else
      ovlog_debug_tag(DEBUG_TAG_OWNER, 7, L"DataCollectionOwner::deleteDCObject: destruction of DCO %u delayed", object->getId());
}

// Deletes the item only if the caller's store succeeds. The item and its children leave the list
// and are marked, then stored() runs without the list lock. On failure all of them return to the
// list and RCC_DB_FAILURE is the result; nothing has been released or reported to clients by then.
uint32_t DataCollectionOwner::deleteDCObjectOnceStored(uint32_t itemId, uint32_t userId, const std::function<bool()> &stored,
                                                       json_t **jsonDescription)
{
   std::shared_ptr<DCObject> item;
   std::vector<std::pair<int, std::shared_ptr<DCObject>>> taken;
   m_itemsLock.writeLock();
   uint32_t result = findItemForUser(itemId, userId, L"DeleteDCObject", &item);
   if (result == RCC_SUCCESS)
      taken = takeOutWithChildren(item);
   m_itemsLock.unlock();
   if (result != RCC_SUCCESS)
      return result;

   // The marks have to be in place when stored() runs.
   for (const auto &[position, object] : taken)
      markRowsForRemoval(object);
   markItemsChanged(false);
   if (!stored())
   {
      putBack(taken);
      return RCC_DB_FAILURE;
   }
   *jsonDescription = item->toJson();
   // There is no way back from here: the removed items are released and clients are told of each.
   for (const auto &[position, object] : taken)
   {
      releaseRemovedItem(object);
      NotifyClientsOnDCIDelete(*this, object->getId());
   }
   return RCC_SUCCESS;
}

// The caller holds the write lock. Positions are those before any removal, in rising order, which
// putBack relies on. From A, B, C, D with D discovered by B, it takes (1, B) and (3, D) and leaves
// A, C.
std::vector<std::pair<int, std::shared_ptr<DCObject>>> DataCollectionOwner::takeOutWithChildren(const std::shared_ptr<DCObject> &item)
{
   bool discovers = item->getInstanceDiscoveryMethod() != IDM_NONE;
   std::vector<std::pair<int, std::shared_ptr<DCObject>>> taken;
   for (int i = 0; i < m_items.size(); i++)
   {
      const std::shared_ptr<DCObject> &candidate = m_items.getShared(i);
      if ((candidate == item) || (discovers && (candidate->getTemplateItemId() == item->getId())))
         taken.emplace_back(i, candidate);
   }
   // From the back, so that the positions before stay as they were.
   for (auto entry = taken.rbegin(); entry != taken.rend(); ++entry)
      m_items.remove(entry->first);
   m_itemIndex.invalidate();
   return taken;
}

// Takes the write lock itself, so the caller must not hold it.
void DataCollectionOwner::putBack(const std::vector<std::pair<int, std::shared_ptr<DCObject>>> &taken)
{
   m_itemsLock.writeLock();
   // Inserting in rising order restores the old places: into A, C goes B at 1, giving A, B, C, and
   // then D at 3.
   for (const auto &[position, object] : taken)
      m_items.insert(position, object);
   m_itemIndex.invalidate();
   m_itemsLock.unlock();
   LockGuard guard(m_mutex);
   // Takes back only the marks of these items; those of other deletions stay.
   std::erase_if(m_removedItems, [&taken](const std::shared_ptr<DCObject> &removed)
                 { return std::any_of(taken.begin(), taken.end(), [&removed](const auto &entry) { return entry.second == removed; }); });
}

// The caller holds the write lock. The children are returned rather than deleted, so that the
// caller can dispose of them after unlocking.
SharedObjectArray<DCObject> DataCollectionOwner::detachChildDCIs(uint32_t itemId)
{
   SharedObjectArray<DCObject> children;
   for (int i = 0; i < m_items.size();)
   {
      if (m_items.get(i)->getTemplateItemId() == itemId)
      {
         children.add(m_items.getShared(i));
         // The next item moves into this position, so the index goes up only when nothing was
         // removed.
         m_items.remove(i);
         m_itemIndex.invalidate();
      }
      else
      {
         i++;
      }
   }
   return children;
}

void DataCollectionOwner::disposeChildDCIs(uint32_t itemId, const SharedObjectArray<DCObject> &children)
{
   for (const std::shared_ptr<DCObject> &child : children)
   {
      ovlog_debug_tag(DEBUG_TAG_OWNER, 7,
                      L"DataCollectionOwner::DeleteDCObject: deleting DCObject %d created by DCObject %d instance discovery from object %d",
                      child->getId(), itemId, id);
      deleteDCObject(child);
      NotifyClientsOnDCIDelete(*this, child->getId());
   }
}

// The caller holds the write lock for the detaching step.
void DataCollectionOwner::deleteChildDCIs(uint32_t itemId)
{
   disposeChildDCIs(itemId, detachChildDCIs(itemId));
}

// Changes one item in place and marks the owner, but does not commit; that is left to
// applyDCIChanges. The map outputs are filled only for DCO_TYPE_ITEM and stay untouched for other
// kinds and on errors.
uint32_t DataCollectionOwner::updateDCObject(uint32_t itemId, const OVCPMessage &msg, uint32_t *numMaps, uint32_t **mapIndex,
                                             uint32_t **mapId, uint32_t userId)
{
   bool instanceDiscovery = false;
   std::shared_ptr<DCObject> item;
   m_itemsLock.readLock();
   uint32_t result = findItemForUser(itemId, userId, L"updateDCObject", &item);
   if (result == RCC_SUCCESS)
   {
      if (item->getType() == DCO_TYPE_ITEM)
         static_cast<DCItem *>(item.get())->updateFromMessage(msg, numMaps, mapIndex, mapId);
      else
         item->updateFromMessage(msg);
      // Asked after the update, so a message that turns the item into a prototype already counts.
      instanceDiscovery = item->getInstanceDiscoveryMethod() != IDM_NONE;
      if (instanceDiscovery)
         updateInstanceDiscoveryItems(item.get());
   }
   m_itemsLock.unlock();

   if (result == RCC_SUCCESS)
   {
      markItemsChanged(true);
      if (instanceDiscovery)
      {
         LockGuard guard(m_mutex);
         m_instanceDiscoveryChanged = true;
      }
   }
   return result;
}

// The caller holds the item list lock. Both ids must match, the template id being this owner's
// own. Items with the override flag keep their definition, but clients are notified of them too.
void DataCollectionOwner::updateInstanceDiscoveryItems(DCObject *prototype)
{
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      if ((item->getTemplateId() == id) && (item->getTemplateItemId() == prototype->getId()))
      {
         item->updateFromTemplate(prototype);
         NotifyClientsOnDCIUpdate(*this, *item);
      }
   }
}

// The result has one code per id, in the order of the request, and belongs to the caller. If the
// second of three ids is unknown, the codes are success, RCC_INVALID_DCI_ID, success.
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
         // Success means the user may change the item. setStatus may still leave it as it was, if
         // it has that status already or a user disabled it and this is no user change.
         item->setStatus(status, true, userChange);
         results->add(RCC_SUCCESS);
         changed = true;
      }
   }
   m_itemsLock.unlock();
   // Setting the flag is enough, because setStatus marks the owner as modified itself.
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
   // The marks are copied and cleared in one locked step. A change made while the handlers run
   // sets them again and is left for the next call, so none is lost.
   m_itemsChanged = false;
   m_instanceDiscoveryChanged = false;
   m_mutex.unlock();

   // The handlers run after the mutex is released and once per batch: ten marked changes lead to
   // one onDataCollectionChange.
   if (itemsChanged)
   {
      setModified(CHANGE_DATA_COLLECTION);
      onDataCollectionChange();
   }
   if (instanceDiscoveryChanged)
      onInstanceDiscoveryChange();
}
