// Statistical anomaly detection over an item's stored history: the scored
// values of a time range, and (in ovcore-dc-services.h) the check of one new
// value against the same window of earlier periods; and an item's history
// read oldest first, from which its AI profile is built.
//
// Thread-safety: any thread; each call reads and scores on its own.
#pragma once

#include <ovarray.h>

#include <cstdint>

class DataCollectionOwner;
class DCObject;
class NetObj;

struct ScoredDciValue
{
   int64_t timestamp; // milliseconds since 1970
   double value;
   double score;
};

// The stored values of the single-value item between start and end (seconds
// since 1970, both included) whose score reaches threshold, highest first;
// null for an unknown or table item or when nothing is stored. The caller
// deletes the array.
StructArray<ScoredDciValue> *DetectAnomalies(const DataCollectionOwner &owner, uint32_t dciId, int64_t start, int64_t end, double threshold);

// The values of the single-value item stored between startMs and endMs
// (milliseconds, both included), oldest first, with score 0; null when its
// history cannot be read. The caller deletes the array.
StructArray<ScoredDciValue> *ReadItemHistoryOldestFirst(const NetObj &owner, const DCObject &dci, int64_t startMs, int64_t endMs);
