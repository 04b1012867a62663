// An owner of items: its creation, the queued apply and removal of its items on the targets
// below it, and binding its items to itself.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-template-updates.h"

#include <ovtext.h>

#include <ctime>

DataCollectionOwner::DataCollectionOwner() = default;

DataCollectionOwner::DataCollectionOwner(const wchar_t *name, const uuid &guid)
{
   m_status = STATUS_NORMAL;
   wcslcpy(this->name, name, NAME_SIZE);
   m_creationTime = time(nullptr);
   m_isUnpublished = true;
   // A null guid leaves the member as the base class set it.
   if (!guid.isNull())
      this->guid = guid;
}

// Children that are not data collection targets are skipped. Each task holds a shared pointer to
// this owner, so the owner stays alive until the queued task is done with it.
void DataCollectionOwner::queueUpdate()
{
   std::shared_ptr<DataCollectionOwner> source = std::static_pointer_cast<DataCollectionOwner>(self());
   std::unique_ptr<SharedObjectArray<NetObj>> children(getChildren(-1));
   for (const std::shared_ptr<NetObj> &child : *children)
   {
      if (child->isDataCollectionTarget())
         g_templateUpdateQueue.put(new TemplateUpdateTask{source, child->getId(), TEMPLATE_UPDATE_APPLY, false});
   }
}

void DataCollectionOwner::queueRemoveFromTarget(uint32_t targetId, bool removeDCI)
{
   g_templateUpdateQueue.put(
       new TemplateUpdateTask{std::static_pointer_cast<DataCollectionOwner>(self()), targetId, TEMPLATE_UPDATE_REMOVE, removeDCI});
}

// The first decision wins, because the exchange succeeds only while the value is still -1. After a
// call with true has stored 1, a later call with false changes nothing, even from another thread.
void DataCollectionOwner::decideDeletionRemovesItems(bool removeItems)
{
   int32_t undecided = -1;
   m_deletionRemovesItems.compare_exchange_strong(undecided, removeItems ? 1 : 0);
}

void DataCollectionOwner::associateItems()
{
   std::shared_ptr<DataCollectionOwner> owner = std::static_pointer_cast<DataCollectionOwner>(self());
   // The shared lock suffices, as the items are rebound but the list itself is not changed.
   m_itemsLock.readLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
      item->changeBinding(0, owner, false);
   m_itemsLock.unlock();
}
