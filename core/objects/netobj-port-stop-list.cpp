// Ports the server must not use towards devices: an object's own list, or
// what the network around it (some direct parents and the zone) blocks.
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-netobj.h"

#include <set>

// Collects blocked ports into one list for TCP and one for UDP, where a null pointer means that
// the caller does not want that protocol. An object's own list takes precedence; without one, the
// lists of direct parents that pass theirs down and of the zone are added up. isPortBlocked asks
// for one protocol and looks the port up in the result. An entry with protocol 'B' goes into both
// lists.
static void AppendPorts(const StructArray<PortStopEntry> &list, IntegerArray<uint16_t> *tcpPorts, IntegerArray<uint16_t> *udpPorts)
{
   for (int i = 0; i < list.size(); i++)
   {
      const PortStopEntry *entry = list.get(i);
      if ((tcpPorts != nullptr) && ((entry->protocol == 'T') || (entry->protocol == 'B')))
         tcpPorts->add(entry->port);
      if ((udpPorts != nullptr) && ((entry->protocol == 'U') || (entry->protocol == 'B')))
         udpPorts->add(entry->port);
   }
}

bool NetObj::appendOwnPortStopList(IntegerArray<uint16_t> *tcpPorts, IntegerArray<uint16_t> *udpPorts) const
{
   LockGuard lock(m_portStopListLock);
   if (m_portStopList == nullptr)
      return false;
   AppendPorts(*m_portStopList, tcpPorts, udpPorts);
   // True even if nothing was added for the protocols asked for: an own list with UDP entries
   // alone still keeps the parents' TCP ports out.
   return true;
}

bool NetObj::hasOwnPortStopList() const
{
   LockGuard lock(m_portStopListLock);
   return m_portStopList != nullptr;
}

void NetObj::getEffectivePortStopList(IntegerArray<uint16_t> *tcpPorts, IntegerArray<uint16_t> *udpPorts) const
{
   if (appendOwnPortStopList(tcpPorts, udpPorts))
      return;

   std::set<uint32_t> visited = {id};
   std::unique_ptr<SharedObjectArray<NetObj>> parents(getParents(-1));
   for (int i = 0; i < parents->size(); i++)
   {
      NetObj *parent = parents->get(i);
      if (parent->passesPortStopListDown() && visited.insert(parent->id).second)
         parent->appendOwnPortStopList(tcpPorts, udpPorts);
   }

   int32_t zoneUIN = getZoneUIN();
   if (zoneUIN == 0)
      return;
   std::shared_ptr<NetObj> zone = g_idxZoneByUIN.get(static_cast<uint64_t>(zoneUIN));
   // A zone already read as a parent is in visited and is not added twice.
   if ((zone != nullptr) && (visited.count(zone->getId()) == 0))
      zone->appendOwnPortStopList(tcpPorts, udpPorts);
}

bool NetObj::isPortBlocked(uint16_t port, bool tcp) const
{
   IntegerArray<uint16_t> ports;
   if (tcp)
      getEffectivePortStopList(&ports, nullptr);
   else
      getEffectivePortStopList(nullptr, &ports);
   return ports.contains(port);
}
