// An event code's user as a client lists it beside the event template.
#include "ovcore-events-reference.h"

#include <ovcp.h>

void EventReference::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, static_cast<int16_t>(type));
   msg->setField(baseId + 1, id);
   msg->setField(baseId + 2, guid);
   msg->setField(baseId + 3, name);
   msg->setField(baseId + 4, ownerId);
   msg->setField(baseId + 5, ownerGuid);
   msg->setField(baseId + 6, ownerName);
   msg->setField(baseId + 7, description);
}
