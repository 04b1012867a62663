// Templates applied to and removed from their targets by scripts, with the audit records
// of both.
#include "template-script-apply.h"

#include "../script-objects/netobj-methods.h"

#include "ovcore-classes-template.h"
#include "ovcore-datacoll-target.h"

#include <ovlog.h>

bool ApplyTemplateFromScript(OVSL_VM *vm, const std::shared_ptr<Template> &templateObject,
                             const std::shared_ptr<DataCollectionTarget> &target, const wchar_t *label)
{
   std::shared_ptr<Template> conflict = templateObject->findExclusionGroupConflict(*target);
   if (conflict != nullptr)
   {
      ovlog_debug_tag(L"dc.templates", 4,
                      L"%ls: template \"%ls\" [%u] not applied to %ls \"%ls\" [%u] - template \"%ls\" [%u] "
                      L"from the same exclusion group \"%ls\" already applied",
                      label, templateObject->getName(), templateObject->getId(), target->getObjectClassNameW(), target->getName(),
                      target->getId(), conflict->getName(), conflict->getId(), templateObject->getExclusionGroup().cstr());
      return false;
   }
   templateObject->applyToTarget(target);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target->getId(), L"Template %ls [%u] applied to %ls %ls [%u] by script",
                     templateObject->getName(), templateObject->getId(), target->getObjectClassNameW(), target->getName(), target->getId());
   return true;
}

void RemoveTemplateFromScript(OVSL_VM *vm, const std::shared_ptr<Template> &templateObject,
                              const std::shared_ptr<DataCollectionTarget> &target)
{
   NetObj::unlinkObjects(templateObject, target);
   templateObject->queueRemoveFromTarget(target->getId(), true);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target->getId(), L"Template %ls [%u] removed from %ls %ls [%u] by script",
                     templateObject->getName(), templateObject->getId(), target->getObjectClassNameW(), target->getName(), target->getId());
}
