#include "ovcore-datacoll-item.h"

// Until thresholds and the item's own exchange fields are built, a
// client's change takes the common fields and no threshold is new.
void DCItem::updateFromMessage(const OVCPMessage &msg, uint32_t *numNewThresholds, uint32_t **newThresholdIndexes,
                               uint32_t **newThresholdIds)
{
   DCObject::updateFromMessage(msg);
   *numNewThresholds = 0;
   *newThresholdIndexes = nullptr;
   *newThresholdIds = nullptr;
}
