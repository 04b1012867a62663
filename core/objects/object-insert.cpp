#include "ovcore-objects-insert.h"
#include "ovcore-object-indexes.h"

void NetObjInsert(const std::shared_ptr<NetObj> &object, bool, bool)
{
   g_idxObjectById.put(object->getId(), object);
   g_idxObjectByGUID.put(object->getGuid().getValue(), object);
}
