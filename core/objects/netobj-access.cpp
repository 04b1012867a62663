#include "ovcore-netobj.h"

#include <memory>

uint64_t NetObj::getUserRights(uint32_t userId) const
{
   if (userId == 0)
      return ACCESS_ALL;

   uint64_t rights;
   if (m_accessList.getUserRights(userId, &rights))
      return rights;
   if (!m_inheritAccessRights)
      return 0;
   if (m_accessList.getCachedUserRights(userId, &rights))
      return rights;

   rights = 0;
   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
      rights |= static_cast<const NetObj &>(*parent).getUserRights(userId);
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
