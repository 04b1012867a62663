// A device's ARP cache: entries in the order read, an index by address that ignores the
// prefix length, and the dump of every entry to the topology debug log.
#include "ovsrv-arp-cache.h"

#include <ovlog.h>

#define DEBUG_TAG L"topology.arp"

// Index key: the address alone, so a lookup finds it whatever the prefix length.
static InetAddress HostKey(const InetAddress &address)
{
   InetAddress key = address;
   key.setMaskBits(0);
   return key;
}

ArpCache::ArpCache() : ObjectArray<ArpEntry>(64, 64, Ownership::True), m_timestamp(time(nullptr))
{
}

void ArpCache::addEntry(ArpEntry *entry)
{
   entry->ipAddr.setMaskBits(0);
   add(entry);
   m_index.set(entry->ipAddr, entry);
}

ArpEntry *ArpCache::findByIP(const InetAddress &address) const
{
   return m_index.get(HostKey(address));
}

void ArpCache::dumpToLog() const
{
   if (ovlog_get_debug_level_tag(DEBUG_TAG) < 7)
      return;
   for (const ArpEntry *entry : *this)
   {
      wchar_t ipText[MAX_IP_ADDR_TEXT_LEN], macText[MAC_ADDR_MAX_TEXT_LEN];
      ovlog_debug_tag(DEBUG_TAG, 7, L"   %-24ls = %ls", entry->ipAddr.toString(ipText),
                      entry->macAddr.toStringW(macText, MacAddressNotation::COLON_SEPARATED));
   }
}
