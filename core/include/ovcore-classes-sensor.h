// A sensor: a small device (meter, UPS, environmental probe) that the
// server reaches not by an address of its own but through a gateway node,
// which collects its data and reads its Modbus values with the sensor's
// own unit id.
//
// So far only what creation gives it: the object flags, the MAC address,
// device class, inventory texts, device address, gateway node and Modbus
// unit id; it has no polls yet, nothing of its own is stored and the tree
// load does not bring it back yet.
//
// Thread-safety: as DataCollectionTarget; the fields are set once, at
// construction.
#pragma once

#include "ovcore-datacoll-target.h"

#include <ovmacaddr.h>
#include <ovstring.h>

#include <jansson.h>

struct PollerInfo;

class Sensor : public DataCollectionTarget
{
 public:
   // Reads "flags", "macAddress", "deviceClass", "vendor", "model",
   // "serialNumber", "deviceAddress", "gatewayNode" and "modbusUnitId"
   // (default 255) of a creation request.
   Sensor(const wchar_t *name, json_t *request);

   int getObjectClass() const override { return OBJECT_SENSOR; }
   // The configuration poll; so far only its closing part runs: the
   // templates' and containers' automatic rules, whose progress goes to
   // the session that asked for the poll (none: the poll manager's).
   virtual void configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   uint32_t getDeleteEventCode() const override;
   // The node through which the server reaches the sensor; 0 when none.
   uint32_t getGatewayNodeId() const { return m_gatewayNodeId; }
   // A Modbus value read through the gateway node with the sensor's unit
   // id; COMM_ERROR when the gateway node is gone.
   DataCollectionError getMetricFromModbus(const wchar_t *name, wchar_t *buffer, size_t size);
   // Items without a source node of their own are collected by the
   // gateway, except those of origins that need no device and Modbus,
   // which the sensor reads through the gateway itself.
   uint32_t getEffectiveSourceNode(DCObject *item) override;

 private:
   MacAddress m_macAddress;
   uint32_t m_deviceClass;
   String m_vendor;
   String m_model;
   String m_serialNumber;
   String m_deviceAddress;
   uint32_t m_gatewayNodeId;
   uint16_t m_modbusUnitId;
};
