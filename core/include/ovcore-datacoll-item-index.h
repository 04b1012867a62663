// An owner's items by identifier and by name (letter case ignored), so that
// values arriving by the thousand from agents find their item without a
// walk of the whole list each.
//
// The index is a cache of the list: the owner drops it whenever it adds or
// removes items, and it is built again on the next lookup. It counts those
// changes and every change of an item's looked-up fields that the item
// reports (DCObject::noteLookupChange); the name side is built again when
// the count moved since it was built, so a miss by name is believed. A hit
// or miss by id is checked against the list. The items of one name keep
// their list order.
//
// Thread-safety: every call holds the owner's item list lock (shared or
// exclusive); a mutex of its own lets concurrent readers build it.
#pragma once

#include <ovarray.h>
#include <ovmutex.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class DCObject;

class DCObjectIndex
{
 public:
   std::shared_ptr<DCObject> findById(const SharedObjectArray<DCObject> &items, uint32_t itemId);
   // The first item of the name, in list order, that the filter accepts.
   std::shared_ptr<DCObject> findByName(const SharedObjectArray<DCObject> &items, const wchar_t *name,
                                        const std::function<bool(DCObject *)> &accept);
   // Items were added or removed.
   void invalidate();
   // An item's name, status, origin, instance discovery or template changed.
   void noteItemChange() { m_changes.fetch_add(1); }
   // Moves with every add, removal and item change: a lookup's answer holds
   // while it stands still.
   uint64_t changeCount() const { return m_changes.load(); }

 private:
   void rebuild(const SharedObjectArray<DCObject> &items);

   Mutex m_lock;
   std::atomic<uint64_t> m_changes{0};
   bool m_valid = false;
   uint64_t m_changesSeen = 0;
   std::unordered_map<uint32_t, std::shared_ptr<DCObject>> m_byId;
   std::unordered_map<std::wstring, std::vector<std::shared_ptr<DCObject>>> m_byName;
};
