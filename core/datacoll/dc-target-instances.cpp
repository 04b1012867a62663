// The items that stand for the instances of a prototype: kept in line with
// the instances discovery found, and made for new ones (also for pushed
// names). An instance item carries the target as its template and the
// prototype as its template item.
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-ids.h"

#include <ovlog.h>
#include <ovstrmap.h>

#include <memory>

// Reconciles a prototype's instance items with a map of discovered instances. updateInstances
// first walks the existing items under the write lock, removing each matched key from the map, so
// what remains afterwards is new and goes to createInstanceDCObject. An item is matched by its
// key, kept in its discovery data, while its instance name may change freely. Items whose key is
// gone are disabled for a grace period and deleted when it runs out.
static const wchar_t INSTANCE_ITEMS_TAG[] = L"poll.instance";

// Takes no lock itself; both callers here hold the write lock on the item list. The returned array
// holds shared references of its own, so it stays usable when items are deleted from the list.
SharedObjectArray<DCObject> DataCollectionTarget::getInstanceItems(uint32_t prototypeId) const
{
   SharedObjectArray<DCObject> instances;
   const SharedObjectArray<DCObject> &list = items();
   for (int i = 0; i < list.size(); i++)
   {
      DCObject *item = list.get(i);
      if ((item->getTemplateId() == id) && (item->getTemplateItemId() == prototypeId))
         instances.add(list.getShared(i));
   }
   return instances;
}

// Compares keys exactly, case included.
bool DataCollectionTarget::HasInstanceItem(const SharedObjectArray<DCObject> &instanceItems, const wchar_t *key)
{
   for (int i = 0; i < instanceItems.size(); i++)
      if (!wcscmp(instanceItems.get(i)->getInstanceDiscoveryData().cstr(), key))
         return true;
   return false;
}

// The copy and its ids are made while the item list is not held; the list
// is looked at again once it is, since a push of the same instance may have
// made the item meanwhile.
void DataCollectionTarget::createInstanceDCObject(DCObject *prototype, const wchar_t *key, const InstanceDiscoveryData &instance)
{
   SharedString prototypeName = prototype->getName();
   ovlog_debug_tag(INSTANCE_ITEMS_TAG, 5, L"DataCollectionTarget::updateInstances(%ls [%u], %ls [%u]): creating new DCO for instance \"%ls\"", name, id,
                   prototypeName.cstr(), prototype->getId(), key);
   sendPollerMsg(L"      Creating new DCO for instance \"%ls\"\r\n", key);

   uint32_t itemId = CreateUniqueId(IDG_ITEM);
   // Without an id no item is made, and nothing has been allocated yet that would need freeing.
   if (itemId == 0)
      return;
   std::unique_ptr<DCObject> item(prototype->clone());
   // From here the copy is turned from a prototype into a plain item: it no longer discovers or
   // filters, and its discovery data now holds the instance key. The name and key must be set
   // before expandInstance, which works on them.
   item->setFlags(item->getFlags() & ~DCObject::TEMPLATE_OVERRIDE);
   item->setTemplateId(id, prototype->getId());
   item->setInstanceName(instance.getInstanceName().cstr());
   item->setInstanceDiscoveryMethod(IDM_NONE);
   item->setInstanceDiscoveryData(key);
   item->setInstanceFilter(nullptr);
   item->expandInstance();
   item->setRelatedObject(instance.getRelatedObject());
   item->changeBinding(itemId, std::static_pointer_cast<DataCollectionOwner>(self()), false);

   itemsLock().writeLock();
   // The duplicate test and the insertion share one hold of the write lock, so no other thread can
   // add the same key between them.
   bool added = !HasInstanceItem(getInstanceItems(prototype->getId()), key) && addDCObject(item.get(), true, true);
   itemsLock().unlock();
   // Ownership passes to the item list only on success; otherwise the unique pointer destroys the
   // copy.
   if (added)
      item.release();
}

// Days a vanished instance's item is kept.
static int32_t InstanceRetention(const DCObject &item)
{
   // -1 stands for the server-wide setting. Zero is a value of its own and means deletion at the
   // first miss.
   int32_t retention = item.getInstanceRetentionTime();
   return (retention == -1) ? static_cast<int32_t>(g_instanceRetentionTime) : retention;
}

// Returns whether anything changed, and consumes the map: matched keys are gone from it on return.
bool DataCollectionTarget::updateInstances(DCObject *prototype, StringObjectMap<InstanceDiscoveryData> *instances, uint32_t requestId)
{
   SharedString prototypeName = prototype->getName();
   uint32_t prototypeId = prototype->getId();
   bool changed = false;
   IntegerArray<uint32_t> deletionList;

   itemsLock().writeLock();
   SharedObjectArray<DCObject> existing = getInstanceItems(prototypeId);
   for (int i = 0; i < existing.size(); i++)
   {
      DCObject *item = existing.get(i);
      SharedString key = item->getInstanceDiscoveryData();
      InstanceDiscoveryData *found = instances->get(key.cstr());
      if (found == nullptr)
      {
         time_t now = time(nullptr);
         int32_t retention = InstanceRetention(*item);
         // Starts the grace period only once; on later polls the start time is kept, so the period
         // can run out.
         if ((item->getInstanceGracePeriodStart() == 0) && (retention > 0))
         {
            item->setInstanceGracePeriodStart(now);
            item->setStatus(ITEM_STATUS_DISABLED, false, false);
            ovlog_debug_tag(INSTANCE_ITEMS_TAG, 5, L"DataCollectionTarget::updateInstances(%ls [%u], %ls [%u]): instance \"%ls\" not found, grace period started",
                            name, id, prototypeName.cstr(), prototypeId, key.cstr());
            sendPollerMsg(L"      Existing instance \"%ls\" not found, grace period started\r\n", key.cstr());
            changed = true;
         }
         // With a retention of 7 the item goes once more than 604800 seconds have passed since the
         // start. A period started just above has lasted 0 seconds and therefore survives this
         // poll.
         if ((retention <= 0) || (now - item->getInstanceGracePeriodStart() > static_cast<time_t>(retention) * 86400))
         {
            ovlog_debug_tag(INSTANCE_ITEMS_TAG, 5,
                            L"DataCollectionTarget::updateInstances(%ls [%u], %ls [%u]): instance \"%ls\" not found, instance DCO will be deleted", name,
                            id, prototypeName.cstr(), prototypeId, key.cstr());
            sendPollerMsg(L"      Existing instance \"%ls\" not found and will be deleted\r\n", key.cstr());
            deletionList.add(item->getId());
            changed = true;
         }
         continue;
      }

      ovlog_debug_tag(INSTANCE_ITEMS_TAG, 5, L"DataCollectionTarget::updateInstances(%ls [%u], %ls [%u]): instance \"%ls\" found", name, id,
                      prototypeName.cstr(), prototypeId, key.cstr());
      bool notify = false;
      // The item is refreshed from the prototype only when its name changed, and after the new
      // name is set so that the update can use it.
      if (!found->getInstanceName().equals(item->getInstanceName().cstr()))
      {
         item->setInstanceName(found->getInstanceName().cstr());
         item->updateFromTemplate(prototype);
         changed = true;
         notify = true;
      }
      // Only an item with a running grace period is reactivated; one disabled for another reason
      // stays disabled.
      if (item->getInstanceGracePeriodStart() > 0)
      {
         item->setInstanceGracePeriodStart(0);
         item->setStatus(ITEM_STATUS_ACTIVE, false, false);
      }
      if (found->getRelatedObject() != item->getRelatedObject())
      {
         item->setRelatedObject(found->getRelatedObject());
         changed = true;
         notify = true;
      }
      // Has to follow the last use of found, which points into the map. Leaving the key in would
      // make the loop at the end try to create the item again.
      instances->remove(key.cstr());
      if (notify)
         NotifyClientsOnDCIUpdate(*this, *item);
   }

   // Deletion waits until the walk is over but happens under the same hold of the lock, so the
   // items judged above are the ones removed.
   for (int i = 0; i < deletionList.size(); i++)
      deleteDCObject(deletionList.get(i), false, 0);
   itemsLock().unlock();

   // Runs after the unlock because createInstanceDCObject copies the prototype without the list
   // held and takes the write lock itself.
   for (auto instance : *instances)
   {
      createInstanceDCObject(prototype, instance.key, *instance.value);
      changed = true;
   }
   return changed;
}
