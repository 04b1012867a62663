// Message form of StringSet: the same as a StringList's.
#include "ovcp.h"
#include "ovstrset.h"

void StringSet::fillMessage(OVCPMessage *msg, uint32_t baseId, uint32_t countId) const
{
   uint32_t fieldId = baseId;
   for (const wchar_t *member : *this)
      msg->setField(fieldId++, member);
   msg->setField(countId, fieldId - baseId);
}

void StringSet::addAllFromMessage(const OVCPMessage &msg, uint32_t baseId, uint32_t countId)
{
   addAll(StringList(msg, baseId, countId));
}
