// TelcoBridges gateways: the rating and the interface list built from the
// ifTable rows (a two-part index a.b becomes ifIndex (a << 12) | b) and the
// ipAddrTable, whose addresses of unknown interfaces make interfaces too.
#include "telcobridges.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cstring>
#include <iterator>

namespace
{
const size_t TWO_PART_ROW_LENGTH = 12;
const uint32_t IFTYPE_IP = 126;

uint32_t AddRow(const SNMP_Variable &v, InterfaceList *interfaces)
{
   const SNMP_ObjectId &name = v.getName();
   InterfaceInfo *iface;
   if (name.length() == TWO_PART_ROW_LENGTH)
   {
      uint32_t a = name.getElement(10), b = name.getElement(11);
      iface = new InterfaceInfo((b & 0xFFF) | (a << 12));
      iface->ifTableSuffix[0] = a;
      iface->ifTableSuffix[1] = b;
      iface->ifTableSuffixLength = 2;
   }
   else
   {
      iface = new InterfaceInfo(v.getValueAsUInt());
      iface->ifTableSuffix[0] = iface->index;
      iface->ifTableSuffixLength = 1;
   }
   interfaces->add(iface);
   return 0;
}

String SuffixText(const InterfaceInfo &iface)
{
   StringBuffer text;
   for (int i = 0; i < iface.ifTableSuffixLength; i++)
      text.appendFormattedString(L".%u", iface.ifTableSuffix[i]);
   return String(text);
}

uint32_t Get(SNMP_Transport *transport, const wchar_t *column, const String &suffix, void *value, size_t size, uint32_t flags)
{
   wchar_t oid[128];
   swprintf(oid, std::size(oid), L"%ls%ls", column, suffix.cstr());
   return SnmpGet(transport->getSnmpVersion(), transport, oid, nullptr, 0, value, size, flags);
}

// False when the row's ifDescr cannot be read, which ends the reading.
bool ReadRowDetails(SNMP_Transport *transport, InterfaceInfo *iface)
{
   String suffix = SuffixText(*iface);
   if (Get(transport, L".1.3.6.1.2.1.2.2.1.2", suffix, iface->description, sizeof(iface->description), SG_STRING_RESULT) != SNMP_ERR_SUCCESS)
      return false;
   wcslcpy(iface->name, iface->description, std::size(iface->name));
   ovlog_debug_tag(DEBUG_TAG_TB, 6, L"TelcoBridgesDriver::getInterfaces(%p): processing interface %ls (%ls)", transport, iface->name,
                   suffix.cstr());
   if (Get(transport, L".1.3.6.1.2.1.2.2.1.3", suffix, &iface->type, sizeof(iface->type), 0) != SNMP_ERR_SUCCESS)
      iface->type = 1;
   if (Get(transport, L".1.3.6.1.2.1.2.2.1.4", suffix, &iface->mtu, sizeof(iface->mtu), 0) != SNMP_ERR_SUCCESS)
      iface->mtu = 0;
   uint32_t speed;
   iface->speed = (Get(transport, L".1.3.6.1.2.1.2.2.1.5", suffix, &speed, sizeof(speed), 0) == SNMP_ERR_SUCCESS) ? speed : 0;
   uint8_t mac[256];
   if (Get(transport, L".1.3.6.1.2.1.2.2.1.6", suffix, mac, sizeof(mac), SG_RAW_RESULT) == SNMP_ERR_SUCCESS)
      memcpy(iface->macAddr, mac, sizeof(iface->macAddr));
   else
      memset(iface->macAddr, 0, sizeof(iface->macAddr));
   return true;
}

bool GetColumn(SNMP_Transport *transport, const SNMP_ObjectId &row, uint32_t column, uint32_t *value)
{
   SNMP_ObjectId oid(row);
   oid.changeElement(oid.length() - 5, column);
   uint32_t rc = SnmpGetEx(transport, nullptr, oid.value(), oid.length(), value, sizeof(uint32_t), 0);
   if (rc == SNMP_ERR_SUCCESS)
      return true;
   ovlog_debug_tag(DEBUG_TAG_TB, 6, L"TelcoBridgesDriver::getInterfaces(%p): SNMP GET %ls failed (error %d)", transport, oid.toString().cstr(),
                   static_cast<int>(rc));
   return false;
}

uint32_t AddAddress(SNMP_Transport *transport, const SNMP_Variable &v, InterfaceList *interfaces)
{
   uint32_t mask, ifIndex;
   if (!GetColumn(transport, v.getName(), 3, &mask) || !GetColumn(transport, v.getName(), 2, &ifIndex))
      return 0;
   InterfaceInfo *iface = interfaces->findByIfIndex(ifIndex);
   if (iface == nullptr)
   {
      iface = new InterfaceInfo(ifIndex);
      swprintf(iface->name, std::size(iface->name), L"ip%d", static_cast<int>(ifIndex));
      wcslcpy(iface->description, iface->name, std::size(iface->description));
      iface->type = IFTYPE_IP;
      interfaces->add(iface);
   }
   // The SNMP library gives an IpAddress value in host order already.
   iface->ipAddrList.add(InetAddress(v.getValueAsUInt(), MaskPrefixLength(mask)));
   return 0;
}
} // namespace

const wchar_t *TelcoBridgesDriver::getName() const
{
   return L"TB";
}

const wchar_t *TelcoBridgesDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int TelcoBridgesDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 21776};
   return IsUnderPrefix(oid, prefix) ? 254 : 0;
}

bool TelcoBridgesDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

InterfaceList *TelcoBridgesDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   ovlog_debug_tag(DEBUG_TAG_TB, 6, L"TelcoBridgesDriver::getInterfaces(%p)", transport);
   auto interfaces = new InterfaceList(1024);
   if (SnmpWalk(transport, L".1.3.6.1.2.1.2.2.1.1", [interfaces](SNMP_Variable *v) { return AddRow(*v, interfaces); }) != SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG_TB, 6, L"TelcoBridgesDriver::getInterfaces(%p): SNMP WALK .1.3.6.1.2.1.2.2.1.1 failed", transport);
      delete interfaces;
      interfaces = nullptr;
   }
   else
   {
      for (int i = 0; i < interfaces->size(); i++)
      {
         if (!ReadRowDetails(transport, interfaces->get(i)))
            break;
      }
      uint32_t rc = SnmpWalk(transport, L".1.3.6.1.2.1.4.20.1.1",
                             [transport, interfaces](SNMP_Variable *v) { return AddAddress(transport, *v, interfaces); });
      if (rc != SNMP_ERR_SUCCESS)
      {
         ovlog_debug_tag(DEBUG_TAG_TB, 6, L"TelcoBridgesDriver::getInterfaces(%p): SNMP WALK .1.3.6.1.2.1.4.20.1.1 failed (%ls)", transport,
                         SnmpGetErrorText(rc));
         delete interfaces;
         interfaces = nullptr;
      }
   }
   ovlog_debug_tag(DEBUG_TAG_TB, 6, L"TelcoBridgesDriver::getInterfaces(%p): completed, ifList=%p", transport, interfaces);
   return interfaces;
}
