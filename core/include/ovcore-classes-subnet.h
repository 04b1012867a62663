// A subnet: an IP network (address and mask) inside a zone, parent of the
// nodes that have an address in it.
//
// So far only what the global indexes, lookups and deletion use; the
// network and zone are stored ("subnets"), and so are the identifiers of
// its nodes ("nsmap"), linked again after the tree load.
//
// Thread-safety: the address is read and written under the object's mutex.
#pragma once

#include "ovcore-netobj.h"

#include <ovarray.h>
#include <ovinetaddr.h>

class Subnet : public NetObj
{
 public:
   // address carries the mask; it is kept as the network address.
   Subnet();
   Subnet(const wchar_t *name, const InetAddress &address, int32_t zoneUIN);

   int getObjectClass() const override { return OBJECT_SUBNET; }
   uint32_t getDeleteEventCode() const override;
   int32_t getZoneUIN() const override { return m_zoneUIN; }

   // The network address with its mask.
   InetAddress getIpAddress() const;

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   void postLoad() override;

 private:
   InetAddress m_ipAddress;
   int32_t m_zoneUIN = 0;
   IntegerArray<uint32_t> m_storedMembers;
};

// The identifiers of the subnets whose network contains the given network
// (address with mask) or lies inside it: those of the zone with zoning on
// (none when the zone does not exist), of every zone with it off. A new
// array; the caller deletes it.
IntegerArray<uint32_t> *GetOverlappingSubnets(const InetAddress &network, int32_t zoneUIN);
