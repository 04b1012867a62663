// PING3 devices: a low rating for any object id, confirmed by the vendor's
// own object, and the one interface "eth0" from the address, mask and MAC
// address objects.
#include "ping3.h"

#include <ndd-snmp-get.h>
#include <ovsnmp-request.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cstring>
#include <iterator>

namespace
{
const wchar_t TEST_OBJECT[] = L".1.3.6.1.4.1.35160.1.1.0";
// Fixed whatever the server's SNMP default, so that a few lost datagrams do
// not cost the device its only interface.
const int ADDRESS_REQUEST_RETRIES = 3;
} // namespace

const wchar_t *Ping3Driver::getName() const
{
   return L"PING3";
}

const wchar_t *Ping3Driver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

const wchar_t *Ping3Driver::getCustomTestOID() const
{
   return TEST_OBJECT;
}

int Ping3Driver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   return 63;
}

bool Ping3Driver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   uint8_t buffer[256];
   return transport != nullptr &&
          SnmpGet(transport->getSnmpVersion(), transport, TEST_OBJECT, nullptr, 0, buffer, sizeof(buffer), SG_RAW_RESULT) == SNMP_ERR_SUCCESS;
}

InterfaceList *Ping3Driver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto answer = SnmpGetAll(transport, {SNMP_ObjectId::parse(L".1.3.6.1.4.1.35160.1.3.0"), SNMP_ObjectId::parse(L".1.3.6.1.4.1.35160.1.4.0"),
                                        SNMP_ObjectId::parse(L".1.3.6.1.4.1.35160.1.6.0")},
                            false, nullptr, ADDRESS_REQUEST_RETRIES);
   if (answer == nullptr)
      return nullptr;
   uint8_t address[4], mask[4], mac[6];
   if (answer->getVariable(0)->getRawValue(address, sizeof(address)) != 4 || answer->getVariable(1)->getRawValue(mask, sizeof(mask)) != 4 ||
       answer->getVariable(2)->getRawValue(mac, sizeof(mac)) != 6)
      return nullptr;
   auto interfaces = new InterfaceList(1);
   auto iface = new InterfaceInfo(1);
   wcslcpy(iface->name, L"eth0", std::size(iface->name));
   iface->type = 6;
   iface->isPhysicalPort = true;
   memcpy(iface->macAddr, mac, sizeof(mac));
   uint32_t maskBits = (static_cast<uint32_t>(mask[0]) << 24) | (mask[1] << 16) | (mask[2] << 8) | mask[3];
   uint32_t ip = (static_cast<uint32_t>(address[0]) << 24) | (address[1] << 16) | (address[2] << 8) | address[3];
   iface->ipAddrList.add(InetAddress(ip, MaskPrefixLength(maskBits)));
   interfaces->add(iface);
   return interfaces;
}
