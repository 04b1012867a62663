// A subnet: an IP network (address and mask) inside a zone, parent of the
// nodes that have an address in it. Subnets are made by hand (clients, the
// web API) or from node addresses; the latter may carry a mask that was only
// assumed, which the node's subnet binding check later corrects. The network
// and zone are stored ("subnets"), and so are the identifiers of its nodes
// ("nsmap"), linked again after the tree load.
//
// Thread-safety: address, zone and flags are read and written under the
// object's mutex; the child list is read under its own lock and the nodes'
// ARP caches are asked only after it is released. The address indexes lock
// themselves.
#pragma once

#include "ovcore-objects-netobj.h"

#include <ovarray.h>
#include <ovinetaddr.h>
#include <ovmacaddr.h>

// Class bits of the object flags word.
#define SF_SYNTHETIC_MASK 0x10000  // the mask was assumed, not learned from a device
#define SF_KEEP_WHEN_EMPTY 0x20000 // the housekeeper keeps the subnet without children

class Subnet : public NetObj
{
 public:
   // For the load: no address, zone 0.
   Subnet();
   // Made by hand, so kept when empty; an empty name becomes "address/bits".
   // address carries the mask; it is kept as the network address.
   Subnet(const wchar_t *name, const InetAddress &address, int32_t zoneUIN);
   // Made from a node's address, named "address/bits".
   Subnet(const InetAddress &address, int32_t zoneUIN, bool syntheticMask);

   int getObjectClass() const override { return OBJECT_SUBNET; }
   bool passesPortStopListDown() const override { return true; }
   uint32_t getDeleteEventCode() const override;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   int32_t getZoneUIN() const override { return m_zoneUIN; }
   InetAddress getPrimaryIpAddress() const override { return getIpAddress(); }
   bool isMaintenanceApplicable() const override { return true; }
   bool showThresholdSummary() const override { return true; }
   bool isContainerObject() const override { return true; }
   json_t *toJson(uint32_t flags) override;
   // An object of the script class "Subnet".
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   // The network address with its mask.
   InetAddress getIpAddress() const;
   // Links the subnet above the node and recalculates the subnet's status.
   void addNode(const std::shared_ptr<NetObj> &node);
   bool isSyntheticMask() const;
   bool isKeptWhenEmpty() const;
   // /30 and /31 (IPv4) or /126 to /128 (IPv6) networks that are not multicast.
   bool isPointToPoint() const;

   // Replaces an assumed mask by the real one. A name that was formed from
   // the old network follows the new one; a name a user gave stays.
   void setCorrectMask(const InetAddress &address);
   // The MAC address of ip from the ARP caches of the managed nodes that
   // speak SNMP or run an agent, in child order; the zero address when none
   // knows it.
   MacAddress findMacAddress(const InetAddress &ip);
   // For an IPv4 network of 2 to 65536 addresses, the owner of each address
   // (node, else cluster with that virtual address, else 0), with
   // 0xFFFFFFFF for the network and broadcast addresses of networks of four
   // or more; *length receives the address count. Null otherwise: a /32, a
   // mask shorter than 16 bits, or an IPv6 network, whose map is empty
   // (*length 0). The caller frees the array with free().
   uint32_t *buildAddressMap(int32_t *length);

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   void postLoad() override;

 private:
   // Under the mutex: the network, the name that follows it and the cleared
   // synthetic-mask flag.
   void takeLearnedNetwork(const InetAddress &network);
   // The owner of one address of the map.
   uint32_t findAddressOwner(const InetAddress &address) const;

   InetAddress m_ipAddress;
   int32_t m_zoneUIN = 0;
   IntegerArray<uint32_t> m_storedMembers;
};

// The identifiers of the subnets whose network contains the given network
// (address with mask) or lies inside it: those of the zone with zoning on
// (none when the zone does not exist), of every zone with it off. A new
// array; the caller deletes it.
IntegerArray<uint32_t> *GetOverlappingSubnets(const InetAddress &network, int32_t zoneUIN);

// The two steps that hang a loaded subnet into the tree: under the zone of
// its UIN while zoning is on, else under the entire network. A subnet marked
// deleted stays unlinked, as does one whose zone does not exist. Any thread:
// the links take the objects' own locks.
void LinkSubnetToZone(const std::shared_ptr<Subnet> &subnet);
void LinkSubnetToEntireNetwork(const std::shared_ptr<Subnet> &subnet);
