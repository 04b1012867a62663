// Links between objects: adding and removing parents and children under their locks, the
// attributes a new child inherits or a removed parent takes away, and walks up and down the tree.
#include "ovsrv-nobject.h"

#include <algorithm>
#include <utility>

static bool AddUnique(LinkList &list, WritePreferringRWLock &lock, const std::shared_ptr<NObject> &object)
{
   lock.writeLock();
   bool added = list.add(object);
   lock.unlock();
   return added;
}

// The removed reference is handed back so that it is released after the
// lock: dropping the last reference may destroy the object.
static std::shared_ptr<NObject> RemoveFirst(LinkList &list, WritePreferringRWLock &lock, uint32_t objectId)
{
   lock.writeLock();
   std::shared_ptr<NObject> removed = list.remove(objectId);
   lock.unlock();
   return removed;
}

static bool ContainsId(const LinkList &list, WritePreferringRWLock &lock, uint32_t objectId)
{
   lock.readLock();
   bool found = list.contains(objectId);
   lock.unlock();
   return found;
}

static StringBuffer ListIds(const LinkList &list, WritePreferringRWLock &lock)
{
   StringBuffer ids;
   lock.readLock();
   for (const std::shared_ptr<NObject> &o : list)
   {
      if (!ids.isEmpty())
         ids.append(L' ');
      ids.append(o->getId());
   }
   lock.unlock();
   return ids;
}

void NObject::addChildReference(const std::shared_ptr<NObject> &child)
{
   if (child->id == id || !AddUnique(childList, childListLock, child))
      return;

   // Held while the attributes go down, so that a change made meanwhile
   // reaches the new child after them, not before.
   LockGuard propagation(propagationLock);
   std::vector<std::pair<String, CustomAttribute>> inheritable;
   customAttributeLock.lock();
   for (KeyValuePair<CustomAttribute> a : customAttributes)
      if (a.value->isInheritable())
         inheritable.emplace_back(a.key, CustomAttribute(a.value->value, originOf(*a.value), a.value->flags & CAF_JSON));
   customAttributeLock.unlock();

   for (const auto &[attrName, attr] : inheritable)
      child->setInheritedCustomAttribute(attrName, attr.value, attr.flags, attr.sourceObject, false);
}

void NObject::addParentReference(const std::shared_ptr<NObject> &parent)
{
   if (parent->id != id)
      AddUnique(parentList, parentListLock, parent);
}

void NObject::deleteChildReference(uint32_t childId)
{
   RemoveFirst(childList, childListLock, childId);
}

void NObject::deleteParentReference(uint32_t parentId)
{
   std::shared_ptr<NObject> removed = RemoveFirst(parentList, parentListLock, parentId);
   if (removed == nullptr)
      return;

   // Candidates are read under the attribute lock, but whether their origin
   // is still above this object is asked after it: that walks other objects.
   std::vector<std::pair<String, uint32_t>> candidates;
   customAttributeLock.lock();
   for (KeyValuePair<CustomAttribute> a : customAttributes)
      if (a.value->isConflict() || a.value->isInherited())
         candidates.emplace_back(a.key, a.value->isConflict() ? 0 : a.value->sourceObject);
   customAttributeLock.unlock();

   for (const auto &[attrName, source] : candidates)
      if (source == 0 || !isParent(source))
         updateOrDeleteCustomAttributeOnParentRemove(attrName, parentId);
}

bool NObject::isDirectChild(uint32_t childId) const
{
   return ContainsId(childList, childListLock, childId);
}

bool NObject::isDirectParent(uint32_t parentId) const
{
   return ContainsId(parentList, parentListLock, parentId);
}

bool NObject::listsParent(uint32_t parentId) const
{
   return parentList.contains(parentId);
}

bool NObject::isChild(uint32_t childId) const
{
   std::vector<std::shared_ptr<NObject>> children = childListSnapshot();
   for (const std::shared_ptr<NObject> &c : children)
      if (c->id == childId)
         return true;
   for (const std::shared_ptr<NObject> &c : children)
      if (c->isChild(childId))
         return true;
   return false;
}

bool NObject::isParent(uint32_t parentId) const
{
   std::vector<std::shared_ptr<NObject>> parents = parentListSnapshot();
   for (const std::shared_ptr<NObject> &p : parents)
      if (p->id == parentId)
         return true;
   for (const std::shared_ptr<NObject> &p : parents)
      if (p->isParent(parentId))
         return true;
   return false;
}

std::vector<uint32_t> NObject::getAncestorIds() const
{
   std::vector<uint32_t> ids;
   std::vector<std::shared_ptr<NObject>> pending = parentListSnapshot();
   while (!pending.empty())
   {
      std::shared_ptr<NObject> parent = std::move(pending.back());
      pending.pop_back();
      if (std::find(ids.begin(), ids.end(), parent->id) != ids.end())
         continue;
      ids.push_back(parent->id);
      std::vector<std::shared_ptr<NObject>> above = parent->parentListSnapshot();
      pending.insert(pending.end(), above.begin(), above.end());
   }
   std::sort(ids.begin(), ids.end());
   return ids;
}

StringBuffer NObject::dbgGetChildList() const
{
   return ListIds(childList, childListLock);
}

StringBuffer NObject::dbgGetParentList() const
{
   return ListIds(parentList, parentListLock);
}
