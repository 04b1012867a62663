// What a target's items ask of the proxies they are collected through.
#include "ovcore-datacoll-target.h"

void DataCollectionTarget::calculateProxyLoad() {}
