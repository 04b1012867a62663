// Cambium ePMP radios: hardware with the product name from the device
// type, the GPS position, interface speeds and LAN addresses as the vendor
// MIB gives them, the two fixed radios, and the stations.
#include "cambium.h"

#include <ndd-oid.h>
#include <ndd-snmp-walk.h>
#include <ndd-wireless.h>
#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsrv-wireless.h>
#include <ovtext.h>
#include <ovversion.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>

namespace
{
const wchar_t LAN_PREFIX[] = L"LAN interface ";
const size_t LAN_PREFIX_LENGTH = 14;
const uint64_t MAX_PLAUSIBLE_SPEED = 10000000000ULL;

// The number the whole text spells; false when anything follows it.
bool WholeNumber(const String &text, double *value)
{
   wchar_t *end = nullptr;
   *value = wcstod(text.cstr(), &end);
   return end != text.cstr() && *end == 0;
}

// Bit positions from the most significant down to the lowest set bit.
int NetmaskBits(const InetAddress &mask, int limit)
{
   int bits = 0;
   if (mask.getFamily() == AF_INET)
   {
      uint32_t value = mask.getAddressV4();
      for (int i = 0; i < 32; i++)
      {
         if ((value & (1u << i)) != 0)
         {
            bits = 32 - i;
            break;
         }
      }
   }
   return std::min(bits, limit);
}

bool IsNonZeroV4Mask(const InetAddress &mask)
{
   return mask.getFamily() == AF_INET && mask.getAddressV4() != 0;
}

void CorrectLanSpeed(SNMP_Transport *transport, InterfaceInfo *iface, bool firstPort)
{
   uint32_t value = 0;
   const wchar_t *oid = firstPort ? L".1.3.6.1.4.1.17713.21.3.4.2.10.0" : L".1.3.6.1.4.1.17713.21.3.4.2.22.0";
   if (SnmpGetEx(transport, oid, nullptr, 0, &value, sizeof(value), 0) != SNMP_ERR_SUCCESS)
      return;
   if (value >= 1 && value <= 1000)
      iface->speed = static_cast<uint64_t>(value) * 1000000;
   else if (iface->speed > 1000000000)
      iface->speed = 0;
}

// The first (address, netmask) pair the network mode offers that reads.
void AddLanAddress(SNMP_Transport *transport, InterfaceInfo *iface)
{
   int32_t mode = 0;
   if (SnmpGetEx(transport, L".1.3.6.1.4.1.17713.21.3.4.1.0", nullptr, 0, &mode, sizeof(mode), 0) != SNMP_ERR_SUCCESS ||
       (mode != 1 && mode != 2))
      return;
   static const wchar_t *const pairs[][2] = {{L".1.3.6.1.4.1.17713.21.1.4.3.0", L".1.3.6.1.4.1.17713.21.1.4.5.0"},
                                             {L".1.3.6.1.4.1.17713.21.3.4.2.2.0", L".1.3.6.1.4.1.17713.21.3.4.2.3.0"},
                                             {L".1.3.6.1.4.1.17713.21.3.4.7.2.0", L".1.3.6.1.4.1.17713.21.3.4.7.3.0"}};
   int count = (mode == 2) ? 3 : 2;
   for (int i = 0; i < count; i++)
   {
      auto answer = CambiumGet(transport, {SNMP_ObjectId::parse(pairs[i][0]), SNMP_ObjectId::parse(pairs[i][1])},
                               L"CambiumEPMPDriver::getInterfaces");
      if (answer == nullptr)
         continue;
      InetAddress address = InetAddress::parse(CambiumText(answer->getVariable(0), 256).cstr());
      InetAddress mask = InetAddress::parse(CambiumText(answer->getVariable(1), 256).cstr());
      if (!address.isValid() || !IsNonZeroV4Mask(mask))
         continue;
      address.setMaskBits(NetmaskBits(mask, (address.getFamily() == AF_INET) ? 32 : 128));
      iface->ipAddrList.add(address);
      return;
   }
}

// An ePMP radio's frequency, band and channel from its frequency in MHz.
void SetFrequency(RadioInterfaceInfo *radio, const SNMP_Variable *frequency)
{
   radio->frequency = static_cast<uint16_t>(frequency->getValueAsUInt());
   radio->band = WirelessFrequencyToBand(radio->frequency);
   radio->channel = WirelessFrequencyToChannel(radio->frequency);
}

bool SetBssid(RadioInterfaceInfo *radio, const SNMP_Variable *text)
{
   MacAddress mac = MacAddress::parse(CambiumText(text, 64).cstr());
   if (mac.length() < sizeof(radio->bssid))
      return false;
   memcpy(radio->bssid, mac.value(), sizeof(radio->bssid));
   static const uint8_t zero[6] = {};
   return memcmp(radio->bssid, zero, sizeof(zero)) != 0;
}

uint32_t AddEpmpStation(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<WirelessStationInfo> *stations)
{
   const SNMP_ObjectId &name = row.getName();
   if (name.length() < 13)
      return SNMP_ERR_SUCCESS;
   std::vector<SNMP_ObjectId> columns;
   for (uint32_t column : {5, 10, 36})
   {
      std::vector<uint32_t> oid(name.value(), name.value() + name.length());
      oid[12] = column;
      columns.emplace_back(oid.data(), oid.size());
   }
   uint32_t rc;
   auto answer = CambiumGet(transport, columns, L"CambiumEPMPDriver::getWirelessStations", &rc);
   if (answer == nullptr)
      return rc;
   auto station = new WirelessStationInfo(); // all fields zero
   MacAddress mac = MacAddress::parse(CambiumText(&row, 64).cstr());
   if (mac.length() >= sizeof(station->macAddr))
      memcpy(station->macAddr, mac.value(), sizeof(station->macAddr));
   station->rssi = answer->getVariable(0)->getValueAsInt();
   const SNMP_Variable *address = answer->getVariable(1);
   // An IpAddress value comes in host order already; a plain number carries the address in network order.
   uint32_t v4 = (address->getType() == ASN_IP_ADDR) ? address->getValueAsUInt() : ntohl(address->getValueAsUInt());
   station->ipAddr = InetAddress(v4, 32);
   int32_t radio = answer->getVariable(2)->getValueAsInt();
   station->rfIndex = (radio == 0 || radio == 1) ? static_cast<uint32_t>(radio + 1) : 1;
   stations->add(station);
   return SNMP_ERR_SUCCESS;
}
} // namespace

const wchar_t *CambiumEPMPDriver::getName() const
{
   return L"CAMBIUM-EPMP";
}

const wchar_t *CambiumEPMPDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int CambiumEPMPDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 17713, 21};
   return IsUnderPrefix(oid, prefix) ? 200 : 0;
}

bool CambiumEPMPDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool CambiumEPMPDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   auto answer = CambiumGet(transport,
                            {SNMP_ObjectId::parse(L".1.3.6.1.4.1.17713.21.1.1.1.0"), SNMP_ObjectId::parse(L".1.3.6.1.4.1.17713.21.1.1.31.0"),
                             SNMP_ObjectId::parse(L".1.3.6.1.4.1.17713.21.1.1.2.0")},
                            L"CambiumEPMPDriver::getHardwareInformation");
   if (answer == nullptr)
      return false;
   wcslcpy(hwInfo->vendor, L"Cambium", std::size(hwInfo->vendor));
   answer->getVariable(0)->getValueAsString(hwInfo->productVersion, std::size(hwInfo->productVersion));
   answer->getVariable(1)->getValueAsString(hwInfo->serialNumber, std::size(hwInfo->serialNumber));
   const SNMP_Variable *deviceType = answer->getVariable(2);
   const wchar_t *product = (deviceType->getType() == ASN_INTEGER) ? EpmpDeviceTypeName(deviceType->getValueAsInt()) : nullptr;
   if (product != nullptr)
      wcslcpy(hwInfo->productName, product, std::size(hwInfo->productName));
   return true;
}

GeoLocation CambiumEPMPDriver::getGeoLocation(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return GeoLocation();
   auto answer = CambiumGet(transport,
                            {SNMP_ObjectId::parse(L".1.3.6.1.4.1.17713.21.1.1.18.0"), SNMP_ObjectId::parse(L".1.3.6.1.4.1.17713.21.1.1.19.0")},
                            L"CambiumEPMPDriver::getGeoLocation");
   if (answer == nullptr)
      return GeoLocation();
   String latitudeText = CambiumText(answer->getVariable(0), 64), longitudeText = CambiumText(answer->getVariable(1), 64);
   double latitude, longitude;
   if (WholeNumber(latitudeText, &latitude) && WholeNumber(longitudeText, &longitude) && (latitude != 0 || longitude != 0))
      return GeoLocation(2, latitude, longitude, 0, 0);
   ovlog_debug_tag(DEBUG_TAG_CAMBIUM, 4, L"CambiumEPMPDriver::getGeoLocation: invalid coordinates %ls %ls", latitudeText.cstr(),
                   longitudeText.cstr());
   return GeoLocation();
}

InterfaceList *CambiumEPMPDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   SNMP_Transport *transport = context->getSNMPTransport();
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (wcsncasecmp(iface->name, LAN_PREFIX, LAN_PREFIX_LENGTH) != 0)
      {
         if ((iface->type == 71 || iface->type == 6) && iface->speed > MAX_PLAUSIBLE_SPEED)
            iface->speed /= 1000000;
         continue;
      }
      bool firstPort = iface->name[LAN_PREFIX_LENGTH] == L'1';
      CorrectLanSpeed(transport, iface, firstPort);
      if (firstPort)
         AddLanAddress(transport, iface);
   }
   return interfaces;
}

bool CambiumEPMPDriver::isWirelessAccessPoint(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   int32_t mode = 0;
   return transport != nullptr &&
          SnmpGetEx(transport, L".1.3.6.1.4.1.17713.21.3.8.2.1.0", nullptr, 0, &mode, sizeof(mode), 0) == SNMP_ERR_SUCCESS && mode == 1;
}

StructArray<RadioInterfaceInfo> *CambiumEPMPDriver::getRadioInterfaces(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   std::vector<SNMP_ObjectId> objects;
   for (const wchar_t *oid : {L".1.3.6.1.4.1.17713.21.3.8.2.2.0", L".1.3.6.1.4.1.17713.21.3.8.2.6.0", L".1.3.6.1.4.1.17713.21.3.8.2.18.0",
                              L".1.3.6.1.4.1.17713.21.3.8.12.6.0", L".1.3.6.1.4.1.17713.21.3.8.12.18.0", L".1.3.6.1.4.1.17713.21.1.1.5.0",
                              L".1.3.6.1.4.1.17713.21.1.1.51.0"})
      objects.push_back(SNMP_ObjectId::parse(oid));
   auto answer = CambiumGet(transport, objects, L"CambiumEPMPDriver::getRadioInterfaces");
   if (answer == nullptr)
      return nullptr;
   auto radios = new StructArray<RadioInterfaceInfo>(2, 16);
   String ssid = CambiumText(answer->getVariable(0), 33);
   RadioInterfaceInfo radio = {};
   radio.index = 1;
   wcslcpy(radio.name, L"radio1", std::size(radio.name));
   SetBssid(&radio, answer->getVariable(5));
   wcslcpy(radio.ssid, ssid.cstr(), std::size(radio.ssid));
   SetFrequency(&radio, answer->getVariable(2));
   radio.powerDBm = answer->getVariable(1)->getValueAsInt();
   radio.powerMW = PowerMilliwatts(radio.powerDBm);
   radios->add(radio);

   RadioInterfaceInfo second = {};
   if (SetBssid(&second, answer->getVariable(6)))
   {
      second.index = 2;
      wcslcpy(second.name, L"radio2", std::size(second.name));
      wcslcpy(second.ssid, ssid.cstr(), std::size(second.ssid));
      SetFrequency(&second, answer->getVariable(4));
      second.powerDBm = answer->getVariable(3)->getValueAsInt();
      second.powerMW = PowerMilliwatts(second.powerDBm);
      radios->add(second);
   }
   return radios;
}

ObjectArray<WirelessStationInfo> *CambiumEPMPDriver::getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto stations = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   return ListUnlessFailed(stations, SnmpWalk(transport, {1, 3, 6, 1, 4, 1, 17713, 21, 1, 2, 30, 1, 1},
                [transport, stations](SNMP_Variable *v) { return AddEpmpStation(transport, *v, stations); }));
}
