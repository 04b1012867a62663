// The script class "Sensor": its device class, gateway, capabilities, Modbus unit, address and
// inventory texts after what "DataCollectionTarget" answers.
#include "ovcore-classes-sensor-script.h"

#include "ovcore-classes-sensor.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-script-read.h"

#include <ovmacaddr.h>
#include <ovsl-vm.h>

OVSL_SensorClass g_ovslSensorClass;

OVSL_SensorClass::OVSL_SensorClass()
{
   setName(L"Sensor");
}

namespace
{
using Object = std::shared_ptr<NetObj>;

const Sensor &SensorOf(const Object &object)
{
   return static_cast<const Sensor &>(*object);
}

OVSL_Value *TextValue(OVSL_VM *vm, const String &text)
{
   return vm->createValue(text.cstr());
}

const OVSL_AttributeReader<Object> s_sensorAttributes[] = {
    {"capabilities", [](const Object &o, OVSL_VM *vm) { return vm->createValue(SensorOf(o).getCapabilities()); }},
    {"deviceAddress", [](const Object &o, OVSL_VM *vm) { return TextValue(vm, SensorOf(o).getDeviceAddress()); }},
    {"deviceClass", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(SensorOf(o).getDeviceClass())); }},
    {"gatewayNode",
     [](const Object &o, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, FindObjectById(SensorOf(o).getGatewayNodeId(), OBJECT_NODE)); }},
    {"gatewayNodeId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(SensorOf(o).getGatewayNodeId()); }},
    {"isModbus", [](const Object &o, OVSL_VM *vm) { return vm->createValue((SensorOf(o).getCapabilities() & SC_MODBUS_TCP) != 0); }},
    {"macAddress",
     [](const Object &o, OVSL_VM *vm) { return TextValue(vm, SensorOf(o).getMacAddress().toString(MacAddressNotation::COLON_SEPARATED)); }},
    {"modbusUnitId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(SensorOf(o).getModbusUnitId())); }},
    {"model", [](const Object &o, OVSL_VM *vm) { return TextValue(vm, SensorOf(o).getModel()); }},
    {"serialNumber", [](const Object &o, OVSL_VM *vm) { return TextValue(vm, SensorOf(o).getSerialNumber()); }},
    {"vendor", [](const Object &o, OVSL_VM *vm) { return TextValue(vm, SensorOf(o).getVendor()); }},
};
} // namespace

OVSL_Value *OVSL_SensorClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_sensorAttributes);
}
