// The base driver's answers for what it reads from the standard MIBs while
// no SNMP body serves them: "not available", the caller's own means apply.
#include "ovsrvndd.h"

#include <ovsrv-arp-cache.h>
#include <ovsrv-vlan.h>

// Gives fixed answers without using the context, the node or the driver data. Lists come back as
// null, which callers must tell apart from an empty list, and the support question is answered
// with false.
InterfaceList *NetworkDeviceDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   return nullptr;
}

// Both states are set to unknown, but speed is not written, so the caller has to give it a value
// before the call.
void NetworkDeviceDriver::getInterfaceState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t ifIndex,
                                            const wchar_t *ifName, uint32_t ifType, int ifTableSuffixLength,
                                            const uint32_t *ifTableSuffix, InterfaceAdminState *adminState,
                                            InterfaceOperState *operState, uint64_t *speed)
{
   *adminState = IF_ADMIN_STATE_UNKNOWN;
   *operState = IF_OPER_STATE_UNKNOWN;
}

bool NetworkDeviceDriver::is8021xSupported(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return false;
}

// Neither state is written: the caller's values remain, in line with is8021xSupported returning
// false.
void NetworkDeviceDriver::get8021xPortState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t port,
                                            int32_t *paeState, int32_t *backendState)
{
}

StructArray<BridgePort> *NetworkDeviceDriver::getBridgePorts(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return nullptr;
}

StructArray<ForwardingDatabaseEntry> *NetworkDeviceDriver::getForwardingDatabase(DeviceContext *context, NObject *node,
                                                                                  DriverData *driverData)
{
   return nullptr;
}

VlanList *NetworkDeviceDriver::getVlans(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return nullptr;
}

// The pointer returned is empty, so it has to be tested before use.
std::shared_ptr<ArpCache> NetworkDeviceDriver::getArpCache(DeviceContext *context, DriverData *driverData)
{
   return {};
}
