// What a sensor asks of its gateway node: the Modbus values of its items,
// read by the gateway with the sensor's unit id.
#include "ovcore-classes-sensor.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

DataCollectionError Sensor::getMetricFromModbus(const wchar_t *name, wchar_t *buffer, size_t size)
{
   auto gateway = std::static_pointer_cast<Node>(FindObjectById(getGatewayNodeId(), OBJECT_NODE));
   if (gateway == nullptr)
      return DCE_COMM_ERROR;
   return gateway->getMetricFromModbus(name, buffer, size, getModbusUnitId());
}
