// The creation routines of scripts' create methods for the classes of this
// folder: collectors, containers and facilities from a name, sensors and
// cooling zones from a name and options.
#include "ovcore-classes-collector.h"
#include "ovcore-classes-container.h"
#include "ovcore-classes-coolingzone.h"
#include "ovcore-classes-facility.h"
#include "ovcore-classes-sensor.h"
#include "ovcore-script-objects-create.h"

namespace
{
// Device classes outside the known ones are 0.
constexpr int32_t LAST_SENSOR_DEVICE_CLASS = 11;
constexpr uint16_t DEFAULT_MODBUS_UNIT_ID = 255;

template <typename T> int CreateNamedObject(const std::shared_ptr<NetObj> &parent, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   return InsertObjectCreatedByScript(parent, std::make_shared<T>(argv[0]->getValueAsCString()), result, vm);
}

// Error 14 unless null or a node (of any class derived from it).
int GatewayArgument(OVSL_Value *value)
{
   return (value->isNull() || value->isObject(L"Node")) ? OVSL_ERR_SUCCESS : OVSL_ERR_NOT_OBJECT;
}

uint32_t DeviceClassOf(OVSL_Value *value)
{
   int32_t deviceClass = value->getValueAsInt32();
   return ((deviceClass >= 0) && (deviceClass <= LAST_SENSOR_DEVICE_CLASS)) ? static_cast<uint32_t>(deviceClass) : 0;
}

uint32_t GatewayIdOf(OVSL_Value *value)
{
   return value->isNull() ? 0 : OVSL_NetObjClass::objectOf(value->getValueAsObject())->getId();
}
} // namespace

template <>
int CreateObjectFromScript<Collector>(const std::shared_ptr<NetObj> &parent, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CreateNamedObject<Collector>(parent, argv, result, vm);
}

template <>
int CreateObjectFromScript<Container>(const std::shared_ptr<NetObj> &parent, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CreateNamedObject<Container>(parent, argv, result, vm);
}

template <> int CreateObjectFromScript<Facility>(const std::shared_ptr<NetObj> &parent, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CreateNamedObject<Facility>(parent, argv, result, vm);
}

// name, [device class], [gateway node], [Modbus unit identifier]
template <>
int CreateObjectFromScript<Sensor>(const std::shared_ptr<NetObj> &parent, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int error = CreationArgumentCount(argc, 1, 4);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   if ((argc >= 2) && !argv[1]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if ((argc >= 3) && ((error = GatewayArgument(argv[2])) != OVSL_ERR_SUCCESS))
      return error;
   if ((argc == 4) && !argv[3]->isInteger())
      return OVSL_ERR_NOT_INTEGER;

   uint32_t deviceClass = (argc >= 2) ? DeviceClassOf(argv[1]) : 0;
   uint32_t gatewayId = (argc >= 3) ? GatewayIdOf(argv[2]) : 0;
   uint16_t unitId = (argc == 4) ? static_cast<uint16_t>(argv[3]->getValueAsInt32()) : DEFAULT_MODBUS_UNIT_ID;
   auto sensor = std::make_shared<Sensor>(argv[0]->getValueAsCString(), deviceClass, gatewayId, unitId);
   return InsertObjectCreatedByScript(parent, sensor, result, vm);
}

// name, ["zoneType"], ["ratedCapacity"]
template <>
int CreateObjectFromScript<CoolingZone>(const std::shared_ptr<NetObj> &parent, int argc, OVSL_Value **argv, OVSL_Value **result,
                                        OVSL_VM *vm)
{
   int error = NameAndWholeNumberArguments(argc, argv, 3);
   if (error != OVSL_ERR_SUCCESS)
      return error;

   static const char *const members[] = {"zoneType", "ratedCapacity"};
   json_t *properties = IntegerMembersFromScript(argc, argv, members);
   auto zone = std::make_shared<CoolingZone>(argv[0]->getValueAsCString(), properties);
   json_decref(properties);
   return InsertObjectCreatedByScript(parent, zone, result, vm);
}
