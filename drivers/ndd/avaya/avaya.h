// The driver classes of the Avaya library: the ERS switch families
// (BayStack stackables and Passport chassis, which share the vendor VLAN
// table and its routed VLAN interfaces) and the NTWS wireless controller.
//
// Thread-safety: the objects hold nothing; what they learn of a device
// lives in its node's attributes, so any number of pollers call them.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_AVAYA L"ndd.avaya"

class AvayaERSDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getVersion() const override;
   VlanList *getVlans(DeviceContext *context, NObject *node, DriverData *driverData) override;
   // Ports per slot of the ifIndex numbering.
   virtual uint32_t getSlotSize(NObject *node);

 protected:
   // Appends one interface per VLAN that holds an IP address.
   void addVlanInterfaces(SNMP_Transport *transport, InterfaceList *interfaces);
};

class BayStackDriver : public AvayaERSDriver
{
 public:
   const wchar_t *getName() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   uint32_t getSlotSize(NObject *node) override;
};

class PassportDriver : public AvayaERSDriver
{
 public:
   const wchar_t *getName() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};

class NtwsDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData) override;
   // Always -1: the controller reports no cluster role.
   int getClusterMode(DeviceContext *context, NObject *node, DriverData *driverData) override;
   bool isWirelessController(DeviceContext *context, NObject *node, DriverData *driverData) override;
   ObjectArray<AccessPointInfo> *getAccessPoints(DeviceContext *context, NObject *node, DriverData *driverData) override;
   ObjectArray<WirelessStationInfo> *getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData) override;
};

// The name BayStack firmware gives a port, as operators know it: from
// "Port" or "Unit" on, or after the model's last dash.
String BayStackPortName(const wchar_t *name);
