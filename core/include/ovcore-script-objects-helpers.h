// What the object script classes share with the server's script functions:
// the ordinary answer, the context's user, the monitored object of an
// argument, the parent and child tests of two objects, the storing of a
// script value as a custom attribute and the tracing of a path to another
// node.
//
// Thread-safety: both run on the thread of the VM that calls them; the
// object model's own locks guard the objects.
#pragma once

#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovsrv-nobject.h>

#include <functional>
#include <memory>

class NetObj;
class NetworkPath;

// The audit subsystem of every change a script makes to an object.
inline constexpr wchar_t SCRIPT_AUDIT_SUBSYSTEM[] = L"OBJECTS";

// What the name field of an object takes from a script: longer names are cut.
inline constexpr size_t SCRIPT_OBJECT_NAME_LENGTH = 63;

// Custom attributes whose names begin with "$$" are the system's own: scripts neither set nor delete them.
inline bool IsSystemAttributeName(const wchar_t *name)
{
   return (name[0] == L'$') && (name[1] == L'$');
}

// A handler's ordinary answer: the value as its result, no script error.
inline int ReturnScriptValue(OVSL_Value **result, OVSL_Value *value)
{
   *result = value;
   return OVSL_ERR_SUCCESS;
}

// The user the VM's security context runs as; 0 without a context.
inline uint32_t ScriptUserId(OVSL_VM *vm)
{
   OVSL_SecurityContext *context = vm->getSecurityContext();
   return (context != nullptr) ? context->getUserId() : 0;
}

// Whether the VM's script may have the text's %[...] and %~[...] macros run
// for the object (null when there is none): library scripts run on an object
// for those with the right to control it, as a client runs them; the right
// is asked only of texts that hold a script macro.
bool MayRunScriptMacros(OVSL_VM *vm, const wchar_t *text, const NetObj *object);

// The monitored object of an argument, or error 14 (not an object) or 21
// (an object of another class).
int MonitoredObjectArgument(OVSL_Value *value, std::shared_ptr<NetObj> *object);
// The same for an object of the named script class or one derived from it.
int MonitoredObjectArgument(OVSL_Value *value, const wchar_t *className, std::shared_ptr<NetObj> *object);
// A function's first argument as a monitored object and its second as text,
// tested in that order before the object's class: error 14, 17, then 21.
int MonitoredObjectAndTextArguments(OVSL_Value **argv, std::shared_ptr<NetObj> *object);

// Links the child under the parent, recalculates the parent's status and
// writes the binding's audit record; false when the object model refused
// the link (an object being deleted).
bool BindObjectsFromScript(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, OVSL_VM *vm);
// Unlinks the child and writes the audit record; objects that were not
// linked stay as they were and nothing is recorded of them.
void UnbindObjectsFromScript(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, OVSL_VM *vm);

// The classes whose objects can be parents in the binding methods.
bool IsContainerClass(const NetObj &object);

// The boolean answer of the relation test of the script object's monitored
// object asked with the argument's identifier, into result; error 14 when
// the argument is not an object, 21 when it is not a monitored object.
int ObjectRelationCheck(OVSL_Object *object, OVSL_Value *argument, OVSL_Value **result, bool (NObject::*test)(uint32_t) const);

// Stores the value as the object's custom attribute: arrays, hash maps and
// JSON objects and arrays as structured attributes, other objects error 34,
// null, iterators and GUIDs error 17, anything else as its text. 0 when
// stored.
int SetCustomAttributeFromOVSLValue(NObject *object, const wchar_t *name, OVSL_Value *value, StateChange change);

// The path trace(destination) gives as a "NetworkPath" object into result,
// null when there is none or the VM's security context may not read the
// destination; error 14 when the argument is not an object, 21 when it is
// not a node.
using NetworkPathTrace = std::function<std::shared_ptr<NetworkPath>(const std::shared_ptr<NetObj> &destination)>;
int TraceNetworkPathFromScript(const NetworkPathTrace &trace, OVSL_VM *vm, OVSL_Value *argument, OVSL_Value **result);
