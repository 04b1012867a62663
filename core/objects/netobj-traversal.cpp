// Reads of the object tree. Work that calls into the listed objects (their
// locks, the indexes) runs on a snapshot of the list, so the list locks stay
// leaves as the lock order on NObject asks.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-insert.h"

#include <ovtext.h>

#include <unordered_set>

static bool PassesClassFilter(const NObject &object, int classFilter)
{
   return classFilter == -1 || static_cast<const NetObj &>(object).getObjectClass() == classFilter;
}

static SharedObjectArray<NetObj> *SelectByClass(const LinkList &list, WritePreferringRWLock &lock, int classFilter)
{
   auto result = new SharedObjectArray<NetObj>();
   lock.readLock();
   for (int i = 0; i < list.size(); i++)
      if (PassesClassFilter(*list.get(i), classFilter))
         result->add(std::static_pointer_cast<NetObj>(list.getShared(i)));
   lock.unlock();
   return result;
}

static int CountByClass(const LinkList &list, WritePreferringRWLock &lock, int classFilter)
{
   lock.readLock();
   int count = 0;
   if (classFilter == -1)
      count = list.size();
   else
      for (int i = 0; i < list.size(); i++)
         if (PassesClassFilter(*list.get(i), classFilter))
            count++;
   lock.unlock();
   return count;
}

SharedObjectArray<NetObj> *NetObj::getChildren(int classFilter) const
{
   return SelectByClass(childList, childListLock, classFilter);
}

SharedObjectArray<NetObj> *NetObj::getParents(int classFilter) const
{
   return SelectByClass(parentList, parentListLock, classFilter);
}

int NetObj::getChildrenCount(int classFilter) const
{
   return CountByClass(childList, childListLock, classFilter);
}

int NetObj::getParentsCount(int classFilter) const
{
   return CountByClass(parentList, parentListLock, classFilter);
}

int NetObj::getChildrenCount(const std::function<bool(const NetObj &)> &filter) const
{
   int count = 0;
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
      if (filter(static_cast<const NetObj &>(*child)))
         count++;
   return count;
}

// Each object is walked once, so shared subtrees cost nothing twice and a
// loop in the links ends the walk instead of running forever.
static void CollectChildren(const NetObj &object, bool eventSourcesOnly, SharedObjectArray<NetObj> *result,
                            std::unordered_set<uint32_t> *visited)
{
   std::unique_ptr<SharedObjectArray<NetObj>> children(object.getChildren(-1));
   for (int i = 0; i < children->size(); i++)
   {
      std::shared_ptr<NetObj> child = children->getShared(i);
      if (!visited->insert(child->getId()).second)
         continue;
      if (!eventSourcesOnly || IsEventSource(child->getObjectClass()))
         result->add(child);
      CollectChildren(*child, eventSourcesOnly, result, visited);
   }
}

SharedObjectArray<NetObj> *NetObj::getAllChildren(bool eventSourcesOnly) const
{
   auto result = new SharedObjectArray<NetObj>();
   std::unordered_set<uint32_t> visited;
   CollectChildren(*this, eventSourcesOnly, result, &visited);
   return result;
}

bool NetObj::hasAccessibleParents(uint32_t userId, uint64_t accessMask) const
{
   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
      if ((static_cast<const NetObj &>(*parent).getUserRights(userId) & accessMask) == accessMask)
         return true;
   return false;
}

std::shared_ptr<NetObj> NetObj::findChildObject(const wchar_t *childName, int classFilter) const
{
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
      if (PassesClassFilter(*child, classFilter) && !ov_wcsicmp(child->getName(), childName))
         return std::static_pointer_cast<NetObj>(child);
   return nullptr;
}

std::shared_ptr<NetObj> NetObj::findChildNode(const InetAddress &address) const
{
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      auto object = std::static_pointer_cast<NetObj>(child);
      if (object->getObjectClass() == OBJECT_NODE && object->getPrimaryIpAddress().equals(address))
         return object;
   }
   return nullptr;
}

void NetObj::updateObjectIndexes()
{
   NetObjInsert(self(), false, false);
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
      NetObjInsert(std::static_pointer_cast<NetObj>(child), false, false);
}
