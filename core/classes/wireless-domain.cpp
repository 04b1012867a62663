// A wireless domain: its access points, the lookups of an access point by MAC address, radio,
// BSSID, serial or station, and its bridge (its controller nodes and the stations of all of
// them are in nodes/wireless-domain-controllers.cpp).
#include "ovcore-classes-wirelessdomain.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-wireless-script.h"
#include "ovcore-kernel-modules.h"

#include <ovsl-vm.h>

#include <ovsrvflags.h>
#include <ovtext.h>

#include <cstring>

static constexpr uint32_t WIRELESS_DOMAIN_POLL_TYPES = POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION;

WirelessDomain::WirelessDomain() : Pollable(this, WIRELESS_DOMAIN_POLL_TYPES)
{
}

WirelessDomain::WirelessDomain(const wchar_t *domainName) : AbstractContainer(domainName), Pollable(this, WIRELESS_DOMAIN_POLL_TYPES)
{
}

OVSL_Value *WirelessDomain::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslWirelessDomainClass, new std::shared_ptr<NetObj>(self()));
}

SharedObjectArray<AccessPoint> WirelessDomain::getAccessPoints() const
{
   SharedObjectArray<AccessPoint> accessPoints;
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      if (static_cast<NetObj &>(*child).getObjectClass() == OBJECT_ACCESSPOINT)
         accessPoints.add(std::static_pointer_cast<AccessPoint>(child));
   }
   return accessPoints;
}

std::shared_ptr<AccessPoint> WirelessDomain::findAccessPoint(const std::function<bool(const AccessPoint &)> &test) const
{
   for (const std::shared_ptr<AccessPoint> &accessPoint : getAccessPoints())
   {
      if (test(*accessPoint))
         return accessPoint;
   }
   return nullptr;
}

std::shared_ptr<AccessPoint> WirelessDomain::findAccessPointByMAC(const MacAddress &macAddress) const
{
   return findAccessPoint([&macAddress](const AccessPoint &accessPoint) { return accessPoint.getMacAddress().equals(macAddress); });
}

std::shared_ptr<AccessPoint> WirelessDomain::findAccessPointByRadioId(uint32_t rfIndex) const
{
   return findAccessPoint([rfIndex](const AccessPoint &accessPoint) { return accessPoint.isMyRadio(rfIndex); });
}

std::shared_ptr<AccessPoint> WirelessDomain::findAccessPointByBSSID(const uint8_t *bssid) const
{
   MacAddress address(bssid, 6);
   return findAccessPoint([&address, bssid](const AccessPoint &accessPoint)
                          { return accessPoint.getMacAddress().equals(address) || accessPoint.isMyRadio(bssid); });
}

std::shared_ptr<AccessPoint> WirelessDomain::findAccessPointBySerial(const wchar_t *serialNumber) const
{
   return findAccessPoint(
       [serialNumber](const AccessPoint &accessPoint)
       {
          SharedString serial = accessPoint.getSerialNumber();
          return wcscmp(serial.cstr(), serialNumber) == 0;
       });
}

std::shared_ptr<AccessPoint> WirelessDomain::findAccessPointForStation(const WirelessStationInfo &station) const
{
   switch (station.apMatchPolicy)
   {
      case AP_MATCH_BY_RFINDEX:
         return findAccessPointByRadioId(station.rfIndex);
      case AP_MATCH_BY_BSSID:
         return findAccessPointByBSSID(station.bssid);
      case AP_MATCH_BY_SERIAL:
         return findAccessPointBySerial(station.apSerial);
      default:
         return nullptr;
   }
}

WirelessControllerBridge *WirelessDomain::getBridgeInterface() const
{
   SharedString bridgeName = getCustomAttribute(L"wlanlink");
   if (bridgeName.isNull() || (*bridgeName.cstr() == 0) || IsServerFlagSet(AF_SHUTDOWN))
      return nullptr;
   WirelessControllerBridge *bridge = nullptr;
   ForEachModuleEntry(&OVMODULE::pfGetWLCBridgeInterface,
                      [&bridge, &bridgeName](const OVMODULE &, auto lookup)
                      {
                         bridge = lookup(bridgeName.cstr());
                         return bridge != nullptr;
                      });
   return bridge;
}

AccessPointCounts WirelessDomain::getAccessPointCounts() const
{
   LockGuard guard(m_mutex);
   return m_accessPointCounts;
}
