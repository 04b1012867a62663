// Message form of StringList.
#include "ovcp.h"
#include "ovstrlist.h"

#include <algorithm>

StringList::StringList(const OVCPMessage &msg, uint32_t baseId, uint32_t countId)
{
   addAllFromMessage(msg, baseId, countId);
}

void StringList::fillMessage(OVCPMessage *msg, uint32_t baseId, uint32_t countId) const
{
   uint32_t fieldId = baseId;
   for (const wchar_t *value : m_values)
      msg->setField(fieldId++, value);
   msg->setField(countId, static_cast<uint32_t>(m_values.size()));
}

void StringList::addAllFromMessage(const OVCPMessage &msg, uint32_t baseId, uint32_t countId)
{
   // No list can hold more values than the message has fields; a larger
   // count from a peer must not make us allocate for it.
   uint32_t count = std::min<uint32_t>(msg.getFieldAsUInt32(countId), msg.getFieldCount());
   for (uint32_t i = 0; i < count; i++)
      addPreallocated(msg.getFieldAsString(baseId + i));
}
