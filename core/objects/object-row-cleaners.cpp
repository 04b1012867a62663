// The cleaners of other subsystems' rows of deleted objects.
#include "ovcore-objects-row-cleaners.h"

#include "hook-list.h"

static HookList<ObjectRowCleaner> s_objectRowCleaners;

void AddObjectRowCleaner(ObjectRowCleaner cleaner)
{
   s_objectRowCleaners.add(cleaner);
}

bool CleanObjectRows(db_handle_t *hdb, const NetObj &object)
{
   for (ObjectRowCleaner cleaner : s_objectRowCleaners)
      if (!cleaner(hdb, object))
         return false;
   return true;
}
