// Message form of InetAddressList.
#include "ovcp.h"
#include "ovinetaddr.h"

// Writes each address to its own field from baseId upward, then their number to countId.
void InetAddressList::fillMessage(OVCPMessage *msg, uint32_t baseId, uint32_t countId) const
{
   uint32_t fieldId = baseId;
   for (const InetAddress &address : m_list)
      msg->setField(fieldId++, address);
   msg->setField(countId, fieldId - baseId);
}
