// A sensor in client messages and JSON, and a client's change of its
// fields.
#include "ovcore-classes-sensor.h"
#include "ovcore-classes-requesting-user.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <jansson.h>

void Sensor::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageLocked(msg, userId);
   msg->setField(VID_MAC_ADDR, m_macAddress);
   msg->setField(VID_DEVICE_CLASS, static_cast<int16_t>(m_deviceClass));
   msg->setField(VID_VENDOR, m_vendor);
   msg->setField(VID_MODEL, m_model);
   msg->setField(VID_SERIAL_NUMBER, m_serialNumber);
   msg->setField(VID_DEVICE_ADDRESS, m_deviceAddress);
   msg->setField(VID_GATEWAY_NODE, m_gatewayNodeId);
   msg->setField(VID_MODBUS_UNIT_ID, m_modbusUnitId);
   msg->setField(VID_SENSOR_CAPABILITIES, m_capabilities);
}

static void ReplaceText(const OVCPMessage &msg, uint32_t fieldId, String *text)
{
   if (!msg.isFieldExist(fieldId))
      return;
   wchar_t *value = msg.getFieldAsString(fieldId);
   *text = String(value);
   MemFree(value);
}

uint32_t Sensor::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   if (msg.isFieldExist(VID_GATEWAY_NODE))
   {
      uint32_t gatewayNodeId = msg.getFieldAsUInt32(VID_GATEWAY_NODE);
      if (gatewayNodeId != m_gatewayNodeId)
      {
         uint32_t rcc = checkGatewayAccess(gatewayNodeId, RequestingUserId(session));
         if (rcc != RCC_SUCCESS)
            return rcc;
      }
      m_gatewayNodeId = gatewayNodeId;
   }
   if (msg.isFieldExist(VID_MAC_ADDR))
      m_macAddress = msg.getFieldAsMacAddress(VID_MAC_ADDR);
   if (msg.isFieldExist(VID_DEVICE_CLASS))
      m_deviceClass = static_cast<uint32_t>(static_cast<int32_t>(msg.getFieldAsInt16(VID_DEVICE_CLASS)));
   ReplaceText(msg, VID_VENDOR, &m_vendor);
   ReplaceText(msg, VID_MODEL, &m_model);
   ReplaceText(msg, VID_SERIAL_NUMBER, &m_serialNumber);
   ReplaceText(msg, VID_DEVICE_ADDRESS, &m_deviceAddress);
   if (msg.isFieldExist(VID_MODBUS_UNIT_ID))
      m_modbusUnitId = msg.getFieldAsUInt16(VID_MODBUS_UNIT_ID);
   return DataCollectionTarget::modifyFromMessageInternal(msg, session);
}

json_t *Sensor::toJson(uint32_t flags)
{
   json_t *json = DataCollectionTarget::toJson(flags);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "macAddress", json_string_w(m_macAddress.toString(MacAddressNotation::COLON_SEPARATED)));
   json_object_set_new(json, "deviceClass", json_integer(m_deviceClass));
   json_object_set_new(json, "vendor", json_string_w(m_vendor));
   json_object_set_new(json, "model", json_string_w(m_model));
   json_object_set_new(json, "serialNumber", json_string_w(m_serialNumber));
   json_object_set_new(json, "deviceAddress", json_string_w(m_deviceAddress));
   json_object_set_new(json, "gatewayNode", json_integer(m_gatewayNodeId));
   json_object_set_new(json, "modbusUnitId", json_integer(m_modbusUnitId));
   json_object_set_new(json, "capabilityFlags", json_integer(m_capabilities));
   return json;
}
