// The script class "DCI": the attributes scripts read from an item's descriptor, the values
// they read from the live item, and the script objects made from it.
#include "ovcore-datacoll-dci-script.h"

#include "ovcore-datacoll-info.h"
#include "ovcore-datacoll-script-services.h"
#include "ovcore-objects-script-read.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>

// Wraps a shared pointer to an item's descriptor in a script object and answers the attributes
// read from it. NewDCIScriptObject puts the pointer on the heap as the object's data, getAttr
// hands it to the matching row of s_dciAttributes, and onObjectDelete frees it. Plain rows read
// the descriptor, while the cached and current value rows go to the live item and can give null
// once it is gone. This one global instance takes its methods from DCIScriptMethods when it is
// constructed. InstallDCIScriptObjectMakers passes on the functions that wrap and unwrap such
// objects.
OVSL_DCIClass g_ovslDCIClass;

// The object's data is a pointer to this smart pointer, not to the descriptor itself. It is stored
// untyped, so each cast of getData() has to name exactly this type.
typedef std::shared_ptr<DCObjectInfo> DCIHandle;

// Data type and mapping table belong to single-value items only.
static constexpr int SINGLE_VALUE_ITEM = 1;

// Gives script null for an item that is not single-value. The value is an argument, so the getter
// has already run by the time the type is checked and its result is simply dropped.
template <typename Value> static OVSL_Value *ItemOnly(const DCIHandle &d, OVSL_VM *vm, Value value)
{
   return (d->getType() == SINGLE_VALUE_ITEM) ? vm->createValue(value) : vm->createValue();
}

// Builds a new array on each read, so a script that changes the array leaves the descriptor's list
// as it was. An item with no schedules gives an empty array, not null.
static OVSL_Value *PollingSchedules(const DCIHandle &d, OVSL_VM *vm)
{
   auto array = new OVSL_Array(vm);
   const StringList &schedules = d->getPollingSchedules();
   for (int i = 0; i < schedules.size(); i++)
      array->append(vm->createValue(schedules.get(i)));
   return vm->createValue(array);
}

// A row is a name and a function of the handle and the VM. In the LiveDCIValueForOVSL rows the
// first flag asks for the raw value and the second refuses a value that is not current:
// "currentRawValue" passes true, true and "cachedValue" false, false. "instance" and
// "instanceValue" read the same field.
static const OVSL_AttributeReader<DCIHandle> s_dciAttributes[] = {
    {"activeThresholdSeverity", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getActiveThresholdSeverity()); }},
    {"cachedRawValue", [](const DCIHandle &d, OVSL_VM *vm) { return LiveDCIValueForOVSL(d, true, false, vm); }},
    {"cachedValue", [](const DCIHandle &d, OVSL_VM *vm) { return LiveDCIValueForOVSL(d, false, false, vm); }},
    {"comments", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getComments().cstr()); }},
    {"currentRawValue", [](const DCIHandle &d, OVSL_VM *vm) { return LiveDCIValueForOVSL(d, true, true, vm); }},
    {"currentValue", [](const DCIHandle &d, OVSL_VM *vm) { return LiveDCIValueForOVSL(d, false, true, vm); }},
    {"dataType", [](const DCIHandle &d, OVSL_VM *vm) { return ItemOnly(d, vm, d->getDataType()); }},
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
    {"mappingTableId", [](const DCIHandle &d, OVSL_VM *vm) { return ItemOnly(d, vm, d->getMappingTableId()); }},
    {"multiplier", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getMultiplier()); }},
    {"name", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getName()); }},
    {"origin", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getOrigin()); }},
    {"owner", [](const DCIHandle &d, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, d->getOwnerId()); }},
    {"ownerId", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getOwnerId()); }},
    {"pollingInterval", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getPollingInterval()); }},
    {"pollingSchedules", PollingSchedules},
    {"pollingScheduleType", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getPollingScheduleType()); }},
    {"relatedObject", [](const DCIHandle &d, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, d->getRelatedObject()); }},
    {"status", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getStatus()); }},
    {"systemTag", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getSystemTag()); }},
    {"template", [](const DCIHandle &d, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, d->getTemplateId()); }},
    {"templateId", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getTemplateId()); }},
    {"templateItemId", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getTemplateItemId()); }},
    {"thresholdDisableEndTime",
     [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(d->getThresholdDisableEndTime())); }},
    {"transformedDataType", [](const DCIHandle &d, OVSL_VM *vm) { return ItemOnly(d, vm, d->getTransformedDataType()); }},
    {"type", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getType()); }},
    {"unitName", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getUnitName().cstr()); }},
    {"userTag", [](const DCIHandle &d, OVSL_VM *vm) { return vm->createValue(d->getUserTag()); }},
};

OVSL_DCIClass::OVSL_DCIClass()
{
   setName(L"DCI");
   size_t count;
   // Runs while global objects are being constructed, before main, so the method table must be
   // ready without any start-up code of its own; it is constexpr for that reason to hold.
   const DCIScriptMethod *methods = DCIScriptMethods(&count);
   for (size_t i = 0; i < count; i++)
      m_methods.emplace(OVSL_Identifier(methods[i].name), OVSL_ExtMethod{methods[i].handler, methods[i].argc});
}

OVSL_Value *OVSL_DCIClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_dciAttributes);
}

void OVSL_DCIClass::onObjectDelete(OVSL_Object *object)
{
   // Frees the handle made in NewDCIScriptObject and with it one reference; the descriptor itself
   // lives on while another holder remains.
   delete static_cast<DCIHandle *>(object->getData());
}

// Each script object gets its own handle, which onObjectDelete deletes. The descriptor must not be
// null, because the attribute rows use it unchecked.
static OVSL_Value *NewDCIScriptObject(OVSL_VM *vm, const std::shared_ptr<DCObjectInfo> &dci)
{
   return vm->createObjectValue(&g_ovslDCIClass, new DCIHandle(dci));
}

// Borrows the descriptor from a script value, or gives null for a value of another class or an
// object without data. The caller gets no reference of its own, so the pointer is good only while
// something else holds the descriptor.
static const DCObjectInfo *HeldDescriptor(const OVSL_Value *value)
{
   // The class has to be checked before the cast below, which cannot tell what the untyped data
   // really is.
   if (!value->isObject(g_ovslDCIClass.getName()))
      return nullptr;
   auto handle = static_cast<const DCIHandle *>(value->getValueAsObject()->getData());
   return (handle != nullptr) ? handle->get() : nullptr;
}

void InstallDCIScriptObjectMakers()
{
   SetDCIScriptObjectMakers({NewDCIScriptObject, LiveDCIScriptObject, HeldDescriptor});
}
