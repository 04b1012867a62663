#include "ovcore-classes-collector.h"

#include <ovtext.h>

Collector::Collector(const wchar_t *collectorName)
{
   wcslcpy(name, collectorName, NAME_SIZE);
}
