// The driver classes of the Cisco library. CiscoDeviceDriver holds what
// IOS-style devices share (port speeds from names, VTP VLANs, per-VLAN
// forwarding tables, the console dialect, configuration backup); the
// classes below it differ in how they recognise a device and place its
// front-panel ports.
//
// Thread-safety: the objects hold nothing, so any number of poller threads
// call them at once; what a call changes on its transport it puts back.
#pragma once

#include <ovsrv-wireless.h>
#include <ovsrvndd.h>

#include <functional>

class SNMP_Variable;

#define DEBUG_TAG_CISCO L"ndd.cisco"
#define DEBUG_TAG_FDB L"topology.fdb"

class CiscoDeviceDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getVersion() const override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   VlanList *getVlans(DeviceContext *context, NObject *node, DriverData *driverData) override;
   StructArray<ForwardingDatabaseEntry> *getForwardingDatabase(DeviceContext *context, NObject *node, DriverData *driverData) override;
   StructArray<BridgePort> *getBridgePorts(DeviceContext *context, NObject *node, DriverData *driverData) override;
   void getSSHDriverHints(SSHDriverHints *hints) const override;
   bool isConfigBackupSupported() override;
   bool isConfigRestoreSupported() override;
   bool getRunningConfig(DeviceContext *context, ByteStream *output) override;
   bool getStartupConfig(DeviceContext *context, ByteStream *output) override;
   bool restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                      const std::function<void(int, int)> &progress) override;
};

class CatalystDriver : public CiscoDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};

class Cat2900Driver : public CiscoDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};

class GenericCiscoDriver : public CiscoDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};

#define DEBUG_TAG_WLC L"ndd.cisco.wlc"
#define DEBUG_TAG_C9800 L"ndd.cisco.c9800"

class CiscoWirelessControllerDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   bool getVirtualizationType(DeviceContext *context, NObject *node, DriverData *driverData, VirtualizationType *type) override;
   int getClusterMode(DeviceContext *context, NObject *node, DriverData *driverData) override;
   bool isWirelessController(DeviceContext *context, NObject *node, DriverData *driverData) override;
   ObjectArray<AccessPointInfo> *getAccessPoints(DeviceContext *context, NObject *node, DriverData *driverData) override;
   AccessPointState getAccessPointState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t apIndex,
                                        const MacAddress &macAddr, const InetAddress &ipAddr,
                                        const StructArray<RadioInterfaceInfo> &radios) override;
   ObjectArray<WirelessStationInfo> *getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData) override;
};

class CiscoC9800Driver : public CiscoDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getVirtualizationType(DeviceContext *context, NObject *node, DriverData *driverData, VirtualizationType *type) override;
   int getClusterMode(DeviceContext *context, NObject *node, DriverData *driverData) override;
   bool isWirelessController(DeviceContext *context, NObject *node, DriverData *driverData) override;
   ObjectArray<AccessPointInfo> *getAccessPoints(DeviceContext *context, NObject *node, DriverData *driverData) override;
   AccessPointState getAccessPointState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t apIndex,
                                        const MacAddress &macAddr, const InetAddress &ipAddr,
                                        const StructArray<RadioInterfaceInfo> &radios) override;
   ObjectArray<WirelessStationInfo> *getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData) override;
};

// The access points of a controller's AireOS tables, with a radio per slot
// that reports an interface type or a band; null when the main walk fails.
ObjectArray<AccessPointInfo> *ReadControllerAccessPoints(SNMP_Transport *transport);

// The state of the access point by its first radio's BSSID (UNKNOWN
// without radios or on a failed read), logged under the tag.
AccessPointState ReadControllerAccessPointState(SNMP_Transport *transport, uint32_t apIndex, const MacAddress &macAddr,
                                                const StructArray<RadioInterfaceInfo> &radios, const wchar_t *tag);

// The radio band of a slot from the CISCO-LWAPP band code and band type,
// else the AireOS interface type; null arguments are absent answers.
RadioBand ControllerRadioBand(const SNMP_Variable *interfaceType, const SNMP_Variable *bandCode, const SNMP_Variable *bandType);

class CiscoNexusDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   VlanList *getVlans(DeviceContext *context, NObject *node, DriverData *driverData) override;
   void getSSHDriverHints(SSHDriverHints *hints) const override;
   bool isConfigBackupSupported() override;
   bool getRunningConfig(DeviceContext *context, ByteStream *output) override;
   bool getStartupConfig(DeviceContext *context, ByteStream *output) override;
   bool isConfigRestoreSupported() override;
   bool restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                      const std::function<void(int, int)> &progress) override;
};

// The size of the VLAN bitmaps of the VTP and membership tables.
constexpr size_t CISCO_VLAN_BITMAP_SIZE = 128;

class CiscoEswDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};

class CiscoSbDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   void getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout) override;
};

class CiscoFirepowerDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
};

// The ESW port speed by name prefix, else by model (m) and ifIndex.
uint64_t EswMaxSpeed(const wchar_t *name, uint32_t type, uint32_t ifIndex, uint32_t model);

// Module and port of a small-business switch interface without a unit
// table: units of 110 interfaces, shifted by 48 when the first interface
// lies above 48 (firstIndex).
void SbFallbackPlace(uint32_t ifIndex, uint32_t firstIndex, uint32_t *module, uint32_t *port);

// Adds the port to every VLAN of the list whose bit is set in a 128-byte
// map: byte i, bit j (0 the most significant) is VLAN base + 8i + j.
void AddPortToBitmapVlans(VlanList *vlans, uint32_t ifIndex, const uint8_t *bitmap, uint32_t base);

// Under .1.3.6.1.4.1.9.1 (Cisco's product identifiers), the prefix itself included.
bool IsCiscoProductId(const SNMP_ObjectId &oid);

// Marks the interface of each row of a port table (index module, port;
// value ifIndex) as front-panel port; moduleNumber turns the row's module
// index into the module number. A failed walk drops the whole list (null).
InterfaceList *PlacePortsByPortTable(SNMP_Transport *transport, const uint32_t *column, size_t columnLength, InterfaceList *interfaces,
                                     const std::function<uint32_t(uint32_t)> &moduleNumber, const wchar_t *driverClass);

// The device's sysDescr as text; false without a transport or on a failed read.
bool ReadSysDescr(SNMP_Transport *transport, wchar_t *text, size_t size);

// The node's name and identifier for log lines; empty and 0 without a node.
const wchar_t *NodeName(const NObject *node);
uint32_t NodeId(const NObject *node);
