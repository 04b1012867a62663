// The server's address lists kept in address_lists, one list per type:
// active discovery targets (1), the discovery address filter (2) and the
// subnets excluded from topology (3). Clients read and replace whole lists;
// the excluded subnets stay in memory because lookups ask about them often.
//
// Thread-safety: an element is a value; the in-memory excluded list is
// swapped whole under its own lock, which a reload holds only for the swap.
#pragma once

#include <ovarray.h>
#include <ovinetaddr.h>
#include <ovstring.h>

#include <cstdint>

class OVCPMessage;
struct db_result_t;

#define ADDRESS_LIST_DISCOVERY_TARGETS 1
#define ADDRESS_LIST_DISCOVERY_FILTER 2
#define ADDRESS_LIST_TOPOLOGY_EXCLUDED 3

#define INET_ADDRESS_LIST_SUBNET 0
#define INET_ADDRESS_LIST_RANGE 1

class InetAddressListElement
{
 public:
   // One block of ten field ids from baseId: type (int16), base address,
   // last address or mask length (int16), zone UIN, proxy id, comment.
   InetAddressListElement(const OVCPMessage &msg, uint32_t baseId);
   // Columns addr_type, addr1, addr2, zone_uin, proxy_id, comments; a
   // subnet's addr2 is its mask length or, for IPv4, a dotted mask.
   InetAddressListElement(db_result_t *result, int row);
   // A range of zone 0, or of the given zone scanned through the proxy.
   InetAddressListElement(const InetAddress &first, const InetAddress &last, int32_t zoneUIN = 0, uint32_t proxyId = 0);
   // A subnet of zone 0; the mask length is clamped to the family's bits.
   InetAddressListElement(const InetAddress &address, int maskBits);

   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   bool contains(const InetAddress &address) const;
   // "base/bits" or "first-last", then "@zone" unless the zone is -1 (any).
   String toString() const;
   // The first and last address the element covers: a range's ends as
   // given, or a subnet's own and broadcast address (invalid for IPv6).
   InetAddress getFirstAddress() const;
   InetAddress getLastAddress() const;

   int getType() const { return m_type; }
   const InetAddress &getBaseAddress() const { return m_baseAddress; }
   const InetAddress &getEndAddress() const { return m_endAddress; }
   int32_t getZoneUIN() const { return m_zoneUIN; }
   uint32_t getProxyId() const { return m_proxyId; }
   const wchar_t *getComments() const { return m_comments.cstr(); }

 private:
   int m_type;
   int32_t m_zoneUIN;
   uint32_t m_proxyId;
   InetAddress m_baseAddress;
   InetAddress m_endAddress;
   String m_comments;
};

// The list of that type in row order, owned by the caller; null when the
// query fails.
ObjectArray<InetAddressListElement> *LoadServerAddressList(int listType);
// Whether an element of the list holds the address in its zone (an element
// of zone -1 holds it in every zone).
bool AddressListHolds(const ObjectArray<InetAddressListElement> &list, int32_t zoneUIN, const InetAddress &address);
// Replaces the list of the message's VID_ADDR_LIST_TYPE with its
// VID_NUM_RECORDS entries (blocks from VID_LIST_BASE, ten ids each) in one
// transaction; false, with the stored list unchanged, when a statement fails.
bool UpdateAddressListFromMessage(const OVCPMessage &msg);
// Reads list 3 again into memory (IsAddressInTopologyExcludedSubnet,
// ovcore-topology.h, asks it); a failed read keeps the list it had, so a
// database hiccup does not let excluded subnets into the topology; false then.
bool ReloadTopologyExcludedSubnets();
