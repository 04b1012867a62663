// The template methods of the script class "DataCollectionTarget": a template is applied unless
// another of its exclusion group already is, and removed with the DCIs it gave the target.
#include "../script-objects/dctarget-methods.h"

#include "ovcore-classes-template.h"
#include "ovcore-datacoll-target.h"

#include <ovlog.h>

namespace
{
// Templates have no script class of their own yet and answer as "NetObj", so the server object's
// class tells a template apart.
int TemplateArgument(OVSL_Value *value, std::shared_ptr<Template> *templateObject)
{
   std::shared_ptr<NetObj> object;
   int rc = MonitoredObjectArgument(value, &object);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   if (object->getObjectClass() != OBJECT_TEMPLATE)
      return OVSL_ERR_BAD_CLASS;
   *templateObject = std::static_pointer_cast<Template>(object);
   return OVSL_ERR_SUCCESS;
}

// The modify check comes before the argument's, so a refused script learns nothing of it.
using TemplateAction = int (*)(const std::shared_ptr<DataCollectionTarget> &target, const std::shared_ptr<Template> &templateObject,
                               OVSL_VM *vm, OVSL_Value **result);

template <TemplateAction action> int WithTemplate(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<DataCollectionTarget> target = DCTargetOf(object);
   if (!MayModify(vm, *target))
      return Refuse(vm, result);
   std::shared_ptr<Template> templateObject;
   int rc = TemplateArgument(argv[0], &templateObject);
   return (rc == OVSL_ERR_SUCCESS) ? action(target, templateObject, vm, result) : rc;
}

int ApplyTemplate(const std::shared_ptr<DataCollectionTarget> &target, const std::shared_ptr<Template> &templateObject, OVSL_VM *vm,
                  OVSL_Value **result)
{
   std::shared_ptr<Template> conflict = templateObject->findExclusionGroupConflict(*target);
   if (conflict != nullptr)
   {
      ovlog_debug_tag(
          L"dc.templates", 4,
          L"DataCollectionTarget::applyTemplate(): template \"%ls\" [%u] not applied to %ls \"%ls\" [%u] - template \"%ls\" [%u] "
          L"from the same exclusion group \"%ls\" already applied",
          templateObject->getName(), templateObject->getId(), target->getObjectClassNameW(), target->getName(), target->getId(),
          conflict->getName(), conflict->getId(), templateObject->getExclusionGroup().cstr());
      return Refuse(vm, result);
   }
   templateObject->applyToTarget(target);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target->getId(), L"Template %ls [%u] applied to %ls %ls [%u] by script",
                     templateObject->getName(), templateObject->getId(), target->getObjectClassNameW(), target->getName(), target->getId());
   *result = vm->createValue(true);
   return OVSL_ERR_SUCCESS;
}

int RemoveTemplate(const std::shared_ptr<DataCollectionTarget> &target, const std::shared_ptr<Template> &templateObject, OVSL_VM *vm,
                   OVSL_Value **result)
{
   NetObj::unlinkObjects(templateObject, target);
   templateObject->queueRemoveFromTarget(target->getId(), true);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target->getId(), L"Template %ls [%u] removed from %ls %ls [%u] by script",
                     templateObject->getName(), templateObject->getId(), target->getObjectClassNameW(), target->getName(), target->getId());
   return ReturnNull(vm, result);
}

const NetObjMethod s_templateMethods[] = {
    {"applyTemplate", WithTemplate<ApplyTemplate>, 1},
    {"removeTemplate", WithTemplate<RemoveTemplate>, 1},
};
} // namespace

NetObjMethodGroup DCTargetTemplateMethods()
{
   return GroupOf(s_templateMethods);
}
