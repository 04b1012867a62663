// An owner's items by identifier and by name (letter case ignored), so that
// values arriving by the thousand from agents find their item without a
// walk of the whole list each.
//
// The index is a cache of the list: the owner drops it whenever it adds or
// removes items, and it is built again on the next lookup. Items may be
// renamed behind its back, so every hit is checked against the item itself
// and a miss or a stale hit searches the list before it is believed (the
// index is built again when the search finds the item); where two items
// share a name the first in list order wins.
//
// Thread-safety: every call holds the owner's item list lock (shared or
// exclusive); a mutex of its own lets concurrent readers build it.
#pragma once

#include <ovarray.h>
#include <ovmutex.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class DCObject;

class DCObjectIndex
{
 public:
   std::shared_ptr<DCObject> findById(const SharedObjectArray<DCObject> &items, uint32_t itemId);
   std::shared_ptr<DCObject> findByName(const SharedObjectArray<DCObject> &items, const wchar_t *name);
   void invalidate();

 private:
   template <typename Key, typename Check>
   std::shared_ptr<DCObject> find(const SharedObjectArray<DCObject> &items, const std::unordered_map<Key, std::shared_ptr<DCObject>> &map,
                                  const Key &key, Check matches);
   void rebuild(const SharedObjectArray<DCObject> &items);

   Mutex m_lock;
   bool m_valid = false;
   std::unordered_map<uint32_t, std::shared_ptr<DCObject>> m_byId;
   std::unordered_map<std::wstring, std::shared_ptr<DCObject>> m_byName;
};
