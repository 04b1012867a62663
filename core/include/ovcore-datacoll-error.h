// The result of every collection and transformation of a metric value,
// shared by the metric sources, the collector and the items.
#pragma once

#include <cstdint>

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

// The client result code (ovrcc.h) a read on a client's behalf answers
// for the collection result.
uint32_t ClientResultCodeOf(DataCollectionError rc);

// The name clients are shown for a code; "UNKNOWN" for codes above the last.
const wchar_t *GetDataCollectionErrorName(int code);
