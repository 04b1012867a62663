#include "ovcore-classes-collector.h"

#include <ovtext.h>

Collector::Collector(const wchar_t *collectorName) : DataCollectionTarget(collectorName, POLL_TYPE_AUTOBIND), AutoBindTarget(this) {}
