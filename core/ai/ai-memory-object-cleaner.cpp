// A deleted object's AI memory entries go with its rows.
#include "ovcore-ai-memory.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-row-cleaners.h"

static bool DeleteObjectMemory(db_handle_t *hdb, const NetObj &object)
{
   return DeleteAIMemoryEntriesByScope(hdb, AI_MEMORY_SCOPE_OBJECT, object.getId());
}

void RegisterAIMemoryObjectCleaner()
{
   AddObjectRowCleaner(DeleteObjectMemory);
}
