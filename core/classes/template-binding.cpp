// A template bound to a target applies itself to it, with exclusion group
// conflicts resolved; unbound, it removes what it gave the target.
#include "ovcore-classes-template.h"
#include "ovcore-datacoll-target.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsharedstring.h>

namespace
{
// Succeeds when no template of the same exclusion group holds the target, or after detaching the
// one that does. Without removeConflicts the target is left as it was, and the conflicting
// template's name is handed back if the caller passed a place for it.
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
   // The link goes before the status is recalculated, so the target no longer counts in it. The
   // conflicting template then takes back what it gave through queueRemoveFromTarget, as in
   // onChildUnbound, here with the removal flag always true.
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
   // The cast gives null for an object that does not collect data, which gets the same result code
   // as a target that applyToTarget turns down.
   std::shared_ptr<DataCollectionTarget> dcTarget = std::dynamic_pointer_cast<DataCollectionTarget>(target);
   if ((dcTarget == nullptr) || !source.applyToTarget(dcTarget))
      return RCC_INVALID_OBJECT_ID;
   // Has to follow applyToTarget, whose item changes it puts into force.
   dcTarget->applyDCIChanges(false);
   return RCC_SUCCESS;
}
} // namespace

uint32_t Template::bindChild(const std::shared_ptr<NetObj> &child, bool removeConflicts, SharedString *conflictingTemplateName)
{
   return ApplyTemplate(*this, child, removeConflicts, conflictingTemplateName);
}

void Template::onChildUnbound(const std::shared_ptr<NetObj> &child, bool removeDCI)
{
   // Children of other kinds have nothing to take back. The child is passed on by id, so the
   // request holds no reference to it.
   if (child->isDataCollectionTarget())
      queueRemoveFromTarget(child->getId(), removeDCI);
}
