// The base of every object in the object tree: its custom attribute map, the hooks that
// subclasses override, and snapshots and lookups of its parents and children under their locks.
#include "ovsrv-nobject.h"

NObject::NObject() : id(0), customAttributes(Ownership::True), parentList(8, 8), childList(0, 32)
{
   name[0] = 0;
   // Queries read an attribute of every object they visit.
   customAttributes.placeEntriesInObjectMemory();
}

NObject::~NObject() = default;

void NObject::customAttributeChanged(const wchar_t *attrName, const wchar_t *value)
{
   customAttributeChanges.fetch_add(1, std::memory_order_release);
   onCustomAttributeChange(attrName, value);
}

void NObject::onCustomAttributeChange(const wchar_t *, const wchar_t *) {}

bool NObject::getObjectAttribute(const wchar_t *, wchar_t **, bool *) const
{
   return false;
}

static std::vector<std::shared_ptr<NObject>> Snapshot(const LinkList &list, WritePreferringRWLock &lock)
{
   lock.readLock();
   std::vector<std::shared_ptr<NObject>> copy(list.begin(), list.end());
   lock.unlock();
   return copy;
}

std::vector<std::shared_ptr<NObject>> NObject::childListSnapshot() const
{
   return Snapshot(childList, childListLock);
}

std::vector<std::shared_ptr<NObject>> NObject::parentListSnapshot() const
{
   return Snapshot(parentList, parentListLock);
}

std::shared_ptr<NObject> NObject::findParent(uint32_t parentId) const
{
   std::shared_ptr<NObject> parent;
   parentListLock.readLock();
   for (const std::shared_ptr<NObject> &p : parentList)
      if (p->id == parentId)
      {
         parent = p;
         break;
      }
   parentListLock.unlock();
   return parent;
}
