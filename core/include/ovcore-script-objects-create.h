// The create methods of the script classes of the infrastructure tree
// ("createRack", "createNode" and the others): the access guard they all
// run first, one creation routine per created class, the steps every
// routine ends with, and the table of which class offers which method. A
// method of one name runs the same routine whichever class offers it; only
// the parent differs. Each routine lives in the folder of the class it
// creates.
//
// Thread-safety: on the thread of the calling VM, with no lock of its own;
// insertion, linking, publishing and deletion lock for themselves.
#pragma once

#include "ovcore-objects-access-rights.h"
#include "ovcore-script-objects-helpers.h"
#include "ovcore-script-objects-netobj.h"

#include <ovsl-object.h>
#include <ovsl-vm.h>

#include <jansson.h>

#include <memory>
#include <unordered_map>

class Collector;
class Container;
class CoolingZone;
class Facility;
class Node;
class PowerDomain;
class Rack;
class Room;
class Sensor;

// A new object of class T under parent from the script's arguments as
// received, the name first. An argument fault gives its error code before
// anything is made; otherwise 0, with the new object's own script object in
// result, or null when nothing was made or it had to go again. The
// routines of name-only classes take no count.
template <typename T>
int CreateObjectFromScript(const std::shared_ptr<NetObj> &parent, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
template <typename T>
int CreateObjectFromScript(const std::shared_ptr<NetObj> &parent, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

template <> int CreateObjectFromScript<Collector>(const std::shared_ptr<NetObj> &, OVSL_Value **, OVSL_Value **, OVSL_VM *);
template <> int CreateObjectFromScript<Container>(const std::shared_ptr<NetObj> &, OVSL_Value **, OVSL_Value **, OVSL_VM *);
template <> int CreateObjectFromScript<Facility>(const std::shared_ptr<NetObj> &, OVSL_Value **, OVSL_Value **, OVSL_VM *);
template <> int CreateObjectFromScript<CoolingZone>(const std::shared_ptr<NetObj> &, int, OVSL_Value **, OVSL_Value **, OVSL_VM *);
template <> int CreateObjectFromScript<Node>(const std::shared_ptr<NetObj> &, int, OVSL_Value **, OVSL_Value **, OVSL_VM *);
template <> int CreateObjectFromScript<PowerDomain>(const std::shared_ptr<NetObj> &, int, OVSL_Value **, OVSL_Value **, OVSL_VM *);
template <> int CreateObjectFromScript<Rack>(const std::shared_ptr<NetObj> &, int, OVSL_Value **, OVSL_Value **, OVSL_VM *);
template <> int CreateObjectFromScript<Room>(const std::shared_ptr<NetObj> &, int, OVSL_Value **, OVSL_Value **, OVSL_VM *);
template <> int CreateObjectFromScript<Sensor>(const std::shared_ptr<NetObj> &, int, OVSL_Value **, OVSL_Value **, OVSL_VM *);

// Links an object that is already in the indexes under parent, then
// publishes it, records its creation and gives its script object; when the
// link is refused (either object is being deleted) the object is deleted
// again, unrecorded, and the result is null. Always 0.
int AdoptObjectCreatedByScript(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, OVSL_Value **result,
                               OVSL_VM *vm);
// The same for a newly constructed object, first inserted into the indexes
// as new (its identifier and GUID assigned).
int InsertObjectCreatedByScript(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, OVSL_Value **result,
                                OVSL_VM *vm);

// Error 12 outside [min, max].
inline int CreationArgumentCount(int argc, int min, int max)
{
   return ((argc < min) || (argc > max)) ? OVSL_ERR_INVALID_ARGUMENT_COUNT : OVSL_ERR_SUCCESS;
}

// Count 1 to max, a text name first and whole numbers after it: error 12,
// 17 or 19 at the first that fails, in that order.
int NameAndWholeNumberArguments(int argc, OVSL_Value **argv, int max);

// The low 32 bits of a whole-number argument as a JSON integer member.
inline void SetIntegerMemberFromScript(json_t *object, const char *name, OVSL_Value *value)
{
   json_object_set_new(object, name, json_integer(value->getValueAsInt32()));
}

// The whole numbers after the name as JSON integer members named in their
// order, only those given; the caller's.
json_t *IntegerMembersFromScript(int argc, OVSL_Value **argv, const char *const *members);

// The create methods run their routine only when the script may create
// children under the method's object; otherwise null, with the arguments
// unexamined.
template <typename T> int CreateNamedChildMethod(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<NetObj> parent = OVSL_NetObjClass::objectOf(object);
   if (!vm->validateAccess(0, OBJECT_ACCESS_CREATE, parent.get()))
      return ReturnScriptValue(result, vm->createValue());
   return CreateObjectFromScript<T>(parent, argv, result, vm);
}

template <typename T> int CreateChildMethod(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<NetObj> parent = OVSL_NetObjClass::objectOf(object);
   if (!vm->validateAccess(0, OBJECT_ACCESS_CREATE, parent.get()))
      return ReturnScriptValue(result, vm->createValue());
   return CreateObjectFromScript<T>(parent, argc, argv, result, vm);
}

// The script classes that offer create methods, by the set they offer.
enum class CreatingClass
{
   INFRASTRUCTURE, // "Container", "Collector", "ServiceRoot"
   FACILITY,
   POWER_DOMAIN,
   COOLING_ZONE,
   ROOM
};

// Enters the create methods that class offers into its method table.
void AddCreateMethods(std::unordered_map<OVSL_Identifier, OVSL_ExtMethod, OVSL_IdentifierHash> &methods, CreatingClass creatingClass);
