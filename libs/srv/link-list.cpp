// The list of an object's parents or children: each id once, walked while short and indexed by
// a set of ids once long.
#include "ovsrv-link-list.h"

#include "ovsrv-nobject.h"

// Keeps the links in an array and, only while that is longer than WALKED_SIZE, a set of their ids,
// so that contains and add need no walk on a long list. The set must mirror the array, so whatever
// changes one has to change the other. This walk gives -1 for an absent id.
int LinkList::position(uint32_t id) const
{
   for (int i = 0; i < m_objects.size(); i++)
      if (m_objects.get(i)->getId() == id)
         return i;
   return -1;
}

bool LinkList::contains(uint32_t id) const
{
   return (m_ids != nullptr) ? (m_ids->count(id) != 0) : (position(id) >= 0);
}

bool LinkList::add(const std::shared_ptr<NObject> &object)
{
   uint32_t id = object->getId();
   if (contains(id))
      return false;
   m_objects.add(object);
   if (m_ids != nullptr)
   {
      m_ids->insert(id);
   }
   else if (m_objects.size() > WALKED_SIZE)
   {
      // The new object is already in the array, so the set starts complete.
      m_ids = std::make_unique<std::unordered_set<uint32_t>>();
      for (const std::shared_ptr<NObject> &o : m_objects)
         m_ids->insert(o->getId());
   }
   return true;
}

std::shared_ptr<NObject> LinkList::remove(uint32_t id)
{
   if ((m_ids != nullptr) && (m_ids->count(id) == 0))
      return nullptr;
   int i = position(id);
   if (i < 0)
      return nullptr;
   std::shared_ptr<NObject> removed = m_objects.getShared(i);
   m_objects.remove(i);
   // At WALKED_SIZE the whole set goes, so the id needs no erasing.
   if (m_objects.size() <= WALKED_SIZE)
      m_ids.reset();
   else if (m_ids != nullptr)
      m_ids->erase(id);
   return removed;
}

std::vector<std::shared_ptr<NObject>> LinkList::take()
{
   std::vector<std::shared_ptr<NObject>> objects(m_objects.begin(), m_objects.end());
   clear();
   return objects;
}

void LinkList::clear()
{
   m_objects.clear();
   m_ids.reset();
}
