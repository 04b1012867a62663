// The Rittal driver: a monitoring controller's bus of sensor devices, each
// with its named variables, kept as a directory in the node's driver data
// and offered as metrics named "<bus>/<position>/<variable>", beside the
// Host MIB memory metrics.
//
// Thread-safety: the driver object holds nothing; a node's directory is
// read and refreshed only under its driver data's lock, and a metric's
// value is read from a copy of its record after the lock is released.
#pragma once

#include <ovmutex.h>
#include <ovsrv-hostmib.h>
#include <ovsrvndd.h>

#include <ctime>

#define DEBUG_TAG_RITTAL L"ndd.rittal"

struct RittalMetric
{
   uint32_t index;
   wchar_t name[64];
   wchar_t description[256];
   int32_t dataType; // 2 marks an integer variable
   uint32_t oid[15]; // the variable's value
};

struct RittalDevice
{
   uint32_t index;
   uint32_t bus;
   uint32_t position;
   wchar_t name[64];
   wchar_t alias[64];
   ObjectArray<RittalMetric> metrics;

   RittalDevice() : index(0), bus(0), position(0), name{}, alias{}, metrics(32, 32, Ownership::True) {}
};

class RittalDriverData : public HostMibDriverData
{
 public:
   ObjectArray<RittalDevice> devices;
   time_t lastUpdate; // 0 before the first refresh
   Mutex lock;

   RittalDriverData() : devices(32, 32, Ownership::True), lastUpdate(0) {}

   // Reads the device and variable tables again; call with the lock held.
   void refreshDirectory(SNMP_Transport *transport);
};

class RittalDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData) override;
   bool hasMetrics() override;
   uint32_t getMetric(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *name, wchar_t *buffer,
                      size_t size) override;
   ObjectArray<AgentParameterDefinition> *getAvailableMetrics(DeviceContext *context, NObject *node, DriverData *driverData) override;
};
