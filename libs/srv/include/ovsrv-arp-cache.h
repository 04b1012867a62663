// An ARP cache read from a device (through its agent or over SNMP): which
// MAC address answers for which IP address, and on which interface. The
// server keeps one per node for topology work, shared between threads that
// only read it once it is built.
//
// Invariant: every entry is reachable through the index under its address,
// unless a later entry for the same address took its place there; both stay
// in the array, in the order added. Lookups ignore the prefix length.
//
// Not thread-safe while it is being filled.
#pragma once

#include <ovarray.h>
#include <ovhash.h>
#include <ovinetaddr.h>
#include <ovmacaddr.h>

#include <ctime>

struct ArpEntry
{
   uint32_t ifIndex; // 0 when the source gives none
   InetAddress ipAddr;
   MacAddress macAddr;

   ArpEntry(uint32_t ifIndex, const InetAddress &ipAddr, const MacAddress &macAddr)
      : ifIndex(ifIndex), ipAddr(ipAddr), macAddr(macAddr)
   {
   }
};

class ArpCache : public ObjectArray<ArpEntry>
{
   HashMap<InetAddress, ArpEntry> m_index; // does not own the entries
   time_t m_timestamp;

 public:
   ArpCache();

   // The cache takes the entry; its address loses its prefix length.
   void addEntry(ArpEntry *entry);
   // Null when the address is not there.
   ArpEntry *findByIP(const InetAddress &address) const;

   time_t getTimestamp() const { return m_timestamp; }

   // One line per entry, only when "topology.arp" is at debug level 7 or above.
   void dumpToLog() const;
};
