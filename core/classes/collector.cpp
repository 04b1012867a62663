// A collector's construction: a data collection container polled for automatic binding.
#include "ovcore-classes-collector.h"

Collector::Collector() : DataCollectionContainer(POLL_TYPE_AUTOBIND) {}

Collector::Collector(const wchar_t *collectorName) : DataCollectionContainer(collectorName, POLL_TYPE_AUTOBIND) {}
