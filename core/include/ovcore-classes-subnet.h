// A subnet: an IP network (address and mask) inside a zone, parent of the
// nodes that have an address in it.
//
// So far only what the global indexes, lookups and deletion use.
//
// Thread-safety: the address is read and written under the object's mutex.
#pragma once

#include "ovcore-netobj.h"

#include <ovinetaddr.h>

class Subnet : public NetObj
{
 public:
   // address carries the mask; it is kept as the network address.
   Subnet(const wchar_t *name, const InetAddress &address, int32_t zoneUIN);

   int getObjectClass() const override { return OBJECT_SUBNET; }
   uint32_t getDeleteEventCode() const override;
   int32_t getZoneUIN() const override { return m_zoneUIN; }

   // The network address with its mask.
   InetAddress getIpAddress() const;

 private:
   InetAddress m_ipAddress;
   const int32_t m_zoneUIN;
};
