#include "ovcore-datacoll-owner.h"

bool DataCollectionOwner::isDataCollectionSource(uint32_t) const
{
   return false;
}
