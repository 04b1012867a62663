// The data collection functions of scripts ("FindDCIById", "GetDCIValue",
// "PushDCIData" and the rest of their set of 23), registered into every
// server script environment. They reach the live items, so their table and
// handlers are defined by data collection
// (core/datacoll/dci-script-function-handlers.cpp), above the environments
// that register them.
//
// Thread-safety: the set is a constant table; registration changes only the
// environment given, which its one thread owns.
#pragma once

#include <ovarray.h>

#include <cstddef>
#include <memory>

class NetObj;
class OVSL_Environment;
class OVSL_VM;
struct OVSL_ExtFunction;

void RegisterDCIScriptFunctions(OVSL_Environment *environment);
// The set's table, in the order of its listing.
const OVSL_ExtFunction *DCIScriptFunctions(size_t *count);

// The data collection targets a script may use: none without a context
// object while trusted objects are checked; else every target that trusts
// the context (when given) and that the VM's security context may read.
std::unique_ptr<SharedObjectArray<NetObj>> GetAccessibleDataCollectionTargets(OVSL_VM *vm, NetObj *context);
