// An owner's index of its items by identifier and by name without letter case, rebuilt from the
// list after the owner drops it.
#include "ovcore-datacoll-item-index.h"
#include "ovcore-datacoll-item.h"

#include <cwctype>
#include <wchar.h>

static std::wstring NameKey(const wchar_t *name)
{
   std::wstring key(name);
   for (wchar_t &c : key)
      c = static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
   return key;
}

void DCObjectIndex::invalidate()
{
   LockGuard guard(m_lock);
   m_valid = false;
   m_byId.clear();
   m_byName.clear();
}

void DCObjectIndex::rebuild(const SharedObjectArray<DCObject> &items)
{
   m_byId.clear();
   m_byName.clear();
   for (int i = 0; i < items.size(); i++)
   {
      const std::shared_ptr<DCObject> &item = items.getShared(i);
      m_byId.emplace(item->getId(), item);
      m_byName.emplace(NameKey(item->getName()), item);
   }
   m_valid = true;
}

template <typename Key, typename Check>
std::shared_ptr<DCObject> DCObjectIndex::find(const SharedObjectArray<DCObject> &items,
                                              const std::unordered_map<Key, std::shared_ptr<DCObject>> &map, const Key &key, Check matches)
{
   LockGuard guard(m_lock);
   bool rebuilt = false;
   if (!m_valid)
   {
      rebuild(items);
      rebuilt = true;
   }
   auto entry = map.find(key);
   if ((entry != map.end()) && matches(*entry->second))
      return entry->second;
   if (rebuilt)
      return nullptr;
   // A miss is mostly a name or id no item has; only a rename behind the
   // index's back makes it stale, so the list is searched and the index
   // built again only when the search finds the item.
   for (int i = 0; i < items.size(); i++)
   {
      const std::shared_ptr<DCObject> &item = items.getShared(i);
      if (matches(*item))
      {
         rebuild(items);
         return item;
      }
   }
   return nullptr;
}

std::shared_ptr<DCObject> DCObjectIndex::findById(const SharedObjectArray<DCObject> &items, uint32_t itemId)
{
   return find(items, m_byId, itemId, [itemId](const DCObject &item) { return item.getId() == itemId; });
}

std::shared_ptr<DCObject> DCObjectIndex::findByName(const SharedObjectArray<DCObject> &items, const wchar_t *name)
{
   return find(items, m_byName, NameKey(name), [name](const DCObject &item) { return wcscasecmp(item.getName(), name) == 0; });
}
