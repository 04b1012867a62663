// The data collection functions of scripts ("FindDCIById", "GetDCIValue",
// "PushDCIData" and the rest of their set of 23), registered into every
// server script environment through the sets the composition root hands
// the environments (InstallServerScriptFunctionSets).
//
// Thread-safety: the set is a constant table.
#pragma once

#include <ovarray.h>

#include <cstddef>
#include <memory>

class NetObj;
class OVSL_VM;
struct OVSL_ExtFunction;

// The set's table, in the order of its listing.
const OVSL_ExtFunction *DCIScriptFunctions(size_t *count);

// The data collection targets a script may use: none without a context
// object while trusted objects are checked; else every target that trusts
// the context (when given) and that the VM's security context may read.
std::unique_ptr<SharedObjectArray<NetObj>> GetAccessibleDataCollectionTargets(OVSL_VM *vm, NetObj *context);
