// The script functions that change the object tree: bind and unbind a
// child, create a container or a node under a parent, delete an object.
// They live with the nodes because node creation is theirs; the server's
// environment offers them only while container functions are enabled.
// Each checks classes before rights, and an object made but not linked
// under its parent is deleted again, so no orphan remains. Creation itself
// is the create methods' own.
#include "ovcore-objects-access-rights.h"
#include "ovcore-nodes-script-functions.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-env-functions.h"
#include "ovcore-script-objects-create.h"
#include "ovcore-script-objects-helpers.h"

#include <ovrcc.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>

namespace
{
using Object = std::shared_ptr<NetObj>;

// The parents a child may be bound to or a node created under: those of the
// binding methods, and rooms.
bool IsBindingParent(const NetObj &object)
{
   return IsContainerClass(object) || (object.getObjectClass() == OBJECT_ROOM);
}

// The parents a container may be created under.
bool IsContainerParent(const NetObj &object)
{
   int objectClass = object.getObjectClass();
   return (objectClass == OBJECT_CONTAINER) || (objectClass == OBJECT_COLLECTOR) || (objectClass == OBJECT_FACILITY) ||
          (objectClass == OBJECT_SERVICEROOT);
}

// The parent argument as a monitored object of a class the test accepts.
int ParentArgument(OVSL_Value *value, bool (*accepts)(const NetObj &), Object *parent)
{
   int error = MonitoredObjectArgument(value, parent);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   return accepts(**parent) ? OVSL_ERR_SUCCESS : OVSL_ERR_BAD_CLASS;
}

// Parent and child of a binding: both must be objects before either class is looked at.
int BindingArguments(OVSL_Value **argv, Object *parent, Object *child)
{
   if (!argv[0]->isObject() || !argv[1]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   int error = ParentArgument(argv[0], IsBindingParent, parent);
   return (error != OVSL_ERR_SUCCESS) ? error : MonitoredObjectArgument(argv[1], child);
}

bool MayModifyBoth(OVSL_VM *vm, const Object &parent, const Object &child)
{
   return vm->validateAccess(0, OBJECT_ACCESS_MODIFY, parent.get()) && vm->validateAccess(0, OBJECT_ACCESS_MODIFY, child.get());
}

} // namespace

int F_BindObject(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Object parent, child;
   int error = BindingArguments(argv, &parent, &child);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   uint32_t rcc = ValidateObjectBinding(*child, *parent);
   if (rcc != RCC_SUCCESS)
      return (rcc == RCC_INCOMPATIBLE_OPERATION) ? OVSL_ERR_BAD_CLASS : OVSL_ERR_INVALID_OBJECT_OPERATION;
   if (!MayModifyBoth(vm, parent, child))
      return ReturnScriptValue(result, vm->createValue(false));
   return ReturnScriptValue(result, vm->createValue(BindObjectsFromScript(parent, child, vm)));
}

// Objects that were not linked stay as they were, and nothing is recorded of them.
int F_UnbindObject(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Object parent, child;
   int error = BindingArguments(argv, &parent, &child);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (!MayModifyBoth(vm, parent, child))
      return ReturnScriptValue(result, vm->createValue(false));
   UnbindObjectsFromScript(parent, child, vm);
   return ReturnScriptValue(result, vm->createValue(true));
}

// The name is tested after the right, so a refused script learns nothing of its arguments.
int F_CreateContainer(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Object parent;
   int error = ParentArgument(argv[0], IsContainerParent, &parent);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (!vm->validateAccess(0, OBJECT_ACCESS_CREATE, parent.get()))
      return ReturnScriptValue(result, vm->createValue());
   return CreateObjectFromScript<Container>(parent, argv + 1, result, vm);
}

int F_CreateNode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 2) || (argc > 4))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   Object parent;
   int error = ParentArgument(argv[0], IsBindingParent, &parent);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (!vm->validateAccess(0, OBJECT_ACCESS_CREATE, parent.get()))
      return ReturnScriptValue(result, vm->createValue());
   return CreateObjectFromScript<Node>(parent, argc - 1, argv + 1, result, vm);
}

// The script learns nothing of whether the object went: the binding rules log their own refusal.
int F_DeleteObject(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Object object;
   int error = MonitoredObjectArgument(argv[0], &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (vm->validateAccess(0, OBJECT_ACCESS_DELETE, object.get()) && (ValidateObjectDeletion(*object) == RCC_SUCCESS))
   {
      vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, object->getId(), L"Object %ls deleted by script", object->getName());
      object->deleteObject();
   }
   return ReturnScriptValue(result, vm->createValue());
}
