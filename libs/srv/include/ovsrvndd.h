// Network device drivers: the base class every driver derives from, the
// records that cross the interface, and the interface of a driver library
// (".ndd"). A driver library exports
//   NDD_EXPORT const int32_t nddAPIVersion = NDD_API_VERSION;
//   NDD_EXPORT ObjectArray<NetworkDeviceDriver> *nddCreateInstances();
// The array it returns is new and does not own its elements; the server
// takes the drivers, deletes the array, and owns the drivers from then on.
//
// A driver library finds the libraries it depends on through its own run
// path: build it with "$ORIGIN" in its RPATH when they sit beside it.
//
// Ownership: every list a driver returns is new and the caller's; null
// means the data is not available. Out-records (DeviceHardwareInfo,
// NDD_MODULE_LAYOUT, SSHDriverHints) are the caller's and filled in place.
//
// Thread-safety: the server asks one driver object from many poller threads
// at once, so drivers keep no per-call state in members; per-node state
// lives in the node's DriverData, which guards its own caches.
#pragma once

#include <ovarray.h>
#include <ovgeolocation.h>
#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovsrv-link-layer.h>
#include <ovsrv-wireless.h>
#include <ovtypes.h>
#include <ovuuid.h>

#include <functional>
#include <memory>
#include <vector>

class AgentParameterDefinition;
class ArpCache;
class ByteStream;
class Component;
class ComponentTree;
class DeviceView;
class HostMibDriverData;
class NObject;
class SNMP_ObjectId;
class SNMP_Transport;
class SSHInteractiveChannel;
class StringBuffer;
class VlanList;
// Defined with the wireless code that consumes it.
struct WirelessStationInfo;

// A library built for another value is refused. The operations of
// NetworkDeviceDriver keep the slot order of this version: a new one goes
// beside the class (as StateObjectLister does), never into its table.
#define NDD_API_VERSION 14

#define NDD_EXPORT extern "C" __attribute__((visibility("default")))

// Bits of getSupportedTransports and getRequiredTransports.
#define NDD_TRANSPORT_SNMP 0x0001

// Results of getMetric and getHostMibMetric.
#define NDD_METRIC_SUCCESS          0
#define NDD_METRIC_COMM_ERROR       1
#define NDD_METRIC_NOT_SUPPORTED    2
#define NDD_METRIC_COLLECTION_ERROR 5

// From ifAdminStatus.
enum InterfaceAdminState : int32_t
{
   IF_ADMIN_STATE_UNKNOWN = 0,
   IF_ADMIN_STATE_UP = 1,
   IF_ADMIN_STATE_DOWN = 2,
   IF_ADMIN_STATE_TESTING = 3
};

// From ifOperStatus.
enum InterfaceOperState : int32_t
{
   IF_OPER_STATE_UNKNOWN = 0,
   IF_OPER_STATE_UP = 1,
   IF_OPER_STATE_DOWN = 2,
   IF_OPER_STATE_TESTING = 3,
   IF_OPER_STATE_DORMANT = 4,
   IF_OPER_STATE_NOT_PRESENT = 5
};

enum VirtualizationType : int32_t
{
   VTYPE_NONE = 0,
   VTYPE_VIRTUAL_MACHINE = 1
};

// How the server's core talks to one device; drivers only call it. Every
// object it hands out stays the context's.
class DeviceContext
{
 public:
   virtual ~DeviceContext() = default;

   virtual bool isSSHCommandChannelAvailable() = 0;
   virtual bool isSSHInteractiveChannelAvailable() = 0;
   virtual bool isSNMPAvailable() = 0;
   virtual bool isNETCONFAvailable() = 0;
   // Opened on first use; null when the device has none.
   virtual SSHInteractiveChannel *getInteractiveSSH() = 0;
   virtual bool executeSSHCommand(const char *command, ByteStream *output) = 0;
   // Created on first use; null when the device has no SNMP.
   virtual SNMP_Transport *getSNMPTransport() = 0;
   // Returns how many requests ran; responses[i] is new for each of them.
   virtual int executeNETCONFRequests(int count, const char *const *requests, char **responses, uint32_t timeout) = 0;
};

// Per-node state of a driver: drivers derive from it. The server owns it and
// attaches it to the node after analyzeDevice created it.
class DriverData
{
 public:
   uint32_t nodeId;
   uuid nodeGuid;
   wchar_t nodeName[64];

   DriverData();
   virtual ~DriverData() = default;

   // Names longer than 63 characters are cut.
   void attachToNode(uint32_t nodeId, const uuid &nodeGuid, const wchar_t *nodeName);
};

// Where a port sits in a device's hardware, as the device numbers it; all 0
// when not known.
struct InterfacePhysicalLocation
{
   uint32_t chassis = 0;
   uint32_t module = 0;
   uint32_t pic = 0;
   uint32_t port = 0;

   bool equals(const InterfacePhysicalLocation &other) const
   {
      return chassis == other.chassis && module == other.module && pic == other.pic && port == other.port;
   }
};

class InterfaceInfo
{
 public:
   uint32_t index;
   wchar_t name[256];
   wchar_t description[256];
   wchar_t alias[256];
   uint32_t type; // IANA ifType
   uint32_t mtu;
   uint64_t speed;    // bit/s
   uint64_t maxSpeed; // bit/s, known to some drivers from the port name
   uint32_t bridgePort;
   InterfacePhysicalLocation location;
   InetAddressList ipAddrList;
   uint8_t macAddr[6];
   bool isPhysicalPort; // set together with location
   bool excludeFromTopology;
   // Some devices index ifTable with more than one number; length 0 means
   // the plain index.
   uint32_t ifTableSuffix[16];
   int32_t ifTableSuffixLength;
   uint32_t parentIndex;

   explicit InterfaceInfo(uint32_t index);
};

// Owns its records. Lookups are linear; the first match wins.
class InterfaceList
{
   ObjectArray<InterfaceInfo> m_interfaces;

 public:
   void *data;           // the driver's, never read here
   bool needPrefixWalk;  // some address came without a prefix length

   explicit InterfaceList(int initialCapacity = 8);

   void add(InterfaceInfo *iface) { m_interfaces.add(iface); }
   int size() const { return m_interfaces.size(); }
   InterfaceInfo *get(int index) const { return m_interfaces.get(index); }
   // Deletes the record.
   void remove(int index) { m_interfaces.remove(index); }

   InterfaceInfo *findByIfIndex(uint32_t ifIndex) const;
   // Only physical ports match.
   InterfaceInfo *findByPhysicalLocation(const InterfacePhysicalLocation &location) const;
   InterfaceInfo *findByIpAddress(const InetAddress &address) const;
};

struct BridgePort
{
   uint32_t portNumber; // dot1dBasePort
   uint32_t ifIndex;
};

struct ForwardingDatabaseEntry
{
   uint32_t bridgePort;
   uint32_t ifIndex;    // 0 unless the driver's isFdbUsingIfIndex says so
   MacAddress macAddr;
   uint32_t nodeObject; // filled by the server
   uint16_t vlanId;
   uint16_t type;       // 1 other, 3 learned, 5 management, 6 accepted too
};

// Zeroed by the caller before getHardwareInformation.
struct DeviceHardwareInfo
{
   wchar_t vendor[128];
   wchar_t productCode[32];
   wchar_t productName[128];
   wchar_t productVersion[16];
   wchar_t serialNumber[128];
};

struct NDD_MODULE_LAYOUT
{
   int32_t rows;
   int32_t numberingScheme; // as in the server's port layout table
};

// How to drive a device's command line over an interactive SSH session.
// Filled with the defaults by the server, then by the driver. Texts are
// UTF-8 and not owned; patterns are regular expressions; null means absent.
struct SSHDriverHints
{
   const char *promptPattern;
   const char *enabledPromptPattern;
   const char *enableCommand;
   const char *enablePromptPattern;
   const char *paginationDisableCommand;
   const char *paginationPrompt;
   const char *paginationContinue;
   const char *exitCommand;
   const char *testCommand;
   const char *testCommandOutput;
   const char *terminalType;
   const char *errorPattern;
   bool collapseCharacterByCharacter; // the device echoes one character per line
   uint32_t commandTimeout;           // milliseconds
   uint32_t connectTimeout;           // milliseconds, until the first prompt

   SSHDriverHints();
};

// The base class is also the generic driver that serves every device no
// other driver claims; its SNMP bodies read the standard MIBs through the
// context's transport and answer "not available" when there is none.
class NetworkDeviceDriver
{
 public:
   NetworkDeviceDriver() = default;
   virtual ~NetworkDeviceDriver();

   // Upper-case name, unique among drivers; operators choose a driver by it.
   virtual const wchar_t *getName() const;
   virtual const wchar_t *getVersion() const;
   virtual uint32_t getSupportedTransports() const;
   virtual uint32_t getRequiredTransports() const;
   // An extra OID the server reads to tell whether an SNMP agent answers;
   // null when the standard ones serve.
   virtual const wchar_t *getCustomTestOID() const;
   // How well the driver fits a device with this object id: 0 not at all,
   // higher better (the server counts at most 255).
   virtual int isPotentialDevice(const SNMP_ObjectId &oid);
   // Final say on a device the driver rated above 0, after asking the device itself.
   virtual bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid);
   // May create the node's driver data; the server takes it.
   virtual void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData);
   virtual bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo);
   virtual bool isEntityMibEmulationSupported(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual std::shared_ptr<ComponentTree> buildComponentTree(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual std::shared_ptr<DeviceView> buildDeviceView(DeviceContext *context, NObject *node, DriverData *driverData, const Component *root);
   virtual int getModulesOrientation(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual void getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout);
   virtual bool getVirtualizationType(DeviceContext *context, NObject *node, DriverData *driverData, VirtualizationType *type);
   virtual GeoLocation getGeoLocation(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable);
   virtual void getInterfaceState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t ifIndex, const wchar_t *ifName,
                                  uint32_t ifType, int ifTableSuffixLength, const uint32_t *ifTableSuffix,
                                  InterfaceAdminState *adminState, InterfaceOperState *operState, uint64_t *speed);
   virtual bool is8021xSupported(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual void get8021xPortState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t port, int32_t *paeState,
                                  int32_t *backendState);
   virtual bool lldpNameToInterfaceId(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *lldpName,
                                      InterfaceId *id);
   virtual bool isLldpRemTableUsingIfIndex(const NObject *node, DriverData *driverData);
   virtual bool isValidLldpRemLocalPortNum(const NObject *node, DriverData *driverData);
   virtual StructArray<BridgePort> *getBridgePorts(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual MacAddress getStpBridgeId(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual bool isFdbUsingIfIndex(const NObject *node, DriverData *driverData);
   virtual StructArray<ForwardingDatabaseEntry> *getForwardingDatabase(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual VlanList *getVlans(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual int getClusterMode(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual bool isWirelessAccessPoint(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual StructArray<RadioInterfaceInfo> *getRadioInterfaces(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual bool isWirelessController(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual ObjectArray<AccessPointInfo> *getAccessPoints(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual ObjectArray<WirelessStationInfo> *getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual AccessPointState getAccessPointState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t apIndex,
                                                const MacAddress &macAddr, const InetAddress &ipAddr,
                                                const StructArray<RadioInterfaceInfo> &radios);
   virtual bool hasMetrics();
   virtual uint32_t getMetric(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *name, wchar_t *buffer,
                              size_t size);
   virtual ObjectArray<AgentParameterDefinition> *getAvailableMetrics(DeviceContext *context, NObject *node, DriverData *driverData);
   virtual std::shared_ptr<ArpCache> getArpCache(DeviceContext *context, DriverData *driverData);
   // An owning array of what the device knows of its neighbours, or null;
   // ignoreStandardMibs, left alone unless the driver knows better, asks
   // when set that the standard neighbour MIBs not be read.
   virtual ObjectArray<LinkLayerNeighborReport> *getLinkLayerNeighbors(DeviceContext *context, DriverData *driverData,
                                                                       bool *ignoreStandardMibs);
   virtual void getSSHDriverHints(SSHDriverHints *hints) const;
   virtual bool isConfigBackupSupported();
   virtual bool getRunningConfig(DeviceContext *context, ByteStream *output);
   virtual bool getStartupConfig(DeviceContext *context, ByteStream *output);
   virtual bool isConfigRestoreSupported();
   // Appends the reason of a failure to error; progress gets (done, total).
   virtual bool restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                              const std::function<void(int, int)> &progress);

   // The objects getInterfaceState and get8021xPortState read, from the
   // driver's StateObjectLister when it is one, else the generic bodies'.
   void getInterfaceStateObjects(NObject *node, DriverData *driverData, uint32_t ifIndex, int ifTableSuffixLength,
                                 const uint32_t *ifTableSuffix, uint64_t lastSpeed, std::vector<SNMP_ObjectId> *objects);
   void get8021xPortStateObjects(NObject *node, DriverData *driverData, uint32_t port, std::vector<SNMP_ObjectId> *objects);

   // For drivers that correct what the generic bodies read.
   static bool getInterfaceSpeed(SNMP_Transport *transport, uint32_t ifIndex, int ifTableSuffixLength, const uint32_t *ifTableSuffix,
                                 uint64_t *speed);
   static void registerHostMibMetrics(ObjectArray<AgentParameterDefinition> *list);
   static uint32_t getHostMibMetric(SNMP_Transport *transport, HostMibDriverData *driverData, const wchar_t *name, wchar_t *buffer,
                                    size_t size);
};

// The objects a driver's state reads ask the device for, so that a node's
// poll reads them ahead for all its interfaces in a few requests
// (SNMP_Transport::readAhead). A driver whose getInterfaceState or
// get8021xPortState reads other objects than the generic bodies also
// derives from this class and lists those, or none; the defaults list the
// generic bodies' objects. Kept out of NetworkDeviceDriver so that its table
// stays the one version-14 drivers are built to.
class StateObjectLister
{
 public:
   // For the interface whose speed was last seen as lastSpeed.
   virtual void listInterfaceStateObjects(NObject *node, DriverData *driverData, uint32_t ifIndex, int ifTableSuffixLength,
                                          const uint32_t *ifTableSuffix, uint64_t lastSpeed, std::vector<SNMP_ObjectId> *objects);
   virtual void list8021xPortStateObjects(NObject *node, DriverData *driverData, uint32_t port, std::vector<SNMP_ObjectId> *objects);

 protected:
   ~StateObjectLister() = default;
};

typedef ObjectArray<NetworkDeviceDriver> *(*NetworkDeviceDriverFactory)();

// An address encoded in OID elements (type, optional length, address,
// optional prefix length); consumed, when given, gets the count read.
InetAddress InetAddressFromOID(const uint32_t *oid, size_t length, bool withPrefixLength, int *consumed);
