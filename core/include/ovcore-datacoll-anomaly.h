// Statistical anomaly detection over an item's stored history: the scored
// values of a time range, the check of one new value against the same
// window of earlier periods, the scheduled renewal of the AI profiles, and
// an item's history read oldest first, from which its AI profile is built.
//
// Thread-safety: any thread; each call reads and scores on its own.
#pragma once

#include "ovcore-script-env-scored-dci-value.h"

#include <ovarray.h>

#include <cstdint>
#include <memory>

class DataCollectionOwner;
class DCObject;
class NetObj;
struct ScheduledTaskParameters;

// The stored values of the single-value item between start and end (seconds
// since 1970, both included) whose score reaches threshold, highest first;
// null for an unknown or table item or when nothing is stored. The caller
// deletes the array.
StructArray<ScoredDciValue> *DetectAnomalies(const DataCollectionOwner &owner, uint32_t dciId, int64_t start, int64_t end, double threshold);

// The values of the single-value item stored between startMs and endMs
// (milliseconds, both included), oldest first, with score 0; null when its
// history cannot be read. The caller deletes the array.
StructArray<ScoredDciValue> *ReadItemHistoryOldestFirst(const NetObj &owner, const DCObject &dci, int64_t startMs, int64_t endMs);

// Scheduled task handler "System.RegenerateAnomalyProfiles": renews the AI
// anomaly profiles older than 12 hours and, after failures, schedules
// itself again an hour later (at most three times in a row; the parameter
// counts the retries).
void RegenerateAnomalyProfiles(const std::shared_ptr<ScheduledTaskParameters> &parameters);

// Whether the value is anomalous against the item's stored history of the
// same window (minutes) in periodCount past periods of periodDays days.
bool IsAnomalousValue(const NetObj &object, const DCObject &dci, double value, double scoreThreshold, int periodDays, int periodCount,
                      int windowMinutes);
