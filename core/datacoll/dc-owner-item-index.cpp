// An owner's index of its items by identifier and by name without letter case, rebuilt from the
// list after the owner drops it or an item's looked-up fields change.
#include "ovcore-datacoll-item-index.h"
#include "ovcore-datacoll-item.h"

#include <cwctype>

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
   m_changes.fetch_add(1);
   m_valid = false;
   m_byId.clear();
   m_byName.clear();
}

void DCObjectIndex::rebuild(const SharedObjectArray<DCObject> &items)
{
   // Read before the names: a change while they are read leaves the count
   // ahead of what is seen here, so the next lookup builds again.
   m_changesSeen = m_changes.load();
   m_byId.clear();
   m_byName.clear();
   for (int i = 0; i < items.size(); i++)
   {
      const std::shared_ptr<DCObject> &item = items.getShared(i);
      m_byId.emplace(item->getId(), item);
      m_byName[NameKey(item->getName())].push_back(item);
   }
   m_valid = true;
}

std::shared_ptr<DCObject> DCObjectIndex::findById(const SharedObjectArray<DCObject> &items, uint32_t itemId)
{
   LockGuard guard(m_lock);
   bool rebuilt = false;
   if (!m_valid)
   {
      rebuild(items);
      rebuilt = true;
   }
   auto entry = m_byId.find(itemId);
   if ((entry != m_byId.end()) && (entry->second->getId() == itemId))
      return entry->second;
   if (rebuilt)
      return nullptr;
   // An item can take a new id behind the index's back, so a miss or a
   // stale hit is searched in the list, and the index built again only when
   // the search finds the item.
   for (int i = 0; i < items.size(); i++)
   {
      const std::shared_ptr<DCObject> &item = items.getShared(i);
      if (item->getId() == itemId)
      {
         rebuild(items);
         return item;
      }
   }
   return nullptr;
}

std::shared_ptr<DCObject> DCObjectIndex::findByName(const SharedObjectArray<DCObject> &items, const wchar_t *name,
                                                    const std::function<bool(DCObject *)> &accept)
{
   LockGuard guard(m_lock);
   if (!m_valid || (m_changesSeen != m_changes.load()))
      rebuild(items);
   auto entry = m_byName.find(NameKey(name));
   if (entry == m_byName.end())
      return nullptr;
   for (const std::shared_ptr<DCObject> &item : entry->second)
      if (accept(item.get()))
         return item;
   return nullptr;
}
