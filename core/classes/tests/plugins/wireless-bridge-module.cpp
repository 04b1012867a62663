// A server module for the wireless tests and the wireless benchmark, never
// installed: the module WLTEST offers one controller bridge, "TESTBRIDGE",
// that serves what the test scripted through the exported functions below.
// A scripted list is copied out on every read, as a real bridge would build
// a new one; without a script (or after scripting null) the read fails.
//
// Thread-safety: the script is guarded by one mutex; tests script it while
// no poll runs, polls read it from any thread.
#include <ovcore-kernel-module-metadata.h>
#include <ovcore-kernel-module-descriptor.h>
#include <ovmutex.h>
#include <ovsrv-wireless.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <map>
#include <memory>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

DEFINE_MODULE_METADATA("WLTEST", "Orvane Test Vendor")

namespace
{
Mutex s_lock;
std::unique_ptr<ObjectArray<AccessPointInfo>> s_accessPoints;
std::unique_ptr<ObjectArray<WirelessStationInfo>> s_stations;
std::map<uint32_t, AccessPointState> s_states;

AccessPointInfo *CopyOf(const AccessPointInfo &source)
{
   auto copy = new AccessPointInfo(source.index, source.macAddr, source.ipAddr, source.state, source.name, source.vendor, source.model,
                                   source.serial);
   for (const RadioInterfaceInfo &radio : source.radioInterfaces)
      copy->radioInterfaces.add(radio);
   copy->controllerId = source.controllerId;
   return copy;
}

// The stations whose access point serial number is serial; all for null.
ObjectArray<WirelessStationInfo> *StationsOf(const wchar_t *serial)
{
   LockGuard guard(s_lock);
   if (s_stations == nullptr)
      return nullptr;
   auto stations = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   for (const WirelessStationInfo *station : *s_stations)
   {
      if ((serial == nullptr) || (wcscmp(station->apSerial, serial) == 0))
         stations->add(new WirelessStationInfo(*station));
   }
   return stations;
}

ObjectArray<AccessPointInfo> *GetAccessPoints(WirelessDomain *)
{
   LockGuard guard(s_lock);
   if (s_accessPoints == nullptr)
      return nullptr;
   auto list = new ObjectArray<AccessPointInfo>(s_accessPoints->size(), 16, Ownership::True);
   for (const AccessPointInfo *accessPoint : *s_accessPoints)
      list->add(CopyOf(*accessPoint));
   return list;
}

ObjectArray<WirelessStationInfo> *GetWirelessStations(WirelessDomain *)
{
   return StationsOf(nullptr);
}

AccessPointState GetAccessPointState(WirelessDomain *, uint32_t apIndex, const MacAddress &, const InetAddress &, const wchar_t *,
                                     const StructArray<RadioInterfaceInfo> &)
{
   LockGuard guard(s_lock);
   auto state = s_states.find(apIndex);
   return (state != s_states.end()) ? state->second : AP_UNKNOWN;
}

// "Index" answers the access point's index, "Serial" its serial number;
// any other name is not supported (2).
int GetAccessPointMetric(WirelessDomain *, uint32_t apIndex, const MacAddress &, const InetAddress &, const wchar_t *serial,
                         const wchar_t *name, wchar_t *value, size_t size)
{
   if (wcscmp(name, L"Index") == 0)
      swprintf(value, size, L"%u", apIndex);
   else if (wcscmp(name, L"Serial") == 0)
      swprintf(value, size, L"%ls", serial);
   else
      return 2;
   return 0;
}

ObjectArray<WirelessStationInfo> *GetAccessPointWirelessStations(WirelessDomain *, uint32_t, const MacAddress &, const InetAddress &,
                                                                 const wchar_t *serial)
{
   return StationsOf(serial);
}

WirelessControllerBridge s_bridge = {GetAccessPoints, GetWirelessStations, GetAccessPointState, GetAccessPointMetric,
                                     GetAccessPointWirelessStations};

WirelessControllerBridge *GetBridge(const wchar_t *name)
{
   return (wcscasecmp(name, L"TESTBRIDGE") == 0) ? &s_bridge : nullptr;
}
} // namespace

// The bridge's access points from now on: copies of the list's records;
// null makes every read fail.
TEST_EXPORT void WirelessTestBridgeSetAccessPoints(const ObjectArray<AccessPointInfo> *accessPoints)
{
   LockGuard guard(s_lock);
   s_accessPoints.reset();
   if (accessPoints == nullptr)
      return;
   s_accessPoints = std::make_unique<ObjectArray<AccessPointInfo>>(accessPoints->size(), 16, Ownership::True);
   for (const AccessPointInfo *accessPoint : *accessPoints)
      s_accessPoints->add(CopyOf(*accessPoint));
}

// Stations of the domain; each access point's are those carrying its serial.
TEST_EXPORT void WirelessTestBridgeSetStations(const ObjectArray<WirelessStationInfo> *stations)
{
   LockGuard guard(s_lock);
   s_stations.reset();
   if (stations == nullptr)
      return;
   s_stations = std::make_unique<ObjectArray<WirelessStationInfo>>(stations->size(), 16, Ownership::True);
   for (const WirelessStationInfo *station : *stations)
      s_stations->add(new WirelessStationInfo(*station));
}

// The state the bridge reports for the access point of that index; unknown
// until set.
TEST_EXPORT void WirelessTestBridgeSetState(uint32_t apIndex, AccessPointState state)
{
   LockGuard guard(s_lock);
   s_states[apIndex] = state;
}

TEST_EXPORT bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"WLTEST", MAX_MODULE_NAME - 1);
   module->pfGetWLCBridgeInterface = GetBridge;
   return true;
}
