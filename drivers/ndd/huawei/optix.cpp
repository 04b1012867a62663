// Huawei OptiX transport equipment: interfaces, their addresses and states
// and the ARP cache, read only from the vendor's own tables, where a port
// is named by slot, sub-slot and port.
//
// A port's number, name and place leave out the row's middle index element,
// so two ports that differ only there come out alike; the server tells them
// apart by the ifTable suffix, which keeps all three.
#include "huawei.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovsrv-arp-cache.h>
#include <ovtext.h>
#include <ovversion.h>

#include <iterator>

namespace
{
// Element 16 of the port and address tables' identifiers is the column.
const size_t COLUMN_ELEMENT = 15;
// Both tables' column identifiers have 16 elements, so a row's index starts at element 16 and its
// column is element 15.
const size_t TABLE_ROOT_LENGTH = 16;

// Each of these ends in its column number, which WithColumn can swap to reach another cell of the
// same row.
const uint32_t PORT_MAC_COLUMN[] = {1, 3, 6, 1, 4, 1, 2011, 2, 25, 4, 50, 52, 1, 1, 1, 23};
const uint32_t PORT_STATE_COLUMN[] = {1, 3, 6, 1, 4, 1, 2011, 2, 25, 4, 50, 52, 1, 1, 1, 18};
const uint32_t ADDRESS_COLUMN[] = {1, 3, 6, 1, 4, 1, 2011, 2, 25, 4, 50, 52, 1, 5, 1, 3};
const uint32_t ARP_MAC_COLUMN[] = {1, 3, 6, 1, 4, 1, 2011, 2, 25, 4, 50, 23, 1, 1, 1, 3};

// The last three index elements of a row, 0 where the index is shorter.
struct RowIndex
{
   // The zero defaults are what LastThreeIndexElements leaves for elements that a short index does
   // not have.
   uint32_t first = 0, middle = 0, last = 0;
};

// Fills from the end backwards. A name of 19 elements ending in 3.1.1 gives first 3, middle 1,
// last 1; one of 17 elements gives only last. The length checks keep elements of the table root
// from being taken for index elements.
RowIndex LastThreeIndexElements(const SNMP_ObjectId &name)
{
   RowIndex index;
   size_t length = name.length();
   if (length > TABLE_ROOT_LENGTH)
      index.last = name.getElement(length - 1);
   if (length > TABLE_ROOT_LENGTH + 1)
      index.middle = name.getElement(length - 2);
   if (length > TABLE_ROOT_LENGTH + 2)
      index.first = name.getElement(length - 3);
   return index;
}

SNMP_ObjectId WithColumn(const SNMP_ObjectId &oid, uint32_t column)
{
   SNMP_ObjectId copy(oid);
   copy.changeElement(COLUMN_ELEMENT, column);
   return copy;
}

// Two neighbouring codes share each speed, so 5 and 6 both give 1000000000 bits per second. The
// top speed does not fit in 32 bits, hence the 64-bit result. An unknown code gives 0.
uint64_t PortSpeed(uint32_t code)
{
   switch (code)
   {
      case 1:
      case 2:
         return 10000000;
      case 3:
      case 4:
         return 100000000;
      case 5:
      case 6:
         return 1000000000;
      case 7:
      case 8:
         return 10000000000;
      default:
         return 0;
   }
}

// Handles one row of the MAC address walk: the row's index gives the port's identity, the value
// its MAC address, and a second request its MTU and speed. The port is added even when that
// request or the address fails.
uint32_t AddPort(SNMP_Transport *transport, const SNMP_Variable &v, InterfaceList *interfaces)
{
   RowIndex row = LastThreeIndexElements(v.getName());
   // Packs the number from bit fields: row 3.0.1 becomes (3 << 16) | (1 << 8) | 1 = 196865.
   auto iface = new InterfaceInfo((row.first << 16) | (row.last << 8) | row.last);
   iface->type = 6;
   iface->isPhysicalPort = true;
   iface->location.module = row.first;
   iface->location.pic = row.last;
   iface->location.port = row.last;
   // The suffix must keep the row's index unchanged, because listInterfaceStateObjects appends it
   // to a column to find this row again.
   iface->ifTableSuffix[0] = row.first;
   iface->ifTableSuffix[1] = row.middle;
   iface->ifTableSuffix[2] = row.last;
   iface->ifTableSuffixLength = 3;
   swprintf(iface->name, std::size(iface->name), L"%u/%u/%u", row.first, row.last, row.last);
   wcslcpy(iface->description, iface->name, std::size(iface->description));
   wchar_t text[64];
   MacAddress mac = MacAddress::parse(v.getValueAsString(text, std::size(text)));
   // Copies only an address of exactly the field's size; an empty or malformed one leaves the
   // field as it was constructed.
   if (mac.length() == sizeof(iface->macAddr))
      memcpy(iface->macAddr, mac.value(), sizeof(iface->macAddr));

   // Column 3 holds the MTU and column 4 the speed code. The two are taken together or not at all:
   // if one is missing, neither field is set, as for row 5.0.2 of the test recording.
   auto answer = SnmpGetAll(transport, {WithColumn(v.getName(), 3), WithColumn(v.getName(), 4)}, true);
   if (answer != nullptr)
   {
      iface->mtu = answer->getVariable(0)->getValueAsUInt();
      iface->speed = PortSpeed(answer->getVariable(1)->getValueAsUInt());
   }
   interfaces->add(iface);
   return 0;
}

// Handles one row of the address walk, which relies on the ports being in the list already. Rows
// that cannot be used are dropped with a return of 0, so one bad row does not cost the whole list.
uint32_t AddAddress(SNMP_Transport *transport, const SNMP_Variable &v, InterfaceList *interfaces)
{
   RowIndex row = LastThreeIndexElements(v.getName());
   InterfacePhysicalLocation location;
   location.module = row.first;
   location.pic = row.middle;
   location.port = row.last;
   InterfaceInfo *iface = interfaces->findByPhysicalLocation(location);
   if (iface == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_OPTIX, 7, L"HandlerIpAddrList: Cannot find interface object for %u/%u/%u", row.first, row.middle, row.last);
      return 0;
   }
   // In the address table column 4 is the mask of the address in column 3, so it is fetched for
   // the same row.
   auto answer = SnmpGetAll(transport, {WithColumn(v.getName(), 4)}, true);
   if (answer == nullptr)
      return 0;
   wchar_t addressText[64], maskText[64];
   v.getValueAsString(addressText, std::size(addressText));
   answer->getVariable(0)->getValueAsString(maskText, std::size(maskText));
   ovlog_debug_tag(DEBUG_TAG_OPTIX, 7, L"HandlerIpAddrList: got IP address/mask %ls/%ls for interface %u/%u/%u", addressText, maskText,
                   row.first, row.middle, row.last);
   InetAddress address = InetAddress::parse(addressText);
   InetAddress mask = InetAddress::parse(maskText);
   // Both texts must parse, since an address without its mask would carry a wrong prefix length
   // into the list.
   if (!address.isValid() || !mask.isValid())
      return 0;
   address.setMaskBits((mask.getFamily() == AF_INET) ? MaskPrefixLength(mask.getAddressV4()) : 0);
   iface->ipAddrList.add(address);
   return 0;
}

// The row's index carries the IPv4 address and its value the MAC address.
uint32_t AddArpEntry(const SNMP_Variable &v, ArpCache *cache)
{
   const SNMP_ObjectId &name = v.getName();
   uint32_t ip = 0;
   for (size_t i = 16; i < 20; i++)
      ip = (ip << 8) | (name.getElement(i) & 0xFF);
   wchar_t text[256];
   MacAddress mac = MacAddress::parse(v.getValueAsString(text, std::size(text)));
   // A row whose value is no MAC address is skipped. The entry's interface index is 0, since no
   // interface is taken from the row.
   if (mac.isValid())
      cache->addEntry(new ArpEntry(0, InetAddress(ip), mac));
   return 0;
}
} // namespace

const wchar_t *OptixDriver::getName() const
{
   return L"OPTIX";
}

const wchar_t *OptixDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int OptixDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t models[][10] = {{1, 3, 6, 1, 4, 1, 2011, 2, 25, 1}, {1, 3, 6, 1, 4, 1, 2011, 2, 25, 2}};
   // Only the two exact identifiers count, unlike the switch driver's prefix: 2011.2.25.1.5 has
   // eleven elements and rates 0.
   if (oid.length() != 10)
      return 0;
   for (const auto &model : models)
   {
      if (oid.compare(model, std::size(model)) == SNMP_OID_EQUAL)
         return 255;
   }
   return 0;
}

bool OptixDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool OptixDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   wcslcpy(hwInfo->vendor, L"Huawei", std::size(hwInfo->vendor));
   return true;
}

// Builds the list in two walks, ports first and addresses second, because AddAddress attaches to
// ports that AddPort has created. The caller owns the result. The useIfXTable setting has no
// effect, as the standard tables are not read.
InterfaceList *OptixDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto interfaces = new InterfaceList(8);
   // The || keeps the second walk from starting when the first has failed. A failure of either
   // discards the partial list, so the caller sees null and not a device with ports missing.
   if (SnmpWalk(transport, PORT_MAC_COLUMN, std::size(PORT_MAC_COLUMN),
                [transport, interfaces](SNMP_Variable *v) { return AddPort(transport, *v, interfaces); }) != SNMP_ERR_SUCCESS ||
       SnmpWalk(transport, ADDRESS_COLUMN, std::size(ADDRESS_COLUMN),
                [transport, interfaces](SNMP_Variable *v) { return AddAddress(transport, *v, interfaces); }) != SNMP_ERR_SUCCESS)
   {
      delete interfaces;
      return nullptr;
   }
   return interfaces;
}

// Finds the row by the suffix alone, not by ifIndex. Without a transport or a complete answer both
// states stay UNKNOWN and *speed keeps the caller's value.
void OptixDriver::getInterfaceState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t ifIndex, const wchar_t *ifName,
                                    uint32_t ifType, int ifTableSuffixLength, const uint32_t *ifTableSuffix,
                                    InterfaceAdminState *adminState, InterfaceOperState *operState, uint64_t *speed)
{
   *adminState = IF_ADMIN_STATE_UNKNOWN;
   *operState = IF_OPER_STATE_UNKNOWN;
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return;
   std::vector<SNMP_ObjectId> objects;
   // Using the lister for the read itself keeps the objects read ahead and those read here
   // identical. Its order fixes the positions below: 0 configured state, 1 running state, 2 speed
   // code.
   listInterfaceStateObjects(node, driverData, ifIndex, ifTableSuffixLength, ifTableSuffix, *speed, &objects);
   auto answer = SnmpGetAll(transport, objects, true);
   if (answer == nullptr)
      return;
   *adminState = (answer->getVariable(0)->getValueAsInt() == 1) ? IF_ADMIN_STATE_UP : IF_ADMIN_STATE_DOWN;
   *operState =
       (*adminState == IF_ADMIN_STATE_UP && answer->getVariable(1)->getValueAsInt() == 1) ? IF_OPER_STATE_UP : IF_OPER_STATE_DOWN;
   *speed = PortSpeed(answer->getVariable(2)->getValueAsUInt());
}

void OptixDriver::listInterfaceStateObjects(NObject *node, DriverData *driverData, uint32_t ifIndex, int ifTableSuffixLength,
                                            const uint32_t *ifTableSuffix, uint64_t lastSpeed, std::vector<SNMP_ObjectId> *objects)
{
   SNMP_ObjectId configured(PORT_STATE_COLUMN, std::size(PORT_STATE_COLUMN));
   // The suffix goes on before the other two are derived, so that they inherit the row; the column
   // stays at element 15 whatever is appended.
   if (ifTableSuffixLength > 0)
      configured.extend(ifTableSuffix, static_cast<size_t>(ifTableSuffixLength));
   objects->push_back(configured);
   objects->push_back(WithColumn(configured, 37));
   objects->push_back(WithColumn(configured, 4));
}

// Null means that the cache could not be read, while an empty cache means that no row held a
// usable address.
std::shared_ptr<ArpCache> OptixDriver::getArpCache(DeviceContext *context, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto cache = std::make_shared<ArpCache>();
   // The lambda may hold the local pointer by reference because it is used only while the walk
   // runs.
   if (SnmpWalk(transport, ARP_MAC_COLUMN, std::size(ARP_MAC_COLUMN), [&cache](SNMP_Variable *v) { return AddArpEntry(*v, cache.get()); },
                false, true) != SNMP_ERR_SUCCESS)
      return nullptr;
   return cache;
}
