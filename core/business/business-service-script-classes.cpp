// What scripts see of business services: the script class "BusinessService" and the
// "BusinessServiceCheck" objects of its checks, whose related object and DCI reach a script only
// when it may read them.
#include "ovcore-business-service-script.h"

#include "ovcore-business-service.h"
#include "ovcore-script-env-dci.h"
#include "ovcore-objects-script-read.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>

#include <memory>
#include <vector>

// Answers attribute reads on service and check values by looking the name up in a table of reader
// functions. Each script value carries a heap-allocated shared pointer, so the object behind it
// outlives its removal from the server while a script still holds it. The "checks" attribute leads
// from a service value to an array of check values.
OVSL_BusinessServiceClass g_ovslBusinessServiceClass;
OVSL_BusinessServiceCheckClass g_ovslBusinessServiceCheckClass;

namespace
{
using Object = std::shared_ptr<NetObj>;
using Check = std::shared_ptr<BusinessServiceCheck>;

const BusinessService &ServiceOf(const Object &object)
{
   // The cast is not checked. It relies on values of this class being made by
   // BusinessService::createOVSLObject, where self() is a business service.
   return static_cast<const BusinessService &>(*object);
}

OVSL_Value *ChecksValue(const Object &o, OVSL_VM *vm)
{
   // The loop works on its own list of pointers, so later changes to the service's list do not
   // disturb it.
   std::vector<Check> checks = ServiceOf(o).getChecks();
   auto array = new OVSL_Array(vm);
   for (const Check &check : checks)
      array->append(vm->createObjectValue(&g_ovslBusinessServiceCheckClass, new Check(check)));
   return vm->createValue(array);
}

const OVSL_AttributeReader<Object> s_serviceAttributes[] = {
    {"checks", ChecksValue},
    {"instance", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ServiceOf(o).getInstance().cstr()); }},
    {"prototypeId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ServiceOf(o).getPrototypeId()); }},
    {"serviceState", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ServiceOf(o).getServiceState())); }},
};

// The DCI of the related object, as the script's user may see both.
OVSL_Value *RelatedDciValue(const Check &c, OVSL_VM *vm)
{
   uint32_t objectId = c->getRelatedObject();
   uint32_t dciId = c->getRelatedDci();
   // Both ids are needed: a check with an object but no DCI yields an empty value without a
   // lookup.
   return ((objectId != 0) && (dciId != 0)) ? DCObjectForOVSL(vm, objectId, dciId) : vm->createValue();
}

// relatedObject and relatedDCI go through lookups that are given the VM, whereas relatedObjectId
// and relatedDCIId return the stored numbers as they are.
const OVSL_AttributeReader<Check> s_checkAttributes[] = {
    {"currentTicketId", [](const Check &c, OVSL_VM *vm) { return vm->createValue(c->getCurrentTicketId()); }},
    {"description", [](const Check &c, OVSL_VM *vm) { return vm->createValue(c->getDescription().cstr()); }},
    {"failureReason", [](const Check &c, OVSL_VM *vm) { return vm->createValue(c->getFailureReason().cstr()); }},
    {"id", [](const Check &c, OVSL_VM *vm) { return vm->createValue(c->getId()); }},
    {"relatedDCI", RelatedDciValue},
    {"relatedDCIId", [](const Check &c, OVSL_VM *vm) { return vm->createValue(c->getRelatedDci()); }},
    {"relatedObject", [](const Check &c, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, c->getRelatedObject()); }},
    {"relatedObjectId", [](const Check &c, OVSL_VM *vm) { return vm->createValue(c->getRelatedObject()); }},
    {"state", [](const Check &c, OVSL_VM *vm) { return vm->createValue(c->getState()); }},
    {"type", [](const Check &c, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(c->getType())); }},
};
} // namespace

OVSL_BusinessServiceClass::OVSL_BusinessServiceClass()
{
   setName(L"BusinessService");
}

OVSL_Value *OVSL_BusinessServiceClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // The general object attributes come first, so a name known there hides an entry of the same
   // name in the service table.
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_serviceAttributes);
}

OVSL_BusinessServiceCheckClass::OVSL_BusinessServiceCheckClass()
{
   setName(L"BusinessServiceCheck");
}

OVSL_Value *OVSL_BusinessServiceCheckClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_checkAttributes);
}

void OVSL_BusinessServiceCheckClass::onObjectDelete(OVSL_Object *object)
{
   // Deletes the pointer allocated in ChecksValue, giving up one reference; the check itself lives
   // on while the service or another value holds it.
   delete static_cast<Check *>(object->getData());
}

OVSL_Value *BusinessService::createOVSLObject(OVSL_VM *vm)
{
   // The pointer must be typed for NetObj, because the readers in s_serviceAttributes take exactly
   // that type. A shared pointer to BusinessService would be read back as the wrong type.
   return vm->createObjectValue(&g_ovslBusinessServiceClass, new std::shared_ptr<NetObj>(self()));
}
