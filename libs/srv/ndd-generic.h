// What the generic SNMP bodies of the device driver share: the node label
// of their debug lines and a GET of several objects in one request.
#pragma once

#include <ovsnmp-request.h>
#include <ovsrv-nobject.h>

#include <initializer_list>

#define DEBUG_TAG_NDD L"ndd.common"

// "name [id]", cut to 127 characters, as the debug lines name a node.
class NodeLabel
{
   wchar_t m_text[128];

 public:
   explicit NodeLabel(const NObject *node);
   const wchar_t *cstr() const { return m_text; }
};

template <size_t N> constexpr size_t OidLength(const uint32_t (&)[N])
{
   return N;
}

// The instance's OID with another column: the element at columnIndex replaced.
SNMP_ObjectId OidWithColumn(const SNMP_ObjectId &instance, size_t columnIndex, uint32_t column);

// An ifTable or ifXTable column for one interface: devices that index those
// tables with more than one number give the suffix, others the plain index.
SNMP_ObjectId InterfaceInstance(const SNMP_ObjectId &column, uint32_t ifIndex, int suffixLength = 0, const uint32_t *suffix = nullptr);

// An IPv4 (4 bytes) or IPv6 (16 bytes) address from one index element per
// byte; elements missing at the end count as 0.
InetAddress InetAddressFromElements(const uint32_t *elements, size_t available, size_t addressBytes);

// One GET of the objects, in order, in the transport's SNMP version. On
// success the caller owns *response.
uint32_t SnmpGetObjects(SNMP_Transport *transport, std::initializer_list<SNMP_ObjectId> objects, SNMP_PDU **response);

class InterfaceList;

// The address tables of getInterfaces, each filling the addresses of the
// interfaces already in the list. The first fails when its walk fails; the
// others only degrade the addresses they cannot read.
uint32_t ReadIpAddrTable(SNMP_Transport *transport, InterfaceList *ifList);
void ReadIpAddressTable(SNMP_Transport *transport, InterfaceList *ifList);
void ReadIpAddressPrefixTable(SNMP_Transport *transport, InterfaceList *ifList);
void ReadPrefixesFromRoutingTable(SNMP_Transport *transport, InterfaceList *ifList, const NodeLabel &label);
