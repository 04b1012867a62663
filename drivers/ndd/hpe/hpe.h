// The driver classes of the HPE library. ComwareDeviceDriver holds what
// Comware switches share (their console dialect and configuration backup);
// H3CDriver and HPSwitchDriver recognise the two families and place their
// ports by the vendor's physical port table. ArubaCXDriver serves CX
// switches, ArubaSwitchDriver the older switch and mobility-controller line
// with its access points, radios and stations, ProCurveDriver ProCurve
// switches with modular chassis, ILODriver server management controllers.
//
// Thread-safety: the objects hold nothing, so any number of poller threads
// call them at once.
#pragma once

#include <ovsrvndd.h>

#include <vector>

#define DEBUG_TAG_H3C L"ndd.h3c"
#define DEBUG_TAG_HPSW L"ndd.hpe.hpsw"
#define DEBUG_TAG_AOSCX L"ndd.hpe.aoscx"
#define DEBUG_TAG_ARUBASW L"ndd.arubasw"

class ArubaCXDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   void getSSHDriverHints(SSHDriverHints *hints) const override;
   bool isConfigBackupSupported() override;
   bool getRunningConfig(DeviceContext *context, ByteStream *output) override;
   bool getStartupConfig(DeviceContext *context, ByteStream *output) override;
   bool isConfigRestoreSupported() override;
   bool restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                      const std::function<void(int, int)> &progress) override;
};

class ArubaSwitchDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   bool isWirelessController(DeviceContext *context, NObject *node, DriverData *driverData) override;
   ObjectArray<AccessPointInfo> *getAccessPoints(DeviceContext *context, NObject *node, DriverData *driverData) override;
   ObjectArray<WirelessStationInfo> *getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData) override;
   AccessPointState getAccessPointState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t apIndex,
                                        const MacAddress &macAddr, const InetAddress &ipAddr,
                                        const StructArray<RadioInterfaceInfo> &radios) override;
   void getSSHDriverHints(SSHDriverHints *hints) const override;
   bool isConfigBackupSupported() override;
   bool getRunningConfig(DeviceContext *context, ByteStream *output) override;
};

class ProCurveDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   void getSSHDriverHints(SSHDriverHints *hints) const override;
   bool isConfigBackupSupported() override;
   bool getRunningConfig(DeviceContext *context, ByteStream *output) override;
   bool getStartupConfig(DeviceContext *context, ByteStream *output) override;
   bool isConfigRestoreSupported() override;
   bool restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                      const std::function<void(int, int)> &progress) override;
};

class ILODriver : public NetworkDeviceDriver, public StateObjectLister
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   void getInterfaceState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t ifIndex, const wchar_t *ifName,
                          uint32_t ifType, int ifTableSuffixLength, const uint32_t *ifTableSuffix, InterfaceAdminState *adminState,
                          InterfaceOperState *operState, uint64_t *speed) override;
   void listInterfaceStateObjects(NObject *node, DriverData *driverData, uint32_t ifIndex, int ifTableSuffixLength,
                                  const uint32_t *ifTableSuffix, uint64_t lastSpeed, std::vector<SNMP_ObjectId> *objects) override;
};

// The module and port of a ProCurve port: slots of slotSize ports on a
// modular chassis (a slot size of 0 counts as 24), module 1 otherwise.
void ProCurvePortPlace(uint32_t ifIndex, bool modular, uint32_t slotSize, uint32_t *module, uint32_t *port);

// The radio band of an access point radio type (the controller's own
// numbering; type 4 is 5 GHz above channel 14).
RadioBand ArubaRadioBand(int32_t radioType, uint32_t channel);

class ComwareDeviceDriver : public NetworkDeviceDriver
{
 public:
   void getSSHDriverHints(SSHDriverHints *hints) const override;
   bool isConfigBackupSupported() override;
   bool getRunningConfig(DeviceContext *context, ByteStream *output) override;
   bool getStartupConfig(DeviceContext *context, ByteStream *output) override;
};

class H3CDriver : public ComwareDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData) override;
   int getModulesOrientation(DeviceContext *context, NObject *node, DriverData *driverData) override;
   void getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   VlanList *getVlans(DeviceContext *context, NObject *node, DriverData *driverData) override;
};

class HPSwitchDriver : public ComwareDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};

// Marks the interface of each row of a physical port table (value ifIndex)
// as front-panel port, chassis, module, pic and port taken from the four
// identifier elements after the column's own (counted from 0); a failed walk
// is logged under the tag as "<driverClass>::getInterfaces: physical port
// table walk failed" and drops the whole list (null).
InterfaceList *PlacePortsByPhysicalPortTable(SNMP_Transport *transport, const uint32_t *column, size_t columnLength,
                                             InterfaceList *interfaces, const wchar_t *tag, const wchar_t *driverClass);
