// Finding objects by ID (optionally of a class or classes), by GUID and by filter, reading one in
// place, the name of an object ID, and the local management node.
#include "ovcore-objects-class-index.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"
#include "object-lookup-filters.h"

#include <algorithm>

// Hot lookups return the reference they were given rather than a copy of
// it: each copy is two atomic operations on a count other readers share.
static std::shared_ptr<NetObj> OfClass(std::shared_ptr<NetObj> object, int objectClass)
{
   if (object != nullptr && !IsOfClass(*object, objectClass))
      object.reset();
   return object;
}

std::shared_ptr<NetObj> FindObjectById(uint32_t id, int objectClass)
{
   return OfClass(ObjectIndexOfClass(objectClass).get(id), objectClass);
}

std::shared_ptr<NetObj> FindObjectById(uint32_t id, std::initializer_list<int> classes)
{
   std::shared_ptr<NetObj> object = g_idxObjectById.get(id);
   if (object != nullptr && std::find(classes.begin(), classes.end(), object->getObjectClass()) == classes.end())
      object.reset();
   return object;
}

bool ReadObjectById(uint32_t id, void (*reader)(const NetObj &object, void *context), void *context)
{
   return g_idxObjectById.readValue(id, [reader, context](NetObj *object) { reader(*object, context); });
}

std::shared_ptr<NetObj> FindObjectByGUID(const uuid &guid, int objectClass)
{
   return OfClass(g_idxObjectByGUID.get(guid.getValue()), objectClass);
}

const wchar_t *GetObjectName(uint32_t id, const wchar_t *defaultName)
{
   std::shared_ptr<NetObj> object = g_idxObjectById.get(id);
   return (object != nullptr) ? object->getName() : defaultName;
}

std::shared_ptr<NetObj> FindObject(std::function<bool(NetObj *)> filter, int objectClass)
{
   return ObjectIndexOfClass(objectClass).find([&filter, objectClass](NetObj *object)
                                               { return IsOfClass(*object, objectClass) && filter(object); });
}

std::shared_ptr<NetObj> FindObject(bool (*comparator)(NetObj *, void *), void *context, int objectClass)
{
   return FindObject([comparator, context](NetObj *object) { return comparator(object, context); }, objectClass);
}

uint32_t FindLocalMgmtNode()
{
   std::shared_ptr<NetObj> node = g_idxNodeById.find([](NetObj *object) { return object->isLocalManagement(); });
   return (node != nullptr) ? node->getId() : 0;
}
