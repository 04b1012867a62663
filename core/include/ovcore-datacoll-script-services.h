// What the data collection services give scripts of an item: the live item
// a descriptor names, its last value, aggregates and stored history, the
// names of history tiers and aggregations, and the anomaly detector's
// scores.
//
// Thread-safety: any thread; the owner's item list and the item take their
// own locks, history reads take a pooled connection.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

class DataCollectionTarget;
class DCItem;
class DCObject;
class DCObjectInfo;
class OVSL_Value;
class OVSL_VM;

// The live item the descriptor names as the user may see it (0: no user
// check), or null when the descriptor is null, its owner is gone or is no
// data collection target, or the owner holds no such item; owner, when
// given, receives the owner.
std::shared_ptr<DCObject> FindDCObjectByInfo(const DCObjectInfo *info, uint32_t userId,
                                             std::shared_ptr<DataCollectionTarget> *owner = nullptr);

// The "DCI" object of the item on the object, as the script's user may see
// both; null when either is missing or refused, or the object is no data
// collection target (DCObjectForOVSL for the layers below).
OVSL_Value *LiveDCIScriptObject(OVSL_VM *vm, uint32_t ownerId, uint32_t dciId);

// The last raw or processed value of a single-value item, a "Table" object
// over a table's last value (null without one), null for anything else.
OVSL_Value *GetDCIValueForScript(OVSL_VM *vm, const DCObject &dci, bool raw);
// Whether the item is active and its last collection succeeded.
bool IsDCIValueCurrent(const DCObject &dci);

// The aggregate (1 min, 2 max, 3 avg, 4 sum) of a single-value item's stored
// values from..to (seconds) as a string; null when there is none or for a
// table.
OVSL_Value *GetAggregateValueForScript(OVSL_VM *vm, const DCObject &dci, int function, time_t from, time_t to);

// The values of a single-value item stored from..to (seconds), newest first,
// as strings or, with withTimestamps, "DataPoint" objects; raw forces the
// raw tier, an automatic tier is resolved against
// "DataCollection.Aggregation.MaxAutoSelectPoints". Null for a table or when
// the read fails.
OVSL_Value *ReadDCIDataForScript(OVSL_VM *vm, const DCObject &dci, const DataCollectionTarget &owner, time_t from, time_t to, bool raw,
                                 int tier, int aggregation, bool withTimestamps);

// The item's values from..to (seconds) whose anomaly score reaches the
// threshold, as "ScoredDciValue" objects, highest score first; null when
// the owner holds no such item or its history cannot be read.
OVSL_Value *DetectAnomaliesForScript(OVSL_VM *vm, const DataCollectionTarget &owner, uint32_t dciId, time_t from, time_t to,
                                     double threshold);

// Queues the generation of the item's anomaly profile on the main pool.
void GenerateAnomalyProfileAsync(uint32_t dciId, uint32_t ownerId);

// Builds the item's AI anomaly profile from the statistics of its last 30
// days and the AI assistant's answer, keeps it on the item and stores it:
// true when both succeeded. Fewer than 1000 stored values, an unreadable
// history, no answer or an answer without a JSON object leave the item's
// profile as it was.
bool GenerateAnomalyProfile(const std::shared_ptr<DCItem> &dci, const std::shared_ptr<DataCollectionTarget> &target);
