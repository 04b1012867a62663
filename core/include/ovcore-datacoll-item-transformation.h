// What turns a single-value item's raw value into the value it keeps,
// besides its transformation script: the delta calculations applied before
// the script, the conversion of a value to the item's transformed data
// type, and the collection errors a script reports by returning one of the
// DataCollection:: marker constants; with the names by which delta
// calculations and SNMP raw value types are exchanged.
//
// Thread-safety: constants, and functions of their arguments alone.
#pragma once

#include "ovcore-datacoll-error.h"

#include <ovuuid.h>

class ItemValue;
struct CodeLookupElement;

#define DCM_ORIGINAL_VALUE 0
#define DCM_SIMPLE 1
#define DCM_AVERAGE_PER_SECOND 2
#define DCM_AVERAGE_PER_MINUTE 3

// By code.
extern const CodeLookupElement g_dciDeltaCalculationNames[];
extern const CodeLookupElement g_dciSnmpRawTypeNames[];

// Rewrites the value in the target type where the conversion from the
// source type is meaningful (integers always, 64-bit signed and real only
// from text or real).
void ConvertItemValueToType(ItemValue *value, int targetType, int sourceType);

// DCE_SUCCESS for a GUID that is no marker.
DataCollectionError MapScriptErrorGuid(const uuid &guid);
