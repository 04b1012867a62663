#include "ovcore-objects-insert.h"
#include "ovcore-object-indexes.h"

void NetObjDeleteFromIndexes(const NetObj &object)
{
   g_idxObjectByGUID.remove(object.getGuid().getValue());
}
