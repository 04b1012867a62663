// Who may use an object tool: its access list of users and groups.
#include "object-tool-store.h"
#include "ovcore-config-tools-server-commands.h"

#include <vector>

bool CheckObjectToolAccess(uint32_t toolId, uint32_t userId)
{
   if (userId == 0)
      return true;
   std::vector<uint32_t> entries;
   return LoadAccessList(toolId, &entries) && AccessListAdmits(entries, userId);
}
