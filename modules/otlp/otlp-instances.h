// Instance discovery for OTLP series: a prototype item of the node (method
// OpenTelemetry) names a metric pattern, the attribute keys that tell its
// instances apart and a name template; the first data point of a new
// series makes an instance item from it, and a cache keyed by the
// series' digest finds that item again. Before any lookup of the node's
// items, a memo of each series seen (node, metric, every attribute) gives
// the instance item it went to by id, while the node's items have not
// changed since (DataCollectionOwner::getItemChangeCount): a seen series
// costs no walk of the items.
//
// Thread-safety: any thread. The cache mutex is held only for a lookup,
// store or removal; the search for an existing instance and the creation
// of a new one run under a lock of the node (one of a fixed set of locks
// chosen by node id), so racing requests make one item per series.
#pragma once

#include "otlp-codec.h"

#include <ovstring.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DCObject;
class Node;

// A prototype's instance discovery data "pattern;key,key;template".
struct OTelPrototypeSpec
{
   String pattern;
   std::vector<std::string> keys; // UTF-8, empty entries dropped
   String nameTemplate;           // empty: none
};

OTelPrototypeSpec ParsePrototypeSpec(const wchar_t *data);
// The metric name and, per identifying attribute, ":" and its value: the
// listed keys in list order, else every attribute in key order.
String BuildInstanceKey(const std::string &metricName, const AttributeMap &attributes, const std::vector<std::string> &keys);
// The template with each "%{key}" of a present attribute replaced by its
// value, or the instance key without a template.
String BuildInstanceDisplayName(const OTelPrototypeSpec &spec, const String &instanceKey, const AttributeMap &attributes);
// SHA-256 over the node id (4 bytes, little-endian), the metric name's
// UTF-8 bytes and the instance key's UTF-16 code units (little-endian).
std::string InstanceCacheKey(uint32_t nodeId, const std::string &metricName, const String &instanceKey);
// The text as UTF-16 code units, whatever the width of wchar_t.
std::vector<uint16_t> ToUtf16(const wchar_t *text);

// The memo's key: the node, the metric name and every attribute.
std::string SeriesKey(uint32_t nodeId, const std::string &metricName, const AttributeMap &attributes);
// The active item remembered for the series when the node's item change
// count is still the one given, else none.
std::shared_ptr<DCObject> SeenSeriesItem(const Node &node, const std::string &seriesKey, uint64_t itemChanges);
// itemChanges: the count read before the search that found the item began.
void RememberSeriesItem(const std::string &seriesKey, const Node &node, const DCObject &dci, uint64_t itemChanges);

std::shared_ptr<DCObject> ResolveOTelInstance(const std::shared_ptr<Node> &node, const std::string &metricName,
                                              const AttributeMap &attributes);
void InvalidateInstanceCache(uint32_t nodeId);
void StartInstanceDiscovery();
void ShutdownInstanceDiscovery();
