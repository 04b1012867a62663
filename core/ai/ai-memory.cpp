#include "ovcore-ai-memory.h"

bool DeleteAIMemoryEntriesByScope(db_handle_t *, int, uint32_t)
{
   return true;
}
