// The script functions that read and delete an object's custom attributes
// and walk from an object to its parents, children, interfaces and
// templates. They live with the nodes, whose interfaces and parents they
// read. Every argument is checked before the object's class; a refused
// read, a missing attribute and a missing interface give null.
#include "ovcore-classes-interface.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-script-functions.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-script-read.h"
#include "ovcore-script-env-functions.h"
#include "ovcore-script-objects-helpers.h"
#include "ovcore-script-objects-node.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

namespace
{
using Object = std::shared_ptr<NetObj>;

// The node and the interface index that follows it.
int NodeAndIndex(OVSL_Value **argv, std::shared_ptr<Node> *node, uint32_t *index)
{
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   if (!argv[1]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   Object object;
   int error = MonitoredObjectArgument(argv[0], g_ovslNodeClass.getName(), &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   *node = std::static_pointer_cast<Node>(object);
   *index = argv[1]->getValueAsUInt32();
   return OVSL_ERR_SUCCESS;
}

bool MayRead(OVSL_VM *vm, const Object &object)
{
   return vm->validateAccess(0, OBJECT_ACCESS_READ, object.get());
}

// A readable object of the class as the array the navigation gives of it.
template <OVSL_Value *(*navigate)(const Object &, OVSL_VM *)>
int Navigate(OVSL_Value **argv, const wchar_t *className, OVSL_Value **result, OVSL_VM *vm)
{
   Object object;
   int error = MonitoredObjectArgument(argv[0], className, &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   return ReturnScriptValue(result, MayRead(vm, object) ? navigate(object, vm) : vm->createValue());
}

OVSL_Value *InterfacesOf(const Object &node, OVSL_VM *vm)
{
   return static_cast<Node &>(*node).getInterfacesForOVSL(vm);
}

OVSL_Value *ParentsOf(const Object &object, OVSL_VM *vm)
{
   return object->getParentsForOVSL(vm);
}

OVSL_Value *ChildrenOf(const Object &object, OVSL_VM *vm)
{
   return object->getChildrenForOVSL(vm);
}

OVSL_Value *TemplatesOf(const Object &node, OVSL_VM *vm)
{
   return vm->createValue(static_cast<DataCollectionTarget &>(*node).getTemplatesForOVSL(vm));
}

} // namespace

int F_GetCustomAttribute(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Object object;
   int error = MonitoredObjectAndTextArguments(argv, &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   OVSL_Value *value = MayRead(vm, object) ? object->getCustomAttributeForOVSL(vm, argv[1]->getValueAsCString()) : nullptr;
   return ReturnScriptValue(result, (value != nullptr) ? value : vm->createValue());
}

// Names that begin with "$$" are the system's own and are left alone; a name that does not exist is deleted silently.
int F_DeleteCustomAttribute(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Object object;
   int error = MonitoredObjectAndTextArguments(argv, &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   const wchar_t *name = argv[1]->getValueAsCString();
   if (!vm->validateAccess(0, OBJECT_ACCESS_MODIFY, object.get()) || IsSystemAttributeName(name))
      return ReturnScriptValue(result, vm->createValue());
   SharedString value = object->getCustomAttribute(name);
   object->deleteCustomAttribute(name);
   if (!value.isNull())
      vm->writeAuditLogWithValues(SCRIPT_AUDIT_SUBSYSTEM, true, object->getId(), value.cstr(), nullptr, 'T',
                                  L"Custom attribute \"%ls\" of object %ls deleted by script", name, object->getName());
   return ReturnScriptValue(result, vm->createValue());
}

int F_GetInterfaceName(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<Node> node;
   uint32_t index;
   int error = NodeAndIndex(argv, &node, &index);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   std::shared_ptr<Interface> iface = MayRead(vm, node) ? node->findInterfaceByIndex(index) : nullptr;
   return ReturnScriptValue(result, (iface != nullptr) ? vm->createValue(iface->getName()) : vm->createValue());
}

// The right is asked of the interface, not the node, so a user who may read only the interface still gets it.
int F_GetInterfaceObject(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<Node> node;
   uint32_t index;
   int error = NodeAndIndex(argv, &node, &index);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   std::shared_ptr<Interface> iface = node->findInterfaceByIndex(index);
   return ReturnScriptValue(result, ReadableObjectForOVSL(vm, std::static_pointer_cast<NetObj>(iface)));
}

int F_GetNodeInterfaces(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Navigate<InterfacesOf>(argv, g_ovslNodeClass.getName(), result, vm);
}

int F_GetNodeParents(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Navigate<ParentsOf>(argv, g_ovslNodeClass.getName(), result, vm);
}

int F_GetNodeTemplates(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Navigate<TemplatesOf>(argv, g_ovslNodeClass.getName(), result, vm);
}

int F_GetObjectParents(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Navigate<ParentsOf>(argv, g_ovslNetObjClass.getName(), result, vm);
}

int F_GetObjectChildren(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Navigate<ChildrenOf>(argv, g_ovslNetObjClass.getName(), result, vm);
}
