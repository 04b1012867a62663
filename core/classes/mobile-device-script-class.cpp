// The script class "MobileDevice": the device's identity and its last status report after what
// "DataCollectionTarget" answers.
#include "ovcore-classes-mobiledevice-script.h"

#include "ovcore-classes-mobiledevice.h"

#include <ovsl-vm.h>

// Answers script attribute reads for a mobile device. getAttr asks the DataCollectionTarget class
// first and falls back to s_deviceAttributes, whose readers each take a snapshot of the device and
// turn one field into a script value.
OVSL_MobileDeviceClass g_ovslMobileDeviceClass;

OVSL_MobileDeviceClass::OVSL_MobileDeviceClass()
{
   setName(L"MobileDevice");
}

namespace
{
using Object = std::shared_ptr<NetObj>;

// The cast is unchecked, so object must be a MobileDevice. Each call takes a new snapshot, so two
// attributes read one after the other can come from different reports.
MobileDeviceSnapshot SnapshotOf(const Object &object)
{
   return static_cast<const MobileDevice &>(*object).getSnapshot();
}

template <SharedString MobileDeviceSnapshot::*text> OVSL_Value *TextValue(const Object &object, OVSL_VM *vm)
{
   // The snapshot is a temporary that lives until the end of this statement, so the text pointer
   // must not be kept beyond it.
   return vm->createValue((SnapshotOf(object).*text).cstr());
}

using Snapshot = MobileDeviceSnapshot;
const OVSL_AttributeReader<Object> s_deviceAttributes[] = {
    {"altitude", [](const Object &o, OVSL_VM *vm) { return vm->createValue(SnapshotOf(o).altitude); }},
    {"batteryLevel", [](const Object &o, OVSL_VM *vm) { return vm->createValue(SnapshotOf(o).batteryLevel); }},
    {"commProtocol", [](const Object &o, OVSL_VM *vm) { return vm->createValue(SnapshotOf(o).commProtocol.cstr()); }},
    {"deviceId", TextValue<&Snapshot::deviceId>},
    {"direction", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(SnapshotOf(o).direction)); }},
    {"lastReportTime", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(SnapshotOf(o).lastReportTime)); }},
    {"model", TextValue<&Snapshot::model>},
    {"osName", TextValue<&Snapshot::osName>},
    {"osVersion", TextValue<&Snapshot::osVersion>},
    {"serialNumber", TextValue<&Snapshot::serialNumber>},
    {"speed", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<double>(SnapshotOf(o).speed)); }},
    {"userId", TextValue<&Snapshot::userId>},
    {"vendor", TextValue<&Snapshot::vendor>},
};
} // namespace

OVSL_Value *OVSL_MobileDeviceClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // A name known to the base class wins over an entry of the same name in the table.
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_deviceAttributes);
}
