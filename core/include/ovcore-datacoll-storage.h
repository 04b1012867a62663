// Where collected values of single-value items are kept. The layout is
// fixed for the whole run by AF_SINGLE_TABLE_PERF_DATA (set at start-up from
// the metadata "SingleTablePerfData") and the database dialect:
//
//   per-object      "idata_<target id>" per data collection target
//   single table    "idata" for all targets; a row names its item only
//   storage classes "idata_sc_<class name>" per storage class (TimescaleDB)
//
// Timestamps are 64-bit milliseconds since 1970 everywhere; the storage
// class tables convert them to timestamptz on the way in.
//
// Thread-safety: any thread, once the start-up has set the flag.
#pragma once

#include "ovcore-dc-services-storage-class.h"

#include <ovstring.h>

#include <cstdint>

enum class StorageLayout
{
   PerObject,
   SingleTable,
   StorageClasses
};

StorageLayout CurrentStorageLayout();

// SQL fragments of the dialect for reading stored values as numbers: the
// expression that converts idata_value, and the condition (beginning with
// " AND ") that leaves out values that are no numbers.
const wchar_t *NumericValueExpression(int syntax);
const wchar_t *NumericValueFilter(int syntax);

// The timestamp column (seconds) of a version-5 table as milliseconds.
String V5TimestampInMilliseconds(int syntax, const wchar_t *column);
// The timestamps (ms) and processed values of one item from..to, newest
// first, in the layout in use; with hasV5Data the per-object table and the
// previous format's table together. Binds 1 the item's ID, 2 and 3 from and
// to (ms); with hasV5Data also 4 the item's ID, 5 and 6 from and to (s).
String RawHistoryQuery(uint32_t objectId, const wchar_t *storageClassName, bool hasV5Data, bool newestFirst = true);
// An item's rows of a target's per-object table and of its version-5 table
// as one derived table of "<kind>_value" and "<kind>_timestamp" (ms); kind
// is "idata" or "tdata".
String V5UnionSource(int syntax, const wchar_t *kind, uint32_t ownerId, uint32_t itemId);
