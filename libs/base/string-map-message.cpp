// Message form of StringMap.
#include "ovcp.h"
#include "ovstrmap.h"

#include <algorithm>

// Stores the map in a message as alternating key and value fields from baseId on, with the number
// of pairs under countId, and reads the same layout back. Pair i sits at baseId + 2 * i and the id
// after it, so both methods must keep that order.
void StringMap::fillMessage(OVCPMessage *msg, uint32_t baseId, uint32_t countId) const
{
   uint32_t fieldId = baseId;
   for (KeyValuePair<const wchar_t> entry : *this)
   {
      msg->setField(fieldId++, entry.key);
      msg->setField(fieldId++, entry.value);
   }
   // Two ids go to each entry: three entries move fieldId on by 6, and 3 is stored.
   msg->setField(countId, (fieldId - baseId) / 2);
}

void StringMap::addAllFromMessage(const OVCPMessage &msg, uint32_t baseId, uint32_t countId)
{
   int count = ReadListCount(msg, countId);
   for (int i = 0; i < count; i++)
   {
      wchar_t *key = msg.getFieldAsString(baseId + 2 * i);
      // A pair without a key is skipped before its value is fetched. Otherwise both strings go to
      // the map as they are, without another copy.
      if (key != nullptr)
         setPreallocated(key, msg.getFieldAsString(baseId + 2 * i + 1));
   }
}
