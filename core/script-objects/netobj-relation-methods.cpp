// The binding methods of the script class "NetObj" and its parent and child tests. Only
// container-class objects can be parents; the object model's binding rules decide the rest.
#include "netobj-methods.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-binding.h"
#include "ovcore-script-objects-helpers.h"

#include <ovrcc.h>

namespace
{
using Object = std::shared_ptr<NetObj>;

// The binding rules' refusal as a script error.
int BindingError(uint32_t rcc)
{
   // Success must not be passed in, as it would come out as an invalid operation. Only the
   // incompatible case is told apart, as a wrong class.
   return (rcc == RCC_INCOMPATIBLE_OPERATION) ? OVSL_ERR_BAD_CLASS : OVSL_ERR_INVALID_OBJECT_OPERATION;
}

// Fails in two ways: a refusal by the binding rules is a script error, while a link that fails
// after passing them gives false.
int Link(const Object &parent, const Object &child, OVSL_Value **result, OVSL_VM *vm)
{
   // The child goes first here, unlike in the calls around it. Both have the same type, so swapped
   // arguments would still compile.
   uint32_t rcc = ValidateObjectBinding(*child, *parent);
   if (rcc != RCC_SUCCESS)
      return BindingError(rcc);
   if (!BindObjectsFromScript(parent, child, vm))
      return Refuse(vm, result);
   *result = vm->createValue(true);
   return OVSL_ERR_SUCCESS;
}

// The result is null whether or not the two were linked.
int Unlink(const Object &parent, const Object &child, OVSL_Value **result, OVSL_VM *vm)
{
   UnbindObjectsFromScript(parent, child, vm);
   return ReturnNull(vm, result);
}

// The script's object is the parent and must be a container before the argument is looked at.
template <int (*operation)(const Object &, const Object &, OVSL_Value **, OVSL_VM *)>
int AsParent(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Object parent = OVSL_NetObjClass::objectOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, *parent))
      return Refuse(vm, result);
   if (!IsContainerClass(*parent))
      return OVSL_ERR_BAD_CLASS;
   Object child;
   int error = MonitoredObjectArgument(argv[0], &child);
   return (error != OVSL_ERR_SUCCESS) ? error : operation(parent, child, result, vm);
}

// The mirror of AsParent: the script's object is the child, so the container test has to wait
// until the argument is resolved. Both templates call the operation with the parent first, so Link
// and Unlink serve either direction.
template <int (*operation)(const Object &, const Object &, OVSL_Value **, OVSL_VM *)>
int AsChild(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Object child = OVSL_NetObjClass::objectOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, *child))
      return Refuse(vm, result);
   Object parent;
   int error = MonitoredObjectArgument(argv[0], &parent);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   return IsContainerClass(*parent) ? operation(parent, child, result, vm) : OVSL_ERR_BAD_CLASS;
}

// The member pointer picks the test at compile time, so one handler serves all four relation
// methods.
template <bool (NObject::*test)(uint32_t) const>
int Relation(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return ObjectRelationCheck(object, argv[0], result, test);
}

// a.bind(b) and b.bindTo(a) make the same link with a as parent; they differ in which object the
// modify right is checked on here, a or b.
const NetObjMethod s_relationMethods[] = {
    {"bind", AsParent<Link>, 1},
    {"bindTo", AsChild<Link>, 1},
    {"isChild", Relation<&NObject::isChild>, 1},
    {"isDirectChild", Relation<&NObject::isDirectChild>, 1},
    {"isDirectParent", Relation<&NObject::isDirectParent>, 1},
    {"isParent", Relation<&NObject::isParent>, 1},
    {"unbind", AsParent<Unlink>, 1},
    {"unbindFrom", AsChild<Unlink>, 1},
};
} // namespace

// False means linkObjects declined; then no status is recalculated and no audit record written.
// The binding rules are not asked here, which is why Link does so before the call.
bool BindObjectsFromScript(const Object &parent, const Object &child, OVSL_VM *vm)
{
   if (!NetObj::linkObjects(parent, child))
      return false;
   parent->calculateCompoundStatus(false);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, parent->getId(), L"%ls %ls [%u] bound to %ls %ls [%u] by script", child->getObjectClassNameW(),
                     child->getName(), child->getId(), parent->getObjectClassNameW(), parent->getName(), parent->getId());
   return true;
}

void UnbindObjectsFromScript(const Object &parent, const Object &child, OVSL_VM *vm)
{
   // Without this test, a pair that was not linked would still get an audit record of its
   // unbinding.
   if (!parent->isDirectChild(child->getId()))
      return;
   NetObj::unlinkObjects(parent, child);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, parent->getId(), L"%ls %ls [%u] unbound from %ls %ls [%u] by script",
                     child->getObjectClassNameW(), child->getName(), child->getId(), parent->getObjectClassNameW(), parent->getName(),
                     parent->getId());
}

NetObjMethodGroup NetObjRelationMethods()
{
   return GroupOf(s_relationMethods);
}
