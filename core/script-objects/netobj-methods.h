// The methods of the script class "NetObj", in groups of one file each, and
// what their handlers share: the argument classes, the access check and the
// audit subsystem. Every handler follows one convention: argument errors are
// script errors, a refused right or a refused operation is an ordinary false
// or null result.
#pragma once

#include "ovcore-objects-netobj.h"
#include "ovcore-script-objects-helpers.h"
#include "ovcore-script-objects-netobj.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

#include <cstddef>
#include <memory>

struct NetObjMethod
{
   const char *name;
   OVSL_ExtMethodHandler handler;
   int32_t argc; // -1: the handler checks the count
};

struct NetObjMethodGroup
{
   const NetObjMethod *methods;
   size_t count;
};

template <size_t N> NetObjMethodGroup GroupOf(const NetObjMethod (&methods)[N])
{
   return NetObjMethodGroup{methods, N};
}

// Puts a group's methods into a class's method table.
template <typename Table> void AddMethods(Table &table, NetObjMethodGroup group)
{
   for (size_t i = 0; i < group.count; i++)
      table.emplace(OVSL_Identifier(group.methods[i].name), OVSL_ExtMethod{group.methods[i].handler, group.methods[i].argc});
}

// Binding, unbinding and the parent and child tests.
NetObjMethodGroup NetObjRelationMethods();
// The eight forced polls.
NetObjMethodGroup NetObjPollMethods();
// Reading, setting and deleting custom attributes.
NetObjMethodGroup NetObjCustomAttributeMethods();
// Name, alias, name on map, comments, category, location, map image and
// postal address.
NetObjMethodGroup NetObjPropertyMethods();
// Status calculation and propagation, and the time zone.
NetObjMethodGroup NetObjStatusMethods();
// Maintenance and its journal, downtime, management, deletion, notifications, macro
// expansion and responsible users.
NetObjMethodGroup NetObjManagementMethods();

inline NetObj &TargetOf(OVSL_Object *object)
{
   return *OVSL_NetObjClass::objectOf(object);
}

// Asks the VM's security context for an object right on the object.
inline bool IsAllowed(OVSL_VM *vm, uint64_t right, const NetObj &object)
{
   return vm->validateAccess(0, right, &object);
}

// The audit record of a setter: "Object <name> modified by script (<label> called)".
inline void AuditModifiedByScript(OVSL_VM *vm, const NetObj &object, const wchar_t *label)
{
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, object.getId(), L"Object %ls modified by script (%ls called)", object.getName(), label);
}

// The result of a refused or failed call: false.
inline int Refuse(OVSL_VM *vm, OVSL_Value **result)
{
   *result = vm->createValue(false);
   return OVSL_ERR_SUCCESS;
}

inline int ReturnNull(OVSL_VM *vm, OVSL_Value **result)
{
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// Text is a string, boolean, real or integer; optional text may be null too.
inline bool IsText(const OVSL_Value *value)
{
   return value->isString();
}

inline bool IsOptionalText(const OVSL_Value *value)
{
   return value->isNull() || value->isString();
}

// The text of optional text, null for null.
inline const wchar_t *OptionalTextOf(OVSL_Value *value)
{
   return value->isNull() ? nullptr : value->getValueAsCString();
}

// The multibyte text of an optional text argument; null when absent or null.
inline const char *OptionalMBTextOf(int argc, OVSL_Value **argv, int index)
{
   return (argc > index && !argv[index]->isNull()) ? argv[index]->getValueAsMBString() : nullptr;
}

// Sets the flag bits of mask on the object when the argument is true (false
// with inverted, as for the "disabled" bits that an enable switch clears),
// clears them otherwise, and writes the audit record naming the method;
// the result is null.
int SetObjectFlagFromScript(OVSL_Object *object, OVSL_Value *argument, OVSL_Value **result, uint32_t mask, bool inverted,
                            const wchar_t *method, OVSL_VM *vm);

// The responsible users and groups of the object and its parents with the
// tag (null: all) as an array of "User" and "UserGroup" objects.
OVSL_Value *ResponsibleUsersForOVSL(const NetObj &object, const wchar_t *tag, OVSL_VM *vm);
