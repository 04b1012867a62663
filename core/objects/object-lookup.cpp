#include "ovcore-objects-lookup.h"
#include "ovcore-object-indexes.h"

#include <ovtext.h>

static bool IsOfClass(const NetObj &object, int objectClass)
{
   return objectClass == -1 || object.getObjectClass() == objectClass;
}

std::shared_ptr<NetObj> FindObjectById(uint32_t id, int objectClass)
{
   std::shared_ptr<NetObj> object = g_idxObjectById.get(id);
   return (object != nullptr && IsOfClass(*object, objectClass)) ? object : nullptr;
}

std::shared_ptr<NetObj> FindObjectByName(const wchar_t *name, int objectClass)
{
   return g_idxObjectById.find([name, objectClass](NetObj *object)
                               { return IsOfClass(*object, objectClass) && ov_wcsicmp(object->getName(), name) == 0; });
}
