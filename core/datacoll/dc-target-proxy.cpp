// What a target's items ask of the proxies they are collected through.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"

void DataCollectionTarget::calculateProxyLoad() {}

uint32_t DataCollectionTarget::getEffectiveSourceNode(DCObject *item)
{
   return item->getSourceNode();
}
