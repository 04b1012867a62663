// The records that carry a candidate address through the discovery
// pipeline: who reported it, its key in the set of queued addresses, the
// filter flags the acceptance stages read, and the device data that stage 1
// collects for the filters and the "DiscoveryFilter" script.
//
// Ownership: a DiscoveredAddress is owned by whoever holds it (the
// discovery job, the stage-2 queue, the poller thread); it owns its filter
// data, SNMP transport and security context and shares its agent
// connection. A DiscoveryFilterData owns its interface list and driver data.
// Thread-safety: a record is used by one thread at a time.
#pragma once

#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-oid.h>
#include <ovsnmp-security.h>
#include <ovsnmp-transport.h>
#include <ovsrv-nobject.h>
#include <ovsrvndd.h>

#include <cstdint>
#include <memory>

class AgentConnectionEx;

enum DiscoveredAddressSourceType : uint32_t
{
   DA_SRC_ARP_CACHE = 0,
   DA_SRC_ROUTING_TABLE = 1,
   DA_SRC_AGENT_REGISTRATION = 2,
   DA_SRC_SNMP_TRAP = 3,
   DA_SRC_SYSLOG = 4,
   DA_SRC_ACTIVE_DISCOVERY = 5
};

// The text of log lines and of the "discoveryDataSource" event parameter.
const wchar_t *GetDiscoveredAddressSourceTypeAsText(DiscoveredAddressSourceType type);

// Bits of "NetworkDiscovery.Filter.Flags".
#define DFF_CHECK_PROTOCOLS 0x0001
#define DFF_CHECK_ADDRESS_RANGE 0x0002
#define DFF_PROTOCOL_AGENT 0x0100
#define DFF_PROTOCOL_SNMP 0x0200
#define DFF_PROTOCOL_SSH 0x0400

// Device flags of DiscoveryFilterData.
#define DNF_SNMP 0x0001
#define DNF_AGENT 0x0002
#define DNF_ROUTER 0x0004
#define DNF_BRIDGE 0x0008
#define DNF_PRINTER 0x0010
#define DNF_CDP 0x0020
#define DNF_SONMP 0x0040
#define DNF_LLDP 0x0080
#define DNF_SSH 0x0100

// What stage 1 learned about a device. An NObject so that a device driver
// can analyse the device through it before any node exists.
class DiscoveryFilterData : public NObject
{
 public:
   InetAddress ipAddr;
   NetworkDeviceDriver *driver = nullptr;
   std::unique_ptr<DriverData> driverData;
   std::unique_ptr<InterfaceList> ifList;
   std::shared_ptr<AgentConnectionEx> agentConnection;
   int32_t zoneUIN;
   uint32_t flags = 0;
   int32_t snmpVersion = SNMP_VERSION_DEFAULT;
   bool dnsNameResolved = false;
   wchar_t dnsName[256] = {};
   SNMP_ObjectId snmpObjectId;
   wchar_t agentVersion[64] = {};
   wchar_t platformName[64] = {};

   DiscoveryFilterData(const InetAddress &address, int32_t zone);
   ~DiscoveryFilterData() override;
};

// One admitted address on its way to becoming a node.
struct DiscoveredAddress
{
   MacAddress macAddr;
   InetAddress ipAddr; // with its mask length
   int32_t zoneUIN;
   uint32_t sourceNodeId; // 0 = reported by no node
   DiscoveredAddressSourceType sourceType;
   // Skips the address-range filter, the protocol filter and the "DiscoveryFilter" script.
   bool ignoreFilter = false;
   std::unique_ptr<DiscoveryFilterData> filterData;
   std::unique_ptr<SNMP_Transport> snmpTransport;
   std::unique_ptr<SNMP_SecurityContext> snmpSecurity;
   int32_t snmpVersion = SNMP_VERSION_DEFAULT;
   uint16_t snmpPort = 161;
   std::shared_ptr<AgentConnectionEx> agentConnection;
   uint16_t agentPort = 4700;
   wchar_t agentSecret[89] = {};
   wchar_t sshLogin[64] = {};
   wchar_t sshPassword[256] = {};
   uint32_t sshKeyId = 0;
   uint16_t sshPort = 0; // 0 = no SSH access found

   DiscoveredAddress(const InetAddress &address, int32_t zone, uint32_t sourceNode, DiscoveredAddressSourceType source);
   ~DiscoveredAddress();
   DiscoveredAddress(const DiscoveredAddress &) = delete;
   DiscoveredAddress &operator=(const DiscoveredAddress &) = delete;
};

// Zone and address exactly as stored, mask length included, compared as raw
// bytes: the same address with another mask length is another key.
struct DiscoveredAddressKey
{
   int32_t zoneUIN;
   InetAddress address;

   DiscoveredAddressKey(int32_t zone, const InetAddress &addr) : zoneUIN(zone), address(addr) {}
   explicit DiscoveredAddressKey(const DiscoveredAddress &record) : DiscoveredAddressKey(record.zoneUIN, record.ipAddr) {}
};
static_assert(sizeof(DiscoveredAddressKey) == sizeof(int32_t) + sizeof(InetAddress), "a key has no padding to compare");
