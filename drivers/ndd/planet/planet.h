// The driver classes of the Planet library: industrial switches (ports
// placed from their descriptions) and LAN switches (ports placed from the
// vendor port table or their names, and per-card metrics read from a
// snapshot of the card table that each node's driver data keeps for 30
// seconds).
//
// Thread-safety: the driver objects hold nothing; a node's snapshot is
// guarded by its driver data's lock, so metric reads of one node take turns
// and those of different nodes run in parallel.
#pragma once

#include <ovmutex.h>
#include <ovsnmp-request.h>
#include <ovsrvndd.h>

#include <ctime>
#include <memory>

#define DEBUG_TAG_PLANET_ISW L"ndd.planet.isw"
#define DEBUG_TAG_PLANET_LANSW L"ndd.planet.lansw"

class LanSwDriverData : public DriverData
{
 public:
   std::unique_ptr<SNMP_Snapshot> snapshot; // null until the first metric read and after a failed refresh
   time_t snapshotTime = 0;
   Mutex lock;
};

class PlanetIndustrialSwDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};

class PlanetLanSwDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   bool hasMetrics() override;
   uint32_t getMetric(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *name, wchar_t *buffer,
                      size_t size) override;
   ObjectArray<AgentParameterDefinition> *getAvailableMetrics(DeviceContext *context, NObject *node, DriverData *driverData) override;
};
