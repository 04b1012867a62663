// The AI assistant's data collection functions (metrics, their thresholds
// and their stored history) and what they share: the checks that open an
// object and one of its metrics, coded names read from arguments and the
// display flags set from them.
#pragma once

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-objects-access-rights.h>

#include <ovjson.h>

#include <cstdint>
#include <memory>
#include <string>

struct CodeLookupElement;

// Reading an item's configuration takes both rights.
inline constexpr uint64_t READ_CONFIGURATION = OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG;

// The object a function works on and, for the functions on one metric,
// the metric.
struct MetricScope
{
   std::shared_ptr<DataCollectionTarget> target;
   std::shared_ptr<DCObject> dci;
};

// Rights and kind a function needs before it works on a metric.
struct MetricNeeds
{
   uint64_t readRights;
   bool modify;
   bool singleValueOnly;
};

// The text of "metric"; null when it is missing, no text or empty.
const char *MetricReference(json_t *arguments);
// "object" opened with the rights given and, with modify, the right to
// change it; the failure text, empty on success.
std::string OpenCollectionTarget(json_t *arguments, uint32_t userId, uint64_t readRights, bool modify,
                                 std::shared_ptr<DataCollectionTarget> *target);
// "metric" on "object", checked in the order every function on one metric
// checks; the failure text, empty on success.
std::string OpenMetric(json_t *arguments, uint32_t userId, const MetricNeeds &needs, MetricScope *scope);

// The code of a name argument, the default name's when the argument is no
// text; -1 for a name the table does not know.
int CodeOfNameArgument(json_t *arguments, const char *member, const CodeLookupElement *table, const wchar_t *defaultName);
// The display and storage flags a function takes from its arguments, over
// the flag word given; withClusterAggregation also takes
// "aggregateOnCluster".
uint32_t ApplyFlagArguments(json_t *arguments, uint32_t flags, bool withClusterAggregation);
// The anomaly detection bits of a mode name, or false for an unknown one.
bool AnomalyDetectionBits(const char *mode, uint32_t *bits);
// The owner of an item told that its data collection changed.
void MarkCollectionModified(const DCObject &dci);

// The texts of codes the functions report.
extern const char *const TEXT_INVALID_ORIGIN;
extern const char *const TEXT_INVALID_DATA_TYPE;
extern const char *const TEXT_INVALID_DELTA;

std::string F_CreateMetric(json_t *arguments, uint32_t userId);
std::string F_EditMetric(json_t *arguments, uint32_t userId);
std::string F_DeleteMetric(json_t *arguments, uint32_t userId);
std::string F_GetMetricDetails(json_t *arguments, uint32_t userId);
std::string F_GetMetrics(json_t *arguments, uint32_t userId);
std::string F_GetHistoricalData(json_t *arguments, uint32_t userId);
std::string F_GetThresholds(json_t *arguments, uint32_t userId);
std::string F_GetObjectThresholds(json_t *arguments, uint32_t userId);
std::string F_AddThreshold(json_t *arguments, uint32_t userId);
std::string F_EditThreshold(json_t *arguments, uint32_t userId);
std::string F_DeleteThreshold(json_t *arguments, uint32_t userId);
