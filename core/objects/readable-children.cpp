// The depth-first walk through the children of an object that a user may
// read, each visited once.
#include "ovcore-objects-readable-children.h"

#include "ovcore-objects-netobj.h"

void CollectReadableChildren(const NetObj &parent, uint32_t userId, bool intoMatches, const std::function<bool(NetObj &)> &matches,
                             const std::function<void(const std::shared_ptr<NetObj> &)> &add, std::unordered_set<uint32_t> *visited)
{
   std::unique_ptr<SharedObjectArray<NetObj>> children(parent.getChildren(-1));
   for (const std::shared_ptr<NetObj> &child : *children)
   {
      if (!child->checkAccessRights(userId, ACCESS_READ) || !visited->insert(child->getId()).second)
         continue;
      bool matched = matches(*child);
      if (matched)
         add(child);
      if (!matched || intoMatches)
         CollectReadableChildren(*child, userId, intoMatches, matches, add, visited);
   }
}
