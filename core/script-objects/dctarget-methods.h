// The methods of the script class "DataCollectionTarget", in groups, and
// what their handlers share beside the "NetObj" conventions
// (netobj-methods.h). The handlers that need the data collection or the
// template classes live in those classes' folders, above this one.
#pragma once

#include "netobj-methods.h"

#include "ovcore-objects-access-rights.h"

// Applying and removing templates (core/classes).
NetObjMethodGroup DCTargetTemplateMethods();
// Creating, finding and deleting DCIs, pushing values and reading internal
// metrics (core/datacoll).
NetObjMethodGroup DCTargetDCIMethods();
// The status polling, configuration polling and data collection switches.
NetObjMethodGroup DCTargetSwitchMethods();

class DataCollectionTarget;

// The server object of a script object of the class or a derived one
// (core/datacoll).
std::shared_ptr<DataCollectionTarget> DCTargetOf(OVSL_Object *object);

// The attribute "templates": the templates applied to the target that the
// script may read, as an array (core/datacoll).
OVSL_Value *DCTargetTemplatesForOVSL(const std::shared_ptr<NetObj> &target, OVSL_VM *vm);

inline bool MayModify(OVSL_VM *vm, const NetObj &target)
{
   return IsAllowed(vm, OBJECT_ACCESS_MODIFY, target);
}

// switch(flag): a bit of the object's flag word under the modify check. Most
// switches enable what a "disabled" bit stops, so a true argument clears it
// (inverted).
template <uint32_t bit, const wchar_t *method, bool inverted = true>
int FlagSwitch(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!MayModify(vm, TargetOf(object)))
      return Refuse(vm, result);
   return SetObjectFlagFromScript(object, argv[0], result, bit, inverted, method, vm);
}
