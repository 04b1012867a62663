#include "ovcore-classes-template.h"

#include <ovtext.h>

Template::Template(const wchar_t *templateName) : AutoBindTarget(this)
{
   wcslcpy(name, templateName, NAME_SIZE);
}

void Template::setExclusionGroup(const wchar_t *group)
{
   LockGuard guard(m_mutex);
   m_exclusionGroup = group;
}

String Template::getExclusionGroup() const
{
   LockGuard guard(m_mutex);
   return m_exclusionGroup;
}

std::shared_ptr<Template> Template::findExclusionGroupConflict(const NetObj &object) const
{
   String group = getExclusionGroup();
   if (group.isEmpty())
      return nullptr;
   std::unique_ptr<SharedObjectArray<NetObj>> parents(object.getParents(OBJECT_TEMPLATE));
   for (const std::shared_ptr<NetObj> &parent : *parents)
   {
      std::shared_ptr<Template> other = std::dynamic_pointer_cast<Template>(parent);
      if ((other != nullptr) && (other->getId() != getId()) && other->getExclusionGroup().equals(group))
         return other;
   }
   return nullptr;
}

void Template::removeAllPolicies(Node *) {}
