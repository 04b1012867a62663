// The result of every collection and transformation of a metric value,
// shared by the metric sources, the collector and the items, and answered
// by the objects' own metrics (a poll's timings) too.
#pragma once

enum DataCollectionError : int
{
   DCE_SUCCESS = 0,
   DCE_COMM_ERROR = 1,
   DCE_NOT_SUPPORTED = 2,
   DCE_IGNORE = 3,
   DCE_NO_SUCH_INSTANCE = 4,
   DCE_COLLECTION_ERROR = 5,
   DCE_ACCESS_DENIED = 6,
   DCE_INVALID_DATA = 7
};
