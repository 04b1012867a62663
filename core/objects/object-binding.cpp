// Binding and unbinding objects: the checks, templates applied to their targets with exclusion
// group conflicts resolved, the parents' status, and an audit record of each change.
#include "ovcore-classes-cluster.h"
#include "ovcore-classes-template.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-binding.h"
#include "ovcore-kernel-generic-client-session.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsharedstring.h>

namespace
{
uint32_t ResolveExclusionGroupConflict(const Template &source, const std::shared_ptr<NetObj> &target, bool removeConflicts,
                                       SharedString *conflictingTemplateName)
{
   std::shared_ptr<Template> conflict = source.findExclusionGroupConflict(*target);
   if (conflict == nullptr)
      return RCC_SUCCESS;
   if (!removeConflicts)
   {
      if (conflictingTemplateName != nullptr)
         *conflictingTemplateName = SharedString(conflict->getName());
      ovlog_debug_tag(L"dc.templates", 4,
                      L"Binding of template %ls [%u] to %ls %ls [%u] failed due to exclusion group conflict with template %ls [%u]",
                      source.getName(), source.getId(), target->getObjectClassNameW(), target->getName(), target->getId(),
                      conflict->getName(), conflict->getId());
      return RCC_TEMPLATE_EXCLUSION_GROUP_CONFLICT;
   }
   ovlog_debug_tag(L"dc.templates", 4, L"Force applying template %ls [%u] to %ls %ls [%u] - removing conflicting template %ls [%u]",
                   source.getName(), source.getId(), target->getObjectClassNameW(), target->getName(), target->getId(), conflict->getName(),
                   conflict->getId());
   NetObj::unlinkObjects(conflict, target);
   conflict->calculateCompoundStatus(false);
   conflict->queueRemoveFromTarget(target->getId(), true);
   return RCC_SUCCESS;
}

uint32_t ApplyTemplate(Template &source, const std::shared_ptr<NetObj> &target, bool removeConflicts, SharedString *conflictingTemplateName)
{
   uint32_t rcc = ResolveExclusionGroupConflict(source, target, removeConflicts, conflictingTemplateName);
   if (rcc != RCC_SUCCESS)
      return rcc;
   std::shared_ptr<DataCollectionTarget> dcTarget = std::dynamic_pointer_cast<DataCollectionTarget>(target);
   if ((dcTarget == nullptr) || !source.applyToTarget(dcTarget))
      return RCC_INVALID_OBJECT_ID;
   dcTarget->applyDCIChanges(false);
   return RCC_SUCCESS;
}

uint32_t Bind(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, bool removeConflicts,
              SharedString *conflictingTemplateName)
{
   uint32_t rcc = ValidateObjectBinding(*child, *parent);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (parent->getObjectClass() == OBJECT_TEMPLATE)
   {
      Template *source = dynamic_cast<Template *>(parent.get());
      return (source != nullptr) ? ApplyTemplate(*source, child, removeConflicts, conflictingTemplateName) : RCC_INVALID_OBJECT_ID;
   }
   if (!NetObj::linkObjects(parent, child))
      return RCC_INVALID_OBJECT_ID;
   parent->calculateCompoundStatus(false);
   return RCC_SUCCESS;
}

void DetachFromParent(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, bool removeDCI)
{
   if ((parent->getObjectClass() == OBJECT_TEMPLATE) && child->isDataCollectionTarget())
   {
      if (auto source = std::dynamic_pointer_cast<DataCollectionOwner>(parent))
         source->queueRemoveFromTarget(child->getId(), removeDCI);
   }
   else if ((parent->getObjectClass() == OBJECT_CLUSTER) && (child->getObjectClass() == OBJECT_NODE))
   {
      auto cluster = std::dynamic_pointer_cast<Cluster>(parent);
      auto node = std::dynamic_pointer_cast<Node>(child);
      if ((cluster != nullptr) && (node != nullptr))
         cluster->removeNode(node);
   }
}

uint32_t Unbind(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, bool removeDCI)
{
   if (!IsValidParentClass(child->getObjectClass(), parent->getObjectClass()))
      return RCC_INCOMPATIBLE_OPERATION;
   if (!child->isDirectParent(parent->getId()))
      return RCC_INVALID_ARGUMENT;
   NetObj::unlinkObjects(parent, child);
   parent->calculateCompoundStatus(false);
   DetachFromParent(parent, child, removeDCI);
   return RCC_SUCCESS;
}

void AuditBindingChange(const NetObj &parent, const NetObj &child, bool bind, GenericClientSession *session)
{
   session->writeAuditLog(L"OBJECTS", true, parent.getId(),
                          bind ? L"%ls %ls [%u] bound to %ls %ls [%u] as parent object" : L"%ls %ls [%u] unbound from %ls %ls [%u] as parent object",
                          parent.getObjectClassNameW(), parent.getName(), parent.getId(), child.getObjectClassNameW(), child.getName(),
                          child.getId());
   session->writeAuditLog(L"OBJECTS", true, child.getId(),
                          bind ? L"%ls %ls [%u] bound to %ls %ls [%u] as child object" : L"%ls %ls [%u] unbound from %ls %ls [%u] as child object",
                          child.getObjectClassNameW(), child.getName(), child.getId(), parent.getObjectClassNameW(), parent.getName(),
                          parent.getId());
}
} // namespace

uint32_t ChangeObjectBinding(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, bool bind, bool removeConflicts,
                             bool removeDCI, GenericClientSession *session, SharedString *conflictingTemplateName)
{
   uint32_t rcc = bind ? Bind(parent, child, removeConflicts, conflictingTemplateName) : Unbind(parent, child, removeDCI);
   if (rcc == RCC_SUCCESS)
      AuditBindingChange(*parent, *child, bind, session);
   return rcc;
}
