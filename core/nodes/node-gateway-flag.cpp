// An external gateway's primary address belongs to the network behind it,
// so the node address index leaves it out while the flag is set.
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-node.h"
#include "ovcore-object-indexes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-topology-addresses.h"

#include <ovlog.h>
#include <ovsrvflags.h>

uint32_t Node::updateFlags(uint32_t flags, uint32_t mask)
{
   uint32_t oldFlags = DataCollectionTarget::updateFlags(flags, mask);
   if ((((oldFlags ^ m_flags) & NF_EXTERNAL_GATEWAY) == 0) || !IsUsableUnicastAddress(m_primaryIpAddress))
      return oldFlags;
   bool indexed = (m_flags & NF_EXTERNAL_GATEWAY) == 0;
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
   {
      if (indexed)
         g_idxNodeByAddr.put(m_primaryIpAddress, self());
      else
         g_idxNodeByAddr.remove(m_primaryIpAddress);
      return oldFlags;
   }
   std::shared_ptr<Zone> zone = FindZoneByUIN(m_zoneUIN);
   if (zone == nullptr)
      ovlog_write(OVLOG_WARNING, L"Cannot find zone object with UIN %u for node object %ls [%u]", static_cast<uint32_t>(m_zoneUIN), name,
                  id);
   else if (indexed)
      zone->addToIndex(std::static_pointer_cast<Node>(self()));
   else
      zone->removeFromIndex(*this);
   return oldFlags;
}
