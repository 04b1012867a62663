// Items made on the first push of a name: a push prototype's pattern over
// metric names captures the instance in its first group, and the item is
// built as instance discovery builds one.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"

#include <ovlog.h>
#include <ovregex.h>
#include <ovstrmap.h>

#include <memory>

static const wchar_t PUSH_INSTANCES_TAG[] = L"poll.instance";
static constexpr size_t PUSH_INSTANCE_LIMIT = 255;

// The push prototypes in list order, each marked busy.
static SharedObjectArray<DCObject> CollectPushPrototypes(const DataCollectionOwner &owner)
{
   SharedObjectArray<DCObject> prototypes = owner.getDCObjectsByFilter(
       [](DCObject *item) { return (item->getInstanceDiscoveryMethod() == IDM_PUSH) && (item->getStatus() != ITEM_STATUS_DISABLED); }, 0);
   for (int i = 0; i < prototypes.size(); i++)
      prototypes.get(i)->setBusyFlag();
   return prototypes;
}

// The instance the prototype's pattern captures from the pushed name.
static bool CaptureInstance(const DataCollectionTarget &target, DCObject *prototype, const wchar_t *name, String *instance)
{
   SharedString pattern = prototype->getInstanceDiscoveryData();
   if (pattern.isEmpty())
      return false;
   WideRegex expression(pattern.cstr(), true);
   if (!expression.isValid())
   {
      ovlog_debug_tag(PUSH_INSTANCES_TAG, 5,
                      L"DataCollectionTarget::createPushDciInstance(%ls [%u]): cannot compile regex \"%ls\" for IDM_PUSH DCO \"%ls\"",
                      target.getName(), target.getId(), pattern.cstr(), prototype->getName().cstr());
      return false;
   }
   return expression.captureGroup(name, 1, PUSH_INSTANCE_LIMIT, instance);
}

std::shared_ptr<DCObject> DataCollectionTarget::createPushDciInstance(const wchar_t *name)
{
   SharedObjectArray<DCObject> prototypes = CollectPushPrototypes(*this);
   bool created = false;
   for (int i = 0; i < prototypes.size(); i++)
   {
      DCObject *prototype = prototypes.get(i);
      String instance;
      if (CaptureInstance(*this, prototype, name, &instance))
      {
         StringMap found;
         found.set(instance, instance);
         std::unique_ptr<StringObjectMap<InstanceDiscoveryData>> filtered(prototype->filterInstanceList(&found));
         if ((filtered != nullptr) && !filtered->isEmpty())
         {
            ovlog_debug_tag(PUSH_INSTANCES_TAG, 5, L"DataCollectionTarget::createPushDciInstance(%ls [%u]): creating new DCO \"%ls\" (instance=\"%ls\")",
                            this->name, id, name, instance.cstr());
            // The item of a name that expands to another text is not found
            // by the pushed name, so every push of it comes here again: its
            // copy is made only for an instance that has no item yet.
            itemsLock().readLock();
            SharedObjectArray<DCObject> existing = getInstanceItems(prototype->getId());
            itemsLock().unlock();
            for (auto entry : *filtered)
            {
               if (!HasInstanceItem(existing, entry.key))
               {
                  createInstanceDCObject(prototype, entry.key, *entry.value);
                  created = true;
               }
            }
         }
         else
         {
            ovlog_debug_tag(PUSH_INSTANCES_TAG, 5,
                            L"DataCollectionTarget::createPushDciInstance(%ls [%u]): instance \"%ls\" filtered out for IDM_PUSH DCO \"%ls\"",
                            this->name, id, instance.cstr(), prototype->getName().cstr());
         }
      }
      prototype->clearBusyFlag();
   }
   return created ? getDCObjectByName(name, 0) : nullptr;
}
