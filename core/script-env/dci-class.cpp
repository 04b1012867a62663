// The script class "DCI": the attributes scripts read from an item's descriptor, and the
// script objects made from it.
#include "ovcore-script-env-dci.h"

#include "ovcore-datacoll-info.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"

#include <ovsl-vm.h>

// Maps the attribute names scripts use to getter calls on an item's descriptor, through one table
// of readers. CreateDCIScriptObject puts a heap-allocated shared pointer to the descriptor behind
// the script object, getAttr hands that object and the table to getTableAttribute, and
// onObjectDelete frees the pointer again. The descriptor therefore stays in memory at least as
// long as such a script object exists. Two attributes, owner and template, go further and look up
// another object by its ID.
OVSL_DCIClass g_ovslDCIClass;

// The script object's data is a pointer to one of these handles, not to the descriptor itself, so
// casts of getData() have to name DCIHandle.
typedef std::shared_ptr<DCObjectInfo> DCIHandle;

// Turns an object ID into a script object for the owner and template attributes. An ID that finds
// nothing gives a script null, so a script can test for it.
static OVSL_Value *ObjectOrNull(uint32_t objectId, OVSL_VM *vm)
{
   // The shared pointer keeps the object alive while its script object is being made.
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   return (object != nullptr) ? object->createOVSLObject(vm) : vm->createValue();
}

// The readers are lambdas without captures and work only from the handle and the VM passed to
// them. Entries stand in alphabetical order. instance and instanceValue both read
// getInstanceData(). ownerId and templateId give the bare number where owner and template do the
// lookup, and relatedObject returns what its getter gives, without a lookup.
static const OVSL_AttributeReader<DCIHandle> s_dciAttributes[] = {
    {"activeThresholdSeverity", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getActiveThresholdSeverity()); }},
    {"comments", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getComments().cstr()); }},
    {"dataType", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getDataType()); }},
    {"description", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getDescription()); }},
    {"errorCount", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getErrorCount()); }},
    {"flags", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getFlags()); }},
    {"hasActiveThreshold", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->hasActiveThreshold()); }},
    {"id", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getId()); }},
    {"instance", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getInstanceData().cstr()); }},
    {"instanceName", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getInstanceName()); }},
    {"instanceValue", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getInstanceData().cstr()); }},
    {"lastCollectionTime", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getLastCollectionTime()); }},
    {"lastPollTime", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getLastPollTime()); }},
    {"mappingTableId", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getMappingTableId()); }},
    {"multiplier", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getMultiplier()); }},
    {"name", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getName()); }},
    {"origin", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getOrigin()); }},
    {"owner", [](const DCIHandle &d, OVSL_VM *vm) { return ObjectOrNull(d->getOwnerId(), vm); }},
    {"ownerId", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getOwnerId()); }},
    {"pollingInterval", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getPollingInterval()); }},
    {"pollingScheduleType", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getPollingScheduleType()); }},
    {"relatedObject", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getRelatedObject()); }},
    {"status", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getStatus()); }},
    {"systemTag", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getSystemTag()); }},
    {"template", [](const DCIHandle &d, OVSL_VM *vm) { return ObjectOrNull(d->getTemplateId(), vm); }},
    {"templateId", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getTemplateId()); }},
    {"templateItemId", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getTemplateItemId()); }},
    {"thresholdDisableEndTime",
     [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(d->getThresholdDisableEndTime())); }},
    {"transformedDataType", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getTransformedDataType()); }},
    {"type", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getType()); }},
    {"unitName", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getUnitName().cstr()); }},
    {"userTag", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getUserTag()); }},
};

OVSL_DCIClass::OVSL_DCIClass()
{
   setName(L"DCI");
}

OVSL_Value *OVSL_DCIClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_dciAttributes);
}

void OVSL_DCIClass::onObjectDelete(OVSL_Object *object)
{
   // Frees the handle allocated in CreateDCIScriptObject, which gives up one reference; the
   // descriptor itself goes when its last shared pointer does.
   delete static_cast<DCIHandle *>(object->getData());
}

OVSL_Value *CreateDCIScriptObject(OVSL_VM *vm, const std::shared_ptr<DCObjectInfo> &dci)
{
   return vm->createObjectValue(&g_ovslDCIClass, new DCIHandle(dci));
}
