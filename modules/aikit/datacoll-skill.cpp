// The function table of the "data-collection" skill, in the order the model
// sees it. The descriptions are the module's own until the skill gets its
// full table.
#include "datacoll-functions.h"
#include "registration.h"

namespace
{
// The first two parameters of every function on one metric.
std::vector<AssistantFunctionParameter> MetricParameters(std::vector<AssistantFunctionParameter> more = {})
{
   // These two come first so that functions on a single metric ask for their target in the same
   // way; callers' own parameters follow in the order given.
   std::vector<AssistantFunctionParameter> parameters = {{"object", "Name or ID of the object (mandatory)"},
                                                         {"metric", "Name or ID of the metric (mandatory)"}};
   // An empty "more" inserts nothing, so MetricParameters() alone yields just object and metric,
   // as "delete-metric" and "get-thresholds" use it. With the one extra entry of
   // "delete-threshold" the list becomes object, metric, thresholdId.
   parameters.insert(parameters.end(), more.begin(), more.end());
   return parameters;
}

// Shared by the create and edit lists, so a flag added or reworded here changes both functions at
// once. The descriptions therefore have to read correctly for a new metric as well as for an
// existing one, which is why they state no defaults.
std::vector<AssistantFunctionParameter> DisplayFlagParameters()
{
   // The third text of an entry is the parameter's type. These are marked boolean; entries
   // elsewhere in the table that leave the type out are described to the model by their text
   // alone.
   return {{"showOnObjectTooltip", "Show the value in the object's tooltip (optional)", "boolean"},
           {"showInObjectOverview", "Show the value in the object's overview (optional)", "boolean"},
           {"calculateNodeStatus", "Use the metric for the node's status (optional)", "boolean"},
           {"storeChangesOnly", "Store only values that differ from the previous one (optional)", "boolean"},
           {"hideOnLastValuesPage", "Hide the metric on the last values page (optional)", "boolean"}};
}

// Spells out object and metric itself instead of calling MetricParameters, because "metric" means
// something else here: it is what to collect, in a form that depends on the origin, and not a
// reference to a metric that already exists.
std::vector<AssistantFunctionParameter> CreateMetricParameters()
{
   // Optional entries name the default that applies when the model leaves them out. The text is
   // all the model learns about it and sets nothing by itself, so a default changed in the
   // function behind "create-metric" has to be changed here too.
   std::vector<AssistantFunctionParameter> parameters = {
       {"object", "Name or ID of the object (mandatory)"},
       {"metric", "Metric to collect: agent metric name, SNMP OID, script name or <web service definition name>:<data extraction path>, "
                  "depending on the origin (mandatory)"},
       {"description", "Description (optional, default the metric)"},
       {"origin", "Origin: agent, snmp, script, ssh, push, websvc, driver, mqtt, modbus, internal, winperf, smclp, ethernetip, cloud, "
                  "otlp, trafficobserver, netconf or computed (optional, default agent)"},
       {"dataType", "Data type: int32, uint32, int64, uint64, counter32, counter64, float or string (optional, default string)"},
       {"pollingInterval", "Polling interval in seconds (optional, server default)"},
       {"retentionTime", "Retention time in days (optional, server default)"},
       {"deltaCalculation", "Delta calculation: none, simple, averagePerSecond or averagePerMinute (optional, default none)"},
       {"sampleCount", "Samples the threshold functions use (optional, default 1)", "integer"},
       {"multiplier", "Value multiplier (optional, default 0)", "integer"},
       {"unitName", "Unit name (optional)"},
       {"transformationScript", "Transformation script (optional)"},
       {"status", "active or disabled (optional, default active)"},
       {"anomalyDetection", "Anomaly detection: none, iforest, ai or both (optional, default none)"},
       {"comments", "Comments (optional)"},
       {"userTag", "User tag (optional)"},
       {"sourceNode", "Name or ID of the proxy node (optional)"},
       {"snmpPort", "SNMP port (optional)", "integer"}};
   // The flags need a named vector, since the begin and end passed to insert must belong to the
   // same container. Two inline calls of DisplayFlagParameters() would give iterators into two
   // different temporaries. The 18 entries above and these 5 make 23 parameters.
   std::vector<AssistantFunctionParameter> flags = DisplayFlagParameters();
   parameters.insert(parameters.end(), flags.begin(), flags.end());
   return parameters;
}

// Starts from MetricParameters because an existing metric is being named, so a new name needs a
// parameter of its own, "name". Apart from object and metric everything is optional.
std::vector<AssistantFunctionParameter> EditMetricParameters()
{
   // The texts state no creation defaults, since an omitted property is meant to stay as it is.
   // Where a property can be cleared, the text names the value that does it: empty text for the
   // script, "none" for the proxy node, 0 for the SNMP port.
   std::vector<AssistantFunctionParameter> parameters = MetricParameters({
       {"name", "New metric name (optional)"},
       {"description", "New description (optional)"},
       {"origin", "New origin (optional)"},
       {"dataType", "New data type (optional)"},
       {"pollingInterval", "Polling interval in seconds (optional)"},
       {"retentionTime", "Retention time in days (optional)"},
       {"deltaCalculation", "Delta calculation: none, simple, averagePerSecond or averagePerMinute (optional)"},
       {"sampleCount", "Samples the threshold functions use (optional)", "integer"},
       {"multiplier", "Value multiplier (optional)", "integer"},
       {"unitName", "Unit name (optional)"},
       {"transformationScript", "Transformation script; empty text removes it (optional)"},
       {"status", "active or disabled (optional)"},
       {"anomalyDetection", "Anomaly detection: none, iforest, ai or both (optional)"},
       {"comments", "Comments (optional)"},
       {"userTag", "User tag (optional)"},
       {"systemTag", "System tag (optional)"},
       {"sourceNode", "Name or ID of the proxy node, or none to clear it (optional)"},
       {"snmpPort", "SNMP port, 0 for the node's default (optional)", "integer"},
   });
   std::vector<AssistantFunctionParameter> flags = DisplayFlagParameters();
   parameters.insert(parameters.end(), flags.begin(), flags.end());
   // Offered for editing and not for creation, so it is appended here and kept out of
   // DisplayFlagParameters, which would put it in both lists. The full list is 2 target entries,
   // 18 properties, 5 flags and this one, 26 in all.
   parameters.emplace_back("aggregateOnCluster", "Aggregate the values on the cluster (optional)", "boolean");
   return parameters;
}

// Parameter names are the keys F_AddThreshold looks up in the arguments, so a name changed on one
// side alone would make the argument go unnoticed. Only object, metric and value are mandatory.
std::vector<AssistantFunctionParameter> AddThresholdParameters()
{
   // The defaults quoted in these texts repeat the ones F_AddThreshold and AddThresholdCodes
   // apply: last, greaterOrEqual, 1 and 1 for the two counts, the two SYS_ events, -1 and false.
   // Keep both places in step, or the model is told one thing and the threshold gets another.
   return MetricParameters({
       {"value", "Threshold value (mandatory)"},
       {"function",
        "Function: last, average, sum, meanDeviation, absoluteDeviation, diff, error, script or anomaly (optional, default last)"},
       {"operation", "Operation: less, lessOrEqual, equal, greaterOrEqual, greater, notEqual, like, notLike, iLike or iNotLike "
                     "(optional, default greaterOrEqual)"},
       {"sampleCount", "Samples the function reads (optional, default 1)", "integer"},
       {"deactivationSampleCount", "Consecutive polls that do not match before the threshold rearms (optional, default 1)", "integer"},
       {"activationEvent", "Event name or code on activation (optional, default SYS_THRESHOLD_REACHED)"},
       {"deactivationEvent", "Event name or code on deactivation (optional, default SYS_THRESHOLD_REARMED)"},
       {"repeatInterval", "Seconds between repeated activation events, -1 the server default, 0 none (optional, default -1)", "integer"},
       {"regenerateOnValueChange", "Post the activation event again when the value changes (optional, default false)", "boolean"},
       {"script", "Script of the function script (optional)"},
   });
}

// Adds thresholdId to the target, because a metric may carry several thresholds, and makes each
// property optional. A call with no property at all is refused by F_EditThreshold.
std::vector<AssistantFunctionParameter> EditThresholdParameters()
{
   // "disabled" appears here and not in the list for adding, as F_AddThreshold does not read it.
   // The ID to pass is the one that "get-object-thresholds" returns as thresholdId and
   // "add-threshold" reports in its answer.
   return MetricParameters({
       {"thresholdId", "Threshold ID (mandatory)", "integer"},
       {"value", "Threshold value (optional)"},
       {"function", "Function (optional)"},
       {"operation", "Operation (optional)"},
       {"sampleCount", "Samples the function reads (optional)", "integer"},
       {"deactivationSampleCount", "Consecutive polls that do not match before the threshold rearms (optional)", "integer"},
       {"activationEvent", "Event name or code on activation (optional)"},
       {"deactivationEvent", "Event name or code on deactivation (optional)"},
       {"repeatInterval", "Seconds between repeated activation events, -1 the server default, 0 none (optional)", "integer"},
       {"regenerateOnValueChange", "Post the activation event again when the value changes (optional)", "boolean"},
       {"disabled", "Disable the threshold (optional)", "boolean"},
       {"script", "Script of the function script; empty text removes it (optional)"},
   });
}
} // namespace

// Binds the names the model calls to the functions that do the work. Each call builds a new table,
// so the caller owns what it gets and may alter it without touching another copy.
std::vector<AssistantFunction> DataCollectionFunctions()
{
   // An entry holds name, description, parameters and handler, in that order. The handlers share
   // one signature, taking the JSON arguments and the user's ID and returning text, so pairing a
   // name with the wrong handler would still compile. Check the pair when adding or moving an
   // entry.
   return {SkillFunction("create-metric", "Create a new metric on an object", CreateMetricParameters(), F_CreateMetric),
           SkillFunction("edit-metric", "Change the given properties of a metric", EditMetricParameters(), F_EditMetric),
           SkillFunction("delete-metric", "Delete a metric and its collected data", MetricParameters(), F_DeleteMetric),
           SkillFunction("get-metric-details", "Full configuration of one metric", MetricParameters(), F_GetMetricDetails),
           SkillFunction("get-metrics", "Metrics of an object with their current values",
                         {{"object", "Name or ID of a node, device, server, workstation, container or similar object (mandatory)"},
                          {"filter", "Part of the metric name or description, in any letter case (optional)"}},
                         F_GetMetrics),
           SkillFunction("get-historical-data", "Collected values of a metric over a time range, raw or as aggregated points",
                         {{"object", "Name or ID of the object (mandatory)"},
                          {"metric", "Name of the metric (mandatory)"},
                          {"timeFrom", "Start: ISO 8601, UNIX time or relative such as -60, -2h, -7d (optional, default -1440)"},
                          {"timeTo", "End, in the same forms (optional, default now)"},
                          {"maxDataPoints", "Most points to return, 0 for raw values (optional, default 500)", "integer"}},
                         F_GetHistoricalData),
           SkillFunction("get-thresholds", "Thresholds of one metric", MetricParameters(), F_GetThresholds),
           SkillFunction("get-object-thresholds", "Every threshold of every metric of an object",
                         {{"object", "Name or ID of the object (mandatory)"}}, F_GetObjectThresholds),
           SkillFunction("add-threshold", "Add a threshold to a metric", AddThresholdParameters(), F_AddThreshold),
           SkillFunction("edit-threshold", "Change the given properties of a threshold", EditThresholdParameters(), F_EditThreshold),
           SkillFunction("delete-threshold", "Remove a threshold from a metric",
                         MetricParameters({{"thresholdId", "Threshold ID (mandatory)", "integer"}}), F_DeleteThreshold)};
}
