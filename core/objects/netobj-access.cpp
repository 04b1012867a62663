// A user's rights on an object: its own access list, else the rights inherited from the parents,
// walked once per object and cached; changing an access list empties the caches of the subtree.
#include "ovcore-objects-netobj.h"

#include <memory>
#include <optional>
#include <unordered_map>

// One walk for one user's inherited rights: each object is walked once, so
// a loop of parents in a stored tree ends the walk. An object met again
// while its own parents are still walked adds nothing its first visit will
// not; but what the objects between computed without it is partial, so
// once a loop was met only the object asked caches its answer.
struct NetObj::RightsWalk
{
   const NetObj *asked;
   std::unordered_map<uint32_t, std::optional<uint64_t>> rights; // empty while an object's parents are walked
   bool metLoop = false;
};

uint64_t NetObj::getUserRights(uint32_t userId) const
{
   if (userId == 0)
      return ACCESS_ALL;
   RightsWalk walk{this};
   return walkUserRights(userId, &walk);
}

uint64_t NetObj::walkUserRights(uint32_t userId, RightsWalk *walk) const
{
   uint64_t rights;
   if (m_accessList.getUserRights(userId, &rights))
      return rights;
   if (!m_inheritAccessRights)
      return 0;
   if (m_accessList.getCachedUserRights(userId, &rights))
      return rights;

   auto [visit, firstVisit] = walk->rights.emplace(id, std::nullopt);
   if (!firstVisit)
   {
      if (visit->second.has_value())
         return *visit->second;
      walk->metLoop = true;
      return 0;
   }
   rights = 0;
   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
      rights |= static_cast<const NetObj &>(*parent).walkUserRights(userId, walk);
   walk->rights[id] = rights;
   if (!walk->metLoop || (this == walk->asked))
      m_accessList.addElement(userId, rights, true);
   return rights;
}

bool NetObj::checkAccessRights(uint32_t userId, uint64_t requiredRights) const
{
   return (getUserRights(userId) & requiredRights) == requiredRights;
}

void NetObj::setUserAccess(uint32_t userId, uint64_t rights)
{
   if (!m_accessList.addElement(userId, rights, false))
      return;
   onAccessListChange();
}

void NetObj::dropUserAccess(uint32_t userId)
{
   if (!m_accessList.deleteElement(userId))
      return;
   onAccessListChange();
}

// Marked for the syncer without a change notification: the clients learn
// of it through notifyClientsOnAccessChange, which also covers the subtree.
void NetObj::onAccessListChange()
{
   setModified(CHANGE_ACCESS_LIST, false);
   clearInheritedAccessCache();
   notifyClientsOnAccessChange();
}

// Through the subtree's objects, each once: a parent loop in a stored tree
// must not recurse for ever.
void NetObj::clearInheritedAccessCache()
{
   m_accessList.clearCache();
   std::unique_ptr<SharedObjectArray<NetObj>> subtree(getAllChildren(false));
   for (const std::shared_ptr<NetObj> &child : *subtree)
      child->m_accessList.clearCache();
}
