// One real-time read of an item through the feed's private copy, whose
// delta state is the feed's own: the value read from the collecting object
// and recalculated as collection would, or what the client is told.
#pragma once

#include <ovcore-dc-services-realtime-feeds.h>

class DataCollectionTarget;
class DCItem;

RealTimeReading ReadRealTimeDciCopy(DataCollectionTarget *source, DCItem *copy);
