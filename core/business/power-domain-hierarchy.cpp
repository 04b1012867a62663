// The facility rule of power domains: a domain that belongs to facilities
// lies only below domains whose facilities are among its own, checked for
// the domain being bound and every domain below it, with the proposed link
// counted as made.
#include "ovcore-business-powerdomain.h"

#include <ovrcc.h>

#include <deque>
#include <memory>
#include <set>
#include <vector>

namespace
{
// The hierarchy as it would be with one more link, child below parent;
// the objects met stay referenced for the length of the check.
class ProposedHierarchy
{
 public:
   ProposedHierarchy(const NetObj &child, const NetObj &parent) : m_child(child), m_parent(parent) {}

   // The direct parents of the class, the proposed one included.
   std::vector<const NetObj *> parents(const NetObj &object, int objectClass)
   {
      std::vector<const NetObj *> result;
      std::unique_ptr<SharedObjectArray<NetObj>> found(object.getParents(objectClass));
      for (int i = 0; i < found->size(); i++)
      {
         m_held.push_back(found->getShared(i));
         result.push_back(found->get(i));
      }
      if ((object.getId() == m_child.getId()) && (m_parent.getObjectClass() == objectClass))
         result.push_back(&m_parent);
      return result;
   }

   std::vector<const NetObj *> childDomains(const NetObj &object)
   {
      std::vector<const NetObj *> result;
      std::unique_ptr<SharedObjectArray<NetObj>> found(object.getChildren(OBJECT_POWERDOMAIN));
      for (int i = 0; i < found->size(); i++)
      {
         m_held.push_back(found->getShared(i));
         result.push_back(found->get(i));
      }
      return result;
   }

   // Every facility above a domain met on the way up from the domain
   // through power domains must be one of the domain's own.
   bool passesFacilityRule(const NetObj &domain)
   {
      std::set<uint32_t> own;
      for (const NetObj *facility : parents(domain, OBJECT_FACILITY))
         own.insert(facility->getId());
      if (own.empty())
         return true;
      std::set<uint32_t> visited = {domain.getId()};
      std::deque<const NetObj *> pending = {&domain};
      while (!pending.empty())
      {
         const NetObj *current = pending.front();
         pending.pop_front();
         for (const NetObj *above : parents(*current, OBJECT_POWERDOMAIN))
         {
            if (!visited.insert(above->getId()).second)
               continue;
            for (const NetObj *facility : parents(*above, OBJECT_FACILITY))
            {
               if (own.count(facility->getId()) == 0)
                  return false;
            }
            pending.push_back(above);
         }
      }
      return true;
   }

 private:
   const NetObj &m_child;
   const NetObj &m_parent;
   std::vector<std::shared_ptr<NetObj>> m_held;
};
} // namespace

uint32_t PowerDomain::validateParent(const NetObj &parent) const
{
   if ((parent.getObjectClass() != OBJECT_FACILITY) && (parent.getObjectClass() != OBJECT_POWERDOMAIN))
      return RCC_SUCCESS;
   ProposedHierarchy hierarchy(*this, parent);
   std::set<uint32_t> checked = {id};
   std::deque<const NetObj *> pending = {this};
   while (!pending.empty())
   {
      const NetObj *domain = pending.front();
      pending.pop_front();
      if (!hierarchy.passesFacilityRule(*domain))
         return RCC_HIERARCHY_VIOLATION;
      for (const NetObj *below : hierarchy.childDomains(*domain))
      {
         if (checked.insert(below->getId()).second)
            pending.push_back(below);
      }
   }
   return RCC_SUCCESS;
}
