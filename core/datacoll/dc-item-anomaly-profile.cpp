// The AI anomaly profile of an item judges each new value. Profiles are
// built and handed to items by an analysis component that does not exist
// yet, so no item has one, and without a profile no value is anomalous.
#include "ovcore-datacoll-item.h"

bool DCItem::checkAnomalyAIProfile(const ItemValue &) const
{
   return false;
}
