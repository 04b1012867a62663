// The object lists of the index of objects by ID: every object a filter accepts, in a new array
// or added to the caller's.
#include "ovcore-objects-index.h"

std::unique_ptr<SharedObjectArray<NetObj>> ObjectIndex::getObjects(bool (*filter)(NetObj *, void *), void *context)
{
   auto objects = std::make_unique<SharedObjectArray<NetObj>>(static_cast<int>(size()), 16);
   getObjects(objects.get(), filter, context);
   return objects;
}

std::unique_ptr<SharedObjectArray<NetObj>> ObjectIndex::getObjects(std::function<bool(NetObj *)> filter)
{
   auto objects = std::make_unique<SharedObjectArray<NetObj>>(static_cast<int>(size()), 16);
   getObjects(objects.get(), std::move(filter));
   return objects;
}

void ObjectIndex::getObjects(SharedObjectArray<NetObj> *destination, bool (*filter)(NetObj *, void *), void *context)
{
   forEachSlot(
       [=](std::shared_ptr<NetObj> *slot)
       {
          if (filter == nullptr || filter(slot->get(), context))
             destination->add(*slot);
          return true;
       });
}

void ObjectIndex::getObjects(SharedObjectArray<NetObj> *destination, std::function<bool(NetObj *)> filter)
{
   forEachSlot(
       [&](std::shared_ptr<NetObj> *slot)
       {
          if (filter(slot->get()))
             destination->add(*slot);
          return true;
       });
}
