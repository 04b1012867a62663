#include "ovcore-classes-sensor.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include "ovcore-events-builder.h"

#include <ovjson.h>
#include <ovtext.h>

static MacAddress MacAddressMember(json_t *request, const char *member)
{
   json_t *value = json_object_get(request, member);
   return json_is_string(value) ? MacAddress::parse(json_string_value(value)) : MacAddress();
}

Sensor::Sensor(const wchar_t *sensorName, json_t *request)
    : DataCollectionTarget(sensorName, POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION), m_macAddress(MacAddressMember(request, "macAddress")),
      m_deviceClass(static_cast<uint32_t>(json_object_get_integer_or(request, "deviceClass", 0))),
      m_vendor(json_object_get_text(request, "vendor")), m_model(json_object_get_text(request, "model")),
      m_serialNumber(json_object_get_text(request, "serialNumber")), m_deviceAddress(json_object_get_text(request, "deviceAddress")),
      m_gatewayNodeId(static_cast<uint32_t>(json_object_get_integer_or(request, "gatewayNode", 0))),
      m_modbusUnitId(static_cast<uint16_t>(json_object_get_integer_or(request, "modbusUnitId", 255)))
{
   m_flags = static_cast<uint32_t>(json_object_get_integer_or(request, "flags", 0));
   m_status = STATUS_NORMAL;
}

uint32_t Sensor::getDeleteEventCode() const
{
   return SYS_SENSOR_DELETED;
}

DataCollectionError Sensor::getMetricFromModbus(const wchar_t *name, wchar_t *buffer, size_t size)
{
   auto gateway = std::static_pointer_cast<Node>(FindObjectById(m_gatewayNodeId, OBJECT_NODE));
   if (gateway == nullptr)
      return DCE_COMM_ERROR;
   return gateway->getMetricFromModbus(name, buffer, size, m_modbusUnitId);
}

uint32_t Sensor::getEffectiveSourceNode(DCObject *item)
{
   if ((item->getSourceNode() == 0) && (item->getOrigin() == DCI_ORIGIN_MODBUS))
      return 0;
   return sourceNodeOrCollector(item, m_gatewayNodeId);
}

void Sensor::configurationPoll(PollerInfo *, ClientSession *session, uint32_t requestId)
{
   runAutomaticRules(session, requestId);
}
