// Copying a template's items onto a target and keeping the copies in step.
// The template's item list is read-held while each item is merged under the
// target's write lock, so the lock order is template list, then target
// list; templates and targets are different objects, and a cluster's own
// propagation to its members is queued, never nested.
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

   IntegerArray<uint32_t> templateItemIds;
   m_itemsLock.readLock();
   ovlog_debug_tag(DEBUG_TAG_TEMPLATES, 4, L"Apply %d metric items from template \"%ls\" to target \"%ls\"", m_items.size(), name,
                   target->getName());
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      templateItemIds.add(item->getId());
      target->applyTemplateItem(id, item.get());
   }
   m_itemsLock.unlock();

   target->cleanDeletedTemplateItems(id, templateItemIds);
   target->onDataCollectionChange();
   return true;
}

bool DataCollectionTarget::applyTemplateItem(uint32_t templateId, DCObject *templateItem)
{
   bool applied = true;
   m_itemsLock.writeLock();
   ovlog_debug_tag(L"obj.dc", 5, L"Applying data collection object \"%ls\" to target \"%ls\"", templateItem->getName().cstr(), name);
   uint32_t templateItemId = templateItem->getId();
   std::shared_ptr<DCObject> copy =
       getDCObjectByFilter([templateId, templateItemId](DCObject *candidate)
                           { return (candidate->getTemplateId() == templateId) && (candidate->getTemplateItemId() == templateItemId); },
                           0, false);
   if (copy != nullptr)
   {
      copy->updateFromTemplate(templateItem);
      NotifyClientsOnDCIUpdate(*this, *copy);
      if (copy->getInstanceDiscoveryMethod() != IDM_NONE)
         updateInstanceDiscoveryItems(copy.get());
   }
   else
   {
      DCObject *clone = templateItem->clone();
      clone->setFlags(clone->getFlags() & ~DCObject::TEMPLATE_OVERRIDE);
      clone->setTemplateId(templateId, templateItemId);
      clone->changeBinding(CreateUniqueId(IDG_ITEM), std::static_pointer_cast<DataCollectionOwner>(self()), true);
      applied = addDCObject(clone, true, true);
      if (!applied)
         delete clone;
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
