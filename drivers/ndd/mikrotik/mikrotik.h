// The MikroTik driver: identity, Ethernet ports, LLDP port names, the
// device's gauge table and the Host MIB memory as metrics, radios and
// registered stations, and configuration export over SSH.
//
// Thread-safety: the driver object holds nothing; the gauge map of a node
// lives in its driver data under that data's lock, so pollers of one node
// may read metrics while its configuration poll refreshes the map.
#pragma once

#include <ovmutex.h>
#include <ovsrv-hostmib.h>
#include <ovsrvndd.h>
#include <ovstring.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#define DEBUG_TAG_MIKROTIK L"ndd.mikrotik"

class MikrotikDriverData : public HostMibDriverData
{
   std::map<std::wstring, std::wstring> m_gauges; // gauge name -> its value's OID text
   time_t m_lastUpdate;
   Mutex m_lock;

   void refreshGauges(SNMP_Transport *transport);

 public:
   MikrotikDriverData();

   // Reads the gauge table again, whatever its age.
   void updateGauges(SNMP_Transport *transport);
   // The OID text of the named gauge's value, after a refresh when the map
   // is older than an hour; false when the device has no such gauge.
   bool findGaugeOid(SNMP_Transport *transport, const wchar_t *name, std::wstring *oid);
   std::vector<std::wstring> gaugeNames();
};

class MikrotikDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   bool lldpNameToInterfaceId(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *lldpName,
                              InterfaceId *id) override;
   bool isFdbUsingIfIndex(const NObject *node, DriverData *driverData) override;
   bool isWirelessAccessPoint(DeviceContext *context, NObject *node, DriverData *driverData) override;
   StructArray<RadioInterfaceInfo> *getRadioInterfaces(DeviceContext *context, NObject *node, DriverData *driverData) override;
   ObjectArray<WirelessStationInfo> *getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData) override;
   bool hasMetrics() override;
   uint32_t getMetric(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *name, wchar_t *buffer,
                      size_t size) override;
   ObjectArray<AgentParameterDefinition> *getAvailableMetrics(DeviceContext *context, NObject *node, DriverData *driverData) override;
   void getSSHDriverHints(SSHDriverHints *hints) const override;
   bool isConfigBackupSupported() override;
   bool getRunningConfig(DeviceContext *context, ByteStream *output) override;
};

// The product code a system description gives: without a leading
// "RouterOS " in any letter case.
String MikrotikProductCode(const wchar_t *sysDescr);
