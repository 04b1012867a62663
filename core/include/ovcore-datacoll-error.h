// What data collection tells of a collection result: the client result
// code and the name clients are shown.
#pragma once

#include "ovcore-objects-collection-error.h"

#include <cstdint>

// The client result code (ovrcc.h) a read on a client's behalf answers
// for the collection result.
uint32_t ClientResultCodeOf(DataCollectionError rc);

// The name clients are shown for a code; "UNKNOWN" for codes above the last.
const wchar_t *GetDataCollectionErrorName(int code);
