// Nodes and items in the state a load leaves them in, for tests that set
// what the load would have found.
#pragma once

#include "lookup-tree.h"

#include <ovcore-datacoll-item.h>

// A node that says which optional tables it found at load.
class LoadedNode : public Node
{
 public:
   LoadedNode(const wchar_t *name, const wchar_t *address) : Node(name, Address(address), 0) {}
   void setRuntimeFlags(uint32_t flags) { m_runtimeFlags = flags; }
};

// A single-value item as it is right after loading: no cache yet.
class LoadedItem : public DCItem
{
 public:
   using DCItem::DCItem;
   void forgetCache()
   {
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      m_cache.clear();
      m_cacheLoaded = false;
   }
};
