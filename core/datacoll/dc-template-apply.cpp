// Copying a template's items onto a target and keeping the copies in step.
// A new copy is made, and its ids taken, while neither item list is held:
// an id may wait for the database's write turn, and the holder of that turn,
// saving the template or the target, waits for the list's lock. The
// template's list is read only long enough to take its items; a cluster's
// own propagation to its members is queued, never nested.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-ids.h"

#include <ovlog.h>

static const wchar_t DEBUG_TAG_TEMPLATES[] = L"dc.templates";

bool DataCollectionOwner::applyToTarget(const std::shared_ptr<DataCollectionTarget> &target)
{
   if (!isDirectChild(target->getId()) && !NetObj::linkObjects(self(), target))
      return false;

   m_itemsLock.readLock();
   SharedObjectArray<DCObject> templateItems(m_items);
   m_itemsLock.unlock();
   ovlog_debug_tag(DEBUG_TAG_TEMPLATES, 4, L"Apply %d metric items from template \"%ls\" to target \"%ls\"", templateItems.size(), name,
                   target->getName());
   IntegerArray<uint32_t> templateItemIds;
   for (const std::shared_ptr<DCObject> &item : templateItems)
   {
      templateItemIds.add(item->getId());
      target->applyTemplateItem(id, item.get());
   }

   target->cleanDeletedTemplateItems(id, templateItemIds);
   target->onDataCollectionChange();
   return true;
}

// The copy is made bound to this target and with ids of its own, or null
// when an id is refused.
static std::unique_ptr<DCObject> NewTemplateCopy(const std::shared_ptr<DataCollectionOwner> &target, uint32_t templateId,
                                                 const DCObject &templateItem)
{
   uint32_t itemId = CreateUniqueId(IDG_ITEM);
   if (itemId == 0)
      return nullptr;
   std::unique_ptr<DCObject> clone(templateItem.clone());
   clone->setFlags(clone->getFlags() & ~DCObject::TEMPLATE_OVERRIDE);
   clone->setTemplateId(templateId, templateItem.getId());
   clone->changeBinding(itemId, target, true);
   return clone;
}

// The caller holds the target's item list lock.
static std::shared_ptr<DCObject> FindTemplateCopy(const DataCollectionTarget &target, uint32_t templateId, uint32_t templateItemId)
{
   return target.getDCObjectByFilter([templateId, templateItemId](DCObject *candidate)
                              { return (candidate->getTemplateId() == templateId) && (candidate->getTemplateItemId() == templateItemId); },
                              0, false);
}

// A copy missing under the lock is made with the lock released and looked
// for again: another apply may have added one meanwhile.
bool DataCollectionTarget::applyTemplateItem(uint32_t templateId, DCObject *templateItem)
{
   uint32_t templateItemId = templateItem->getId();
   std::unique_ptr<DCObject> clone;
   m_itemsLock.writeLock();
   std::shared_ptr<DCObject> copy = FindTemplateCopy(*this, templateId, templateItemId);
   if (copy == nullptr)
   {
      m_itemsLock.unlock();
      clone = NewTemplateCopy(std::static_pointer_cast<DataCollectionOwner>(self()), templateId, *templateItem);
      if (clone == nullptr)
         return false;
      m_itemsLock.writeLock();
      copy = FindTemplateCopy(*this, templateId, templateItemId);
   }
   ovlog_debug_tag(L"obj.dc", 5, L"Applying data collection object \"%ls\" to target \"%ls\"", templateItem->getName().cstr(), name);
   bool applied = true;
   if (copy != nullptr)
   {
      copy->updateFromTemplate(templateItem);
      NotifyClientsOnDCIUpdate(*this, *copy);
      if (copy->getInstanceDiscoveryMethod() != IDM_NONE)
         updateInstanceDiscoveryItems(copy.get());
   }
   else
   {
      applied = addDCObject(clone.get(), true, true);
      if (applied)
         clone.release();
   }
   m_itemsLock.unlock();
   if (applied)
      setModified(CHANGE_DATA_COLLECTION, false);
   return applied;
}

// Copies whose template item the list lacks: those with TEMPLATE_OVERRIDE
// become the target's own, the others are deleted.
void DataCollectionTarget::cleanDeletedTemplateItems(uint32_t templateId, const IntegerArray<uint32_t> &templateItemIds)
{
   IntegerArray<uint32_t> deleted;
   bool freed = false;
   m_itemsLock.writeLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      if ((item->getTemplateId() != templateId) || templateItemIds.contains(item->getTemplateItemId()))
         continue;
      if (!(item->getFlags() & DCObject::TEMPLATE_OVERRIDE))
      {
         deleted.add(item->getId());
         continue;
      }
      ovlog_debug_tag(
          DEBUG_TAG_TEMPLATES, 5,
          L"DataCollectionTarget::cleanDeletedTemplateItems(%ls [%u]): DCI \"%ls\" [%u] has template override flag, kept as standalone",
          name, id, item->getName().cstr(), item->getId());
      item->setTemplateId(0, 0);
      item->setFlags(item->getFlags() & ~DCObject::TEMPLATE_OVERRIDE);
      NotifyClientsOnDCIUpdate(*this, *item);
      freed = true;
   }
   for (uint32_t itemId : deleted)
      deleteDCObject(itemId, false, 0, nullptr, nullptr);
   m_itemsLock.unlock();
   if (freed)
      setModified(CHANGE_DATA_COLLECTION, false);
}

void DataCollectionTarget::onTemplateRemove(const std::shared_ptr<DataCollectionOwner> &source, bool removeDCI)
{
   uint32_t templateId = source->getId();
   IntegerArray<uint32_t> copies;
   m_itemsLock.writeLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      if (item->getTemplateId() != templateId)
         continue;
      if (removeDCI)
      {
         copies.add(item->getId());
         continue;
      }
      item->setTemplateId(0, 0);
      item->setFlags(item->getFlags() & ~DCObject::TEMPLATE_OVERRIDE);
   }
   for (uint32_t itemId : copies)
      deleteDCObject(itemId, false, 0, nullptr, nullptr);
   m_itemsLock.unlock();
}
