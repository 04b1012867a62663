// A cluster of nodes: its resource (virtual) addresses move between member
// nodes, and its members talk over synchronisation networks.
//
// So far only what the lookups use: the virtual addresses and the
// synchronisation networks, with the zone UIN.
//
// Thread-safety: the address lists are read and written under the object's
// mutex.
#pragma once

#include "ovcore-datacoll-target.h"

#include <ovinetaddr.h>

class Cluster : public DataCollectionTarget
{
 public:
   Cluster(const wchar_t *name, int32_t zoneUIN);

   int getObjectClass() const override { return OBJECT_CLUSTER; }
   uint32_t getDeleteEventCode() const override;
   int32_t getZoneUIN() const override { return m_zoneUIN; }

   void addVirtualAddress(const InetAddress &address);
   // network carries its mask.
   void addSyncNetwork(const InetAddress &network);
   // A resource address of the cluster.
   bool isVirtualAddr(const InetAddress &address) const;
   // An address inside one of the synchronisation networks.
   bool isSyncAddr(const InetAddress &address) const;

 private:
   const int32_t m_zoneUIN;
   InetAddressList m_virtualAddresses;
   InetAddressList m_syncNetworks;
};
