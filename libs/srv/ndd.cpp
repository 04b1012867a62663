// The generic network device driver's answers where a device driver adds nothing: SNMP only,
// any device supported, and no hardware, wireless, metrics or configuration backup.
#include "ovsrvndd.h"

#include <ovstring.h>
#include <ovversion.h>

// Supplies fixed defaults that send no request to the device and keep no state. Refusals take the
// form of false, null, an empty pointer or a code, and where a method has output parameters these
// mostly stay untouched, so callers must look at the result first. Several methods answer one
// question together, such as those for metrics or for configuration backup, and a driver that
// replaces one of them should keep the others consistent.
NetworkDeviceDriver::~NetworkDeviceDriver() = default;

const wchar_t *NetworkDeviceDriver::getName() const
{
   return L"GENERIC";
}

const wchar_t *NetworkDeviceDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

uint32_t NetworkDeviceDriver::getSupportedTransports() const
{
   return NDD_TRANSPORT_SNMP;
}

// The same value as the supported transports: SNMP is the one transport offered and it is also a
// must.
uint32_t NetworkDeviceDriver::getRequiredTransports() const
{
   return NDD_TRANSPORT_SNMP;
}

const wchar_t *NetworkDeviceDriver::getCustomTestOID() const
{
   return nullptr;
}

// The object id is not looked at, so any device gets 1; isDeviceSupported agrees by accepting any
// device as well.
int NetworkDeviceDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   return 1;
}

bool NetworkDeviceDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

// Leaves *driverData as the caller set it. The other defaults do not read driver data, so they
// work without it.
void NetworkDeviceDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
}

// Nothing is written to hwInfo; its content means something only after a true result.
bool NetworkDeviceDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   return false;
}

bool NetworkDeviceDriver::isEntityMibEmulationSupported(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return false;
}

// An empty pointer stands for no tree, which differs from a tree without components.
std::shared_ptr<ComponentTree> NetworkDeviceDriver::buildComponentTree(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return {};
}

std::shared_ptr<DeviceView> NetworkDeviceDriver::buildDeviceView(DeviceContext *context, NObject *node, DriverData *driverData,
                                                                 const Component *root)
{
   return {};
}

int NetworkDeviceDriver::getModulesOrientation(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return 0;
}

// Only the row count is set. Any other field of the layout keeps what the caller put there, so the
// structure should be initialized before the call.
void NetworkDeviceDriver::getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module,
                                          NDD_MODULE_LAYOUT *layout)
{
   layout->rows = 2;
}

bool NetworkDeviceDriver::getVirtualizationType(DeviceContext *context, NObject *node, DriverData *driverData, VirtualizationType *type)
{
   return false;
}

GeoLocation NetworkDeviceDriver::getGeoLocation(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return GeoLocation();
}

// The id is not filled in, so it must not be used after false.
bool NetworkDeviceDriver::lldpNameToInterfaceId(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *lldpName,
                                                InterfaceId *id)
{
   return false;
}

bool NetworkDeviceDriver::isLldpRemTableUsingIfIndex(const NObject *node, DriverData *driverData)
{
   return false;
}

bool NetworkDeviceDriver::isValidLldpRemLocalPortNum(const NObject *node, DriverData *driverData)
{
   return true;
}

MacAddress NetworkDeviceDriver::getStpBridgeId(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return MacAddress();
}

bool NetworkDeviceDriver::isFdbUsingIfIndex(const NObject *node, DriverData *driverData)
{
   return false;
}

int NetworkDeviceDriver::getClusterMode(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return 0;
}

bool NetworkDeviceDriver::isWirelessAccessPoint(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return false;
}

// Null means there is no answer, not that the device has zero radios; callers must test it before
// going through the list. The access point and station lists below follow the same rule.
StructArray<RadioInterfaceInfo> *NetworkDeviceDriver::getRadioInterfaces(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return nullptr;
}

bool NetworkDeviceDriver::isWirelessController(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return false;
}

ObjectArray<AccessPointInfo> *NetworkDeviceDriver::getAccessPoints(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return nullptr;
}

ObjectArray<WirelessStationInfo> *NetworkDeviceDriver::getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return nullptr;
}

// The index, addresses and radios passed in have no influence on the result.
AccessPointState NetworkDeviceDriver::getAccessPointState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t apIndex,
                                                          const MacAddress &macAddr, const InetAddress &ipAddr,
                                                          const StructArray<RadioInterfaceInfo> &radios)
{
   return AP_UNKNOWN;
}

bool NetworkDeviceDriver::hasMetrics()
{
   return false;
}

// Fits hasMetrics returning false and the null list of getAvailableMetrics. The buffer is not even
// terminated, so it must not be read after this code.
uint32_t NetworkDeviceDriver::getMetric(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *name,
                                        wchar_t *buffer, size_t size)
{
   return NDD_METRIC_NOT_SUPPORTED;
}

ObjectArray<AgentParameterDefinition> *NetworkDeviceDriver::getAvailableMetrics(DeviceContext *context, NObject *node,
                                                                                 DriverData *driverData)
{
   return nullptr;
}

// ignoreStandardMibs is not written, so the caller has to initialize it; its value decides after
// the call.
ObjectArray<LinkLayerNeighborReport> *NetworkDeviceDriver::getLinkLayerNeighbors(DeviceContext *context, DriverData *driverData,
                                                                                 bool *ignoreStandardMibs)
{
   return nullptr;
}

void NetworkDeviceDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
}

bool NetworkDeviceDriver::isConfigBackupSupported()
{
   return false;
}

// Nothing is added to output, so false must not be taken for an empty configuration.
bool NetworkDeviceDriver::getRunningConfig(DeviceContext *context, ByteStream *output)
{
   return false;
}

bool NetworkDeviceDriver::getStartupConfig(DeviceContext *context, ByteStream *output)
{
   return false;
}

bool NetworkDeviceDriver::isConfigRestoreSupported()
{
   return false;
}

// Needs a valid error buffer, since the message is written unconditionally. The text is appended,
// so anything already in the buffer stays in front of it. The configuration is not read and
// progress is not called, so a caller must not wait for a final progress report.
bool NetworkDeviceDriver::restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                                        const std::function<void(int, int)> &progress)
{
   error->append(L"Configuration restore is not supported by device driver");
   return false;
}
