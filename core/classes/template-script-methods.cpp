// The template methods of the script class "DataCollectionTarget": a template is applied unless
// another of its exclusion group already is, and removed with the DCIs it gave the target.
#include "../script-objects/dctarget-methods.h"

#include "ovcore-classes-template.h"
#include "ovcore-datacoll-target.h"
#include "template-script-apply.h"

namespace
{
int TemplateArgument(OVSL_Value *value, std::shared_ptr<Template> *templateObject)
{
   std::shared_ptr<NetObj> object;
   int rc = MonitoredObjectArgument(value, L"Template", &object);
   if (rc == OVSL_ERR_SUCCESS)
      *templateObject = std::static_pointer_cast<Template>(object);
   return rc;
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
   bool applied = ApplyTemplateFromScript(vm, templateObject, target, L"DataCollectionTarget::applyTemplate()");
   return ReturnScriptValue(result, vm->createValue(applied));
}

int RemoveTemplate(const std::shared_ptr<DataCollectionTarget> &target, const std::shared_ptr<Template> &templateObject, OVSL_VM *vm,
                   OVSL_Value **result)
{
   RemoveTemplateFromScript(vm, templateObject, target);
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
