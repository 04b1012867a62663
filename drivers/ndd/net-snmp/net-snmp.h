// The driver classes of the Net-SNMP library: devices whose agent is
// Net-SNMP and Teltonika routers, which run it with a vendor MIB. Both
// offer the Host Resources MIB memory metrics: physical memory, swap space
// and virtual memory.
//
// Thread-safety: the driver objects hold nothing; each node's Host MIB
// storage cache lives in its driver data under that data's own lock.
#pragma once

#include <ovsrv-hostmib.h>
#include <ovsrvndd.h>

#define DEBUG_TAG_NETSNMP L"ndd.net-snmp"
#define DEBUG_TAG_TELTONIKA L"ndd.teltonika"

// A Host MIB storage cache per node, and nothing more.
class NetSnmpDriverData : public HostMibDriverData
{
};

class NetSnmpBaseDriver : public NetworkDeviceDriver
{
 public:
   void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData) override;
   bool hasMetrics() override;
   uint32_t getMetric(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *name, wchar_t *buffer,
                      size_t size) override;
   ObjectArray<AgentParameterDefinition> *getAvailableMetrics(DeviceContext *context, NObject *node, DriverData *driverData) override;
};

class NetSnmpDriver : public NetSnmpBaseDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
};

class TeltonikaDriver : public NetSnmpBaseDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
};
