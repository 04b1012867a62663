// The script class "Template": applying a template to and removing it from data collection
// targets, its automatic apply rule, and the attributes of both.
#include "ovcore-classes-template-script.h"

#include "../script-objects/netobj-methods.h"
#include "template-script-apply.h"

#include "ovcore-classes-autobind-script.h"
#include "ovcore-classes-template.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-access-rights.h"

#include <ovsl-vm.h>

OVSL_TemplateClass g_ovslTemplateClass;

OVSL_Value *Template::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslTemplateClass, new std::shared_ptr<NetObj>(self()));
}

namespace
{
using Object = std::shared_ptr<NetObj>;

Template &TemplateOf(const Object &object)
{
   return static_cast<Template &>(*object);
}

std::shared_ptr<Template> TemplateOf(OVSL_Object *object)
{
   return std::static_pointer_cast<Template>(OVSL_NetObjClass::objectOf(object));
}

using TemplateTargetAction = int (*)(const std::shared_ptr<Template> &templateObject, const std::shared_ptr<DataCollectionTarget> &target,
                             OVSL_VM *vm, OVSL_Value **result);

// The template's right first, then the argument, then the target's right.
template <TemplateTargetAction action> int WithTemplateTarget(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<Template> templateObject = TemplateOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, *templateObject))
      return Refuse(vm, result);
   std::shared_ptr<NetObj> target;
   int rc = MonitoredObjectArgument(argv[0], L"DataCollectionTarget", &target);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, *target))
      return Refuse(vm, result);
   return action(templateObject, std::static_pointer_cast<DataCollectionTarget>(target), vm, result);
}

int ApplyTo(const std::shared_ptr<Template> &templateObject, const std::shared_ptr<DataCollectionTarget> &target, OVSL_VM *vm,
            OVSL_Value **result)
{
   bool applied = ApplyTemplateFromScript(vm, templateObject, target, L"Template::applyTo()");
   return ReturnScriptValue(result, vm->createValue(applied));
}

int RemoveFrom(const std::shared_ptr<Template> &templateObject, const std::shared_ptr<DataCollectionTarget> &target, OVSL_VM *vm,
               OVSL_Value **result)
{
   RemoveTemplateFromScript(vm, templateObject, target);
   return ReturnNull(vm, result);
}

int SetAutoApplyMode(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<Template> templateObject = TemplateOf(object);
   return SetAutoBindModeFromScript(*templateObject, *templateObject, argv[0], argv[1], result, vm, L"Template::setAutoApplyMode");
}

int SetAutoApplyScript(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<Template> templateObject = TemplateOf(object);
   return SetAutoBindFilterFromScript(*templateObject, *templateObject, argv[0], result, vm, L"Template::setAutoApplyScript");
}

const NetObjMethod s_templateClassMethods[] = {
    {"applyTo", WithTemplateTarget<ApplyTo>, 1},
    {"removeFrom", WithTemplateTarget<RemoveFrom>, 1},
    {"setAutoApplyMode", SetAutoApplyMode, 2},
    {"setAutoApplyScript", SetAutoApplyScript, 1},
};

OVSL_Value *AutoApplyScriptOf(const Object &object, OVSL_VM *vm)
{
   std::unique_ptr<String> source = TemplateOf(object).getAutoBindFilterSource(0);
   return vm->createValue((source != nullptr) ? source->cstr() : L"");
}

const OVSL_AttributeReader<Object> s_templateClassAttributes[] = {
    {"autoApplyScript", AutoApplyScriptOf},
    {"isAutoApplyEnabled", [](const Object &o, OVSL_VM *vm) { return vm->createValue(TemplateOf(o).isAutoBindEnabled(0)); }},
    {"isAutoRemoveEnabled", [](const Object &o, OVSL_VM *vm) { return vm->createValue(TemplateOf(o).isAutoUnbindEnabled(0)); }},
    {"exclusionGroup", [](const Object &o, OVSL_VM *vm) { return vm->createValue(TemplateOf(o).getExclusionGroup().cstr()); }},
    {"version", [](const Object &o, OVSL_VM *vm) { return vm->createValue(TemplateOf(o).getVersion()); }},
};
} // namespace

OVSL_TemplateClass::OVSL_TemplateClass()
{
   setName(L"Template");
   AddMethods(m_methods, GroupOf(s_templateClassMethods));
}

OVSL_Value *OVSL_TemplateClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_templateClassAttributes);
}
