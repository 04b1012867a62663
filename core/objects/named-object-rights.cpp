// Whether a user may name an object in a request that acts on another one.
#include "ovcore-objects-named-object-rights.h"

#include "ovcore-objects-lookup.h"

std::shared_ptr<NetObj> FindUnusableNamedObject(uint32_t userId, uint32_t id, uint64_t rights)
{
   if (id == 0)
      return nullptr;
   std::shared_ptr<NetObj> named = FindObjectById(id);
   return ((named != nullptr) && !named->checkAccessRights(userId, rights)) ? named : nullptr;
}
