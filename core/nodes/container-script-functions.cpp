// The script functions that change the object tree: bind and unbind a
// child, create a container or a node under a parent, delete an object.
// They live with the nodes because node creation is theirs; the server's
// environment offers them only while container functions are enabled.
// Each checks classes before rights, and an object made but not linked
// under its parent is deleted again, so no orphan remains.
#include "ovcore-classes-container.h"
#include "ovcore-nodes-newnode.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-insert.h"
#include "ovcore-script-env-functions.h"
#include "ovcore-script-objects-helpers.h"

#include <ovrcc.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovtext.h>

namespace
{
using Object = std::shared_ptr<NetObj>;

constexpr wchar_t AUDIT_SUBSYSTEM[] = L"OBJECTS";
constexpr size_t SCRIPT_OBJECT_NAME_LENGTH = 63;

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

// Links a newly made object under its parent and publishes it, or deletes it again.
bool AdoptNewObject(const Object &parent, const Object &child)
{
   if (NetObj::linkObjects(parent, child))
      return true;
   child->deleteObject();
   return false;
}

// The primary host name CreateNode resolves: the third argument, or the name when it is absent or empty.
const wchar_t *HostOf(int argc, OVSL_Value **argv)
{
   if (argc >= 3)
   {
      const wchar_t *host = argv[2]->getValueAsCString();
      if (*host != 0)
         return host;
   }
   return argv[1]->getValueAsCString();
}

// The node's arguments past the parent: a text name, an optional text host and an optional whole zone UIN.
int NodeArguments(int argc, OVSL_Value **argv)
{
   if (!argv[1]->isString() || ((argc >= 3) && !argv[2]->isString()))
      return OVSL_ERR_NOT_STRING;
   if ((argc == 4) && !argv[3]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   return OVSL_ERR_SUCCESS;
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
   bool linked = NetObj::linkObjects(parent, child);
   if (linked)
   {
      parent->calculateCompoundStatus(false);
      vm->writeAuditLog(AUDIT_SUBSYSTEM, true, parent->getId(), L"%ls %ls [%u] bound to %ls %ls [%u] by script", child->getObjectClassNameW(),
                        child->getName(), child->getId(), parent->getObjectClassNameW(), parent->getName(), parent->getId());
   }
   return ReturnScriptValue(result, vm->createValue(linked));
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
   if (parent->isDirectChild(child->getId()))
   {
      NetObj::unlinkObjects(parent, child);
      vm->writeAuditLog(AUDIT_SUBSYSTEM, true, parent->getId(), L"%ls %ls [%u] unbound from %ls %ls [%u] by script",
                        child->getObjectClassNameW(), child->getName(), child->getId(), parent->getObjectClassNameW(), parent->getName(),
                        parent->getId());
   }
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
   if (!argv[1]->isString())
      return OVSL_ERR_NOT_STRING;

   auto container = std::make_shared<Container>(argv[1]->getValueAsCString());
   NetObjInsert(container, true, false);
   if (!AdoptNewObject(parent, container))
      return ReturnScriptValue(result, vm->createValue());
   container->publish();
   vm->writeAuditLog(AUDIT_SUBSYSTEM, true, container->getId(), L"Container %ls [%u] created under %ls %ls [%u] by script",
                     container->getName(), container->getId(), parent->getObjectClassNameW(), parent->getName(), parent->getId());
   return ReturnScriptValue(result, container->createOVSLObject(vm));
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
   error = NodeArguments(argc, argv);
   if (error != OVSL_ERR_SUCCESS)
      return error;

   const wchar_t *host = HostOf(argc, argv);
   NewNodeData data(InetAddress::resolveHostName(host));
   wcslcpy(data.name, String(argv[1]->getValueAsCString()).left(SCRIPT_OBJECT_NAME_LENGTH).cstr(), NObject::NAME_SIZE);
   data.zoneUIN = (argc == 4) ? static_cast<int32_t>(argv[3]->getValueAsUInt32()) : 0;
   data.doConfPoll = true;
   data.origin = NODE_ORIGIN_MANUAL;
   std::shared_ptr<Node> node = PollNewNode(&data, nullptr);
   if (node == nullptr)
      return ReturnScriptValue(result, vm->createValue());
   node->setPrimaryHostName(host);
   if (!AdoptNewObject(parent, node))
      return ReturnScriptValue(result, vm->createValue());
   vm->writeAuditLog(AUDIT_SUBSYSTEM, true, node->getId(), L"Node %ls [%u] created under %ls %ls [%u] by script", node->getName(),
                     node->getId(), parent->getObjectClassNameW(), parent->getName(), parent->getId());
   node->publish();
   return ReturnScriptValue(result, node->createOVSLObject(vm));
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
      vm->writeAuditLog(AUDIT_SUBSYSTEM, true, object->getId(), L"Object %ls deleted by script", object->getName());
      object->deleteObject();
   }
   return ReturnScriptValue(result, vm->createValue());
}
