// The walk below an object through the children a user may read, which the
// lists of nodes and of data collection targets below an object share.
// Nothing is collected through an object the user may not read. Each object
// is visited once, so an object reachable along several paths is listed
// once and a loop in stored links ends the walk instead of the stack.
//
// Thread-safety: any thread; each child list is read under its own lock.
#pragma once

#include <ovarray.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>

class NetObj;

// Depth first through readable children not yet visited: add takes each
// that matches; the walk goes on below a match only with intoMatches.
void CollectReadableChildren(const NetObj &parent, uint32_t userId, bool intoMatches, const std::function<bool(NetObj &)> &matches,
                             const std::function<void(const std::shared_ptr<NetObj> &)> &add, std::unordered_set<uint32_t> *visited);

// The IDs of the objects a caller's list already holds, which count as
// visited.
template <typename T> std::unordered_set<uint32_t> ListedIds(const SharedObjectArray<T> &list)
{
   std::unordered_set<uint32_t> ids;
   for (int i = 0; i < list.size(); i++)
      ids.insert(list.get(i)->getId());
   return ids;
}
