// The AI assistant's memory entries, deleted per scope; until the assistant is built there are
// none to delete.
#include "ovcore-ai-memory.h"

bool DeleteAIMemoryEntriesByScope(db_handle_t *, int, uint32_t)
{
   return true;
}
