// A sensor: a small device (meter, UPS, environmental probe) that the
// server reaches not by an address of its own but through a gateway node,
// which collects its data and reads its Modbus values with the sensor's
// own unit id.
//
// Its configuration poll learns whether the device answers Modbus TCP
// (capability SC_MODBUS_TCP, never cleared by a poll) and takes vendor and
// model from the device identification; its status poll then follows
// Modbus reachability in the state bit SSF_MODBUS_UNREACHABLE, posting
// SYS_MODBUS_UNREACHABLE once on the way down and SYS_MODBUS_OK once on the
// way back. A new sensor carries ODF_NEW_OBJECT until its first
// configuration poll ends. Its row is `sensors`, written when CHANGE_SENSOR
// is set.
//
// Its gateway is a node the acting user may read, read agent data of and
// read SNMP data of (and control, for Modbus): through the gateway the
// sensor's items read what the node itself offers.
//
// Thread-safety: the fields, the capabilities and the state bits are
// guarded by the object's mutex; the two polls are serialised by the
// poller mutex.
#pragma once

#include "ovcore-datacoll-target.h"

#include <ovmacaddr.h>
#include <ovstring.h>

typedef struct json_t json_t;
class ModbusTransport;
class OVCPMessage;

// Change bit: the sensor's own row.
#define CHANGE_SENSOR 0x00000400u

// State bits of a sensor; the polls set and clear only the Modbus one.
#define SSF_UNREACHABLE 0x00000001u
#define SSF_NETWORK_PATH_PROBLEM 0x00000002u
#define SSF_MODBUS_UNREACHABLE 0x00800000u

// Capability: the device answered Modbus TCP.
#define SC_MODBUS_TCP 0x00000001u

class PollerInfo;

class Sensor : public DataCollectionTarget
{
 public:
   // For the load: no fields, unit id 255.
   Sensor();
   // A client's creation: flags, MAC address, device class, vendor, model,
   // serial number, device address, gateway node and unit id as the
   // request carries them.
   Sensor(const wchar_t *name, const OVCPMessage &request);
   // Reads "flags", "macAddress", "deviceClass", "vendor", "model",
   // "serialNumber", "deviceAddress", "gatewayNode" and "modbusUnitId"
   // (default 255) of a creation request.
   Sensor(const wchar_t *name, json_t *request);
   // A script's creation.
   Sensor(const wchar_t *name, uint32_t deviceClass, uint32_t gatewayNodeId, uint16_t modbusUnitId);

   int getObjectClass() const override { return OBJECT_SENSOR; }
   uint32_t getDeleteEventCode() const override;
   // Waits until no status or configuration poll is pending.
   void prepareForDeletion() override;

   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   // A new gateway must pass checkGatewayAccess for the session's user;
   // a refused request changes nothing.
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   json_t *toJson(uint32_t flags) override;
   // An object of the script class "Sensor" holding the sensor.
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;

   void statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   virtual void configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   // The Modbus part of the configuration poll; true when vendor or model
   // changed.
   bool confPollModbus();

   uint32_t getGatewayNodeId() const;
   uint32_t getCollectorNodeId() const override { return getGatewayNodeId(); }
   uint16_t getModbusUnitId() const override;
   uint32_t getDeviceClass() const;
   uint32_t getCapabilities() const;
   MacAddress getMacAddress() const;
   String getVendor() const;
   String getModel() const;
   String getSerialNumber() const;
   String getDeviceAddress() const;

   // A Modbus value read through the gateway node with the sensor's unit
   // id; COMM_ERROR when the gateway node is gone.
   DataCollectionError getMetricFromModbus(const wchar_t *name, wchar_t *buffer, size_t size);
   // Modbus.
   DataCollectionError getMetricFromOwnSource(int origin, const wchar_t *name, wchar_t *buffer, size_t size) override;
   // Items without a source node of their own are collected by the
   // gateway, except those of origins that need no device and Modbus,
   // which the sensor reads through the gateway itself.
   uint32_t getEffectiveSourceNode(DCObject *item) override;
   StringMap *getInstanceList(DCObject *prototype) override;
   void populateInternalCommunicationTopologyMap(NetworkMapObjectList *list, uint32_t rootObjectId, bool includeEndNodes,
                                                 bool includeIPv6) override;

   // RCC_SUCCESS when the user may make the node a sensor's gateway: read,
   // read agent data and read SNMP data on it, and control when it speaks
   // Modbus TCP; RCC_INVALID_OBJECT_ID when it is no node. 0 is no gateway.
   static uint32_t checkGatewayAccess(uint32_t gatewayNodeId, uint32_t userId);
   // The gateway lends its protocols without naming the sensor trusted.
   bool isTrustedBySourceNode(const NetObj &sourceNode) const override;

 private:
   // Under the mutex: clears SSF_MODBUS_UNREACHABLE and posts SYS_MODBUS_OK
   // when it was set; true when it was.
   bool setModbusReachable();
   void checkModbusReachability();
   void readDeviceIdentification(ModbusTransport *transport, bool *changed);

   MacAddress m_macAddress;
   uint32_t m_deviceClass = 0;
   String m_vendor;
   String m_model;
   String m_serialNumber;
   String m_deviceAddress;
   uint32_t m_gatewayNodeId = 0;
   uint16_t m_modbusUnitId = 255;
   uint32_t m_capabilities = 0;
};
