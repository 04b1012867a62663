// The server's named script constants (BusinessServiceState:: to
// StatusColor::) and the markers data collection scripts return instead of
// a value. The table is fixed; a lookup hands out a new value each time.
//
// Thread-safety: any number of VM threads at once; nothing is written after
// the core library loads.
#pragma once

#include <ovuuid.h>

struct OVSL_Identifier;
class OVSL_Value;
class OVSL_ValueManager;

// A new value from the manager's pool for a server constant of exactly this
// name (letter case counts), or null for any other name.
OVSL_Value *GetServerConstantValue(const OVSL_Identifier &name, OVSL_ValueManager *manager);

// The values of DataCollection::ERROR, ::INVALID_DATA, ::NO_SUCH_INSTANCE and
// ::NOT_SUPPORTED, in that order; data collection compares script results
// with them.
extern const uuid g_dcErrorGuids[4];
