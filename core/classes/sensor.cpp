// A sensor: its construction from a client's message or JSON, its device data, and its
// gateway node, through which it is reached and its access checked (its Modbus items are
// read through the gateway in nodes/sensor-gateway.cpp).
#include "ovcore-classes-node-access.h"
#include "ovcore-classes-sensor.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-node-capabilities.h"
#include "ovcore-classes-sensor-script.h"
#include "ovcore-topology-map-objects.h"

#include "ovcore-events-builder.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsl-vm.h>
#include <ovtext.h>
#include <ovthread.h>

static const wchar_t LIFECYCLE_TAG[] = L"obj.lifecycle";

static MacAddress MacAddressMember(json_t *request, const char *member)
{
   json_t *value = json_object_get(request, member);
   return json_is_string(value) ? MacAddress::parse(json_string_value(value)) : MacAddress();
}

static String StringField(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   String result(text);
   MemFree(text);
   return result;
}

Sensor::Sensor() : DataCollectionTarget(POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION)
{
   m_status = STATUS_NORMAL;
}

Sensor::Sensor(const wchar_t *sensorName, const OVCPMessage &request)
    : DataCollectionTarget(sensorName, POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION), m_macAddress(request.getFieldAsMacAddress(VID_MAC_ADDR)),
      m_deviceClass(static_cast<uint32_t>(static_cast<int32_t>(request.getFieldAsInt16(VID_DEVICE_CLASS)))),
      m_vendor(StringField(request, VID_VENDOR)), m_model(StringField(request, VID_MODEL)),
      m_serialNumber(StringField(request, VID_SERIAL_NUMBER)), m_deviceAddress(StringField(request, VID_DEVICE_ADDRESS)),
      m_gatewayNodeId(request.getFieldAsUInt32(VID_GATEWAY_NODE)), m_modbusUnitId(request.getFieldAsUInt16(VID_MODBUS_UNIT_ID))
{
   m_flags = request.getFieldAsUInt32(VID_SENSOR_FLAGS);
   m_runtimeFlags |= ODF_NEW_OBJECT;
   m_status = STATUS_NORMAL;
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
   m_runtimeFlags |= ODF_NEW_OBJECT;
   m_status = STATUS_NORMAL;
}

Sensor::Sensor(const wchar_t *sensorName, uint32_t deviceClass, uint32_t gatewayNodeId, uint16_t modbusUnitId)
    : DataCollectionTarget(sensorName, POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION), m_deviceClass(deviceClass),
      m_gatewayNodeId(gatewayNodeId), m_modbusUnitId(modbusUnitId)
{
   m_status = STATUS_NORMAL;
}

uint32_t Sensor::getDeleteEventCode() const
{
   return SYS_SENSOR_DELETED;
}

void Sensor::prepareForDeletion()
{
   ovlog_debug_tag(LIFECYCLE_TAG, 4, L"Sensor::prepareForDeletion(%ls [%u]): waiting for outstanding polls to finish", name, id);
   while (statusPollState().isPendingElsewhere() || configurationPollState().isPendingElsewhere())
      ThreadSleepMs(100);
   ovlog_debug_tag(LIFECYCLE_TAG, 4, L"Sensor::prepareForDeletion(%ls [%u]): no outstanding polls left", name, id);
   DataCollectionTarget::prepareForDeletion();
}

OVSL_Value *Sensor::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslSensorClass, new std::shared_ptr<NetObj>(self()));
}

uint32_t Sensor::getGatewayNodeId() const
{
   LockGuard guard(m_mutex);
   return m_gatewayNodeId;
}

uint16_t Sensor::getModbusUnitId() const
{
   LockGuard guard(m_mutex);
   return m_modbusUnitId;
}

uint32_t Sensor::getDeviceClass() const
{
   LockGuard guard(m_mutex);
   return m_deviceClass;
}

uint32_t Sensor::getCapabilities() const
{
   LockGuard guard(m_mutex);
   return m_capabilities;
}

MacAddress Sensor::getMacAddress() const
{
   LockGuard guard(m_mutex);
   return m_macAddress;
}

String Sensor::getVendor() const
{
   LockGuard guard(m_mutex);
   return m_vendor;
}

String Sensor::getModel() const
{
   LockGuard guard(m_mutex);
   return m_model;
}

String Sensor::getSerialNumber() const
{
   LockGuard guard(m_mutex);
   return m_serialNumber;
}

String Sensor::getDeviceAddress() const
{
   LockGuard guard(m_mutex);
   return m_deviceAddress;
}

uint32_t Sensor::checkGatewayAccess(uint32_t gatewayNodeId, uint32_t userId)
{
   if (gatewayNodeId == 0)
      return RCC_SUCCESS;
   std::shared_ptr<NetObj> gateway = FindObjectById(gatewayNodeId, OBJECT_NODE);
   if (gateway == nullptr)
      return RCC_INVALID_OBJECT_ID;
   uint64_t rights = ACCESS_READ | ACCESS_READ_AGENT | ACCESS_READ_SNMP;
   if (NodeCapabilities(*gateway) & NC_IS_MODBUS_TCP)
      rights |= ACCESS_CONTROL;
   return gateway->checkAccessRights(userId, rights) ? RCC_SUCCESS : RCC_ACCESS_DENIED;
}

DataCollectionError Sensor::getMetricFromOwnSource(int origin, const wchar_t *name, wchar_t *buffer, size_t size)
{
   return (origin == DCI_ORIGIN_MODBUS) ? getMetricFromModbus(name, buffer, size) : DCE_NOT_SUPPORTED;
}

uint32_t Sensor::getEffectiveSourceNode(DCObject *item)
{
   if ((item->getSourceNode() == 0) && (item->getOrigin() == DCI_ORIGIN_MODBUS))
      return 0;
   return sourceNodeOrCollector(item, getGatewayNodeId());
}

bool Sensor::isTrustedBySourceNode(const NetObj &sourceNode) const
{
   return (sourceNode.getId() == getGatewayNodeId()) || DataCollectionTarget::isTrustedBySourceNode(sourceNode);
}

StringMap *Sensor::getInstanceList(DCObject *prototype)
{
   return getInstanceListFromSourceNodeOrSelf(prototype);
}

void Sensor::populateInternalCommunicationTopologyMap(NetworkMapObjectList *list, uint32_t rootObjectId, bool includeEndNodes,
                                                      bool includeIPv6)
{
   list->addObject(id);
   uint32_t gatewayId = getGatewayNodeId();
   std::shared_ptr<NetObj> gateway = (gatewayId != 0) ? FindObjectById(gatewayId, OBJECT_NODE) : nullptr;
   if (gateway == nullptr)
      return;
   list->addObject(gatewayId);
   static_cast<DataCollectionTarget &>(*gateway).populateInternalCommunicationTopologyMap(list, gatewayId, false, includeIPv6);
}
