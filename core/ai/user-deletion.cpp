// A deleted user's entries in the AI assistant's memory are deleted with it.
#include "ovcore-ai-memory.h"
#include "ovcore-security-users.h"

#include <ovdb.h>

static void DeleteUserMemory(uint32_t id)
{
   if ((id & GROUP_FLAG) != 0)
      return;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DeleteAIMemoryEntriesByScope(hdb, AI_MEMORY_SCOPE_USER, id);
   DBConnectionPoolReleaseConnection(hdb);
}

static const bool s_aiMemoryCleanupRegistered = (AddUserDeletionHook(DeleteUserMemory), true);
