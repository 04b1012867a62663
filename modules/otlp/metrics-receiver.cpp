// POST "otlp-backend/v1/metrics": each data point of a matched resource
// becomes a value of the node's item for its metric.
#include "otlp-catalog.h"
#include "otlp-instances.h"
#include "otlp-matching.h"
#include "otlp-metrics.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-writer.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-sessions-webapi.h>
#include <ovlog.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <cstdio>

namespace
{
// Turns one OTLP export request into item values on the monitored nodes. HandleOtlpMetrics parses
// and admits the request, then ProcessOtlpMetricsRequest matches each resource to a node, checks
// the caller's push right and hands the metrics on by type. Gauges, non-monotonic sums and
// histograms are stored as they arrive, while monotonic sums are stored as rates per second. Each
// point is entered in the metric catalog before FindOTLPDci looks for its item, so metrics that no
// item collects are still catalogued. Counter states and remembered series live outside this code
// and carry over from one request to the next.
constexpr uint64_t NANOSECONDS_PER_MS = 1000000;

void LogAttributes(const char *header, const std::string &metricName, const AttributeMap &attributes)
{
   // Checked once up front, so that the walk over the attributes costs nothing at lower debug
   // levels.
   if (ovlog_get_debug_level_tag(OTLP_DEBUG_TAG) < 8)
      return;
   ovlog_debug_tag(OTLP_DEBUG_TAG, 8, L"%hs %hs:", header, metricName.c_str());
   for (const auto &attribute : attributes)
      ovlog_debug_tag(OTLP_DEBUG_TAG, 8, L"   %hs = %hs", attribute.first.c_str(), attribute.second.c_str());
}

// Hands the formatted text back through the last parameter, so that callers can log exactly what
// was stored.
void FeedValue(const std::shared_ptr<Node> &node, const std::shared_ptr<DCObject> &dci, double value, uint64_t timeNs, String *text)
{
   *text = FormatMetricValue(value);
   // Integer division drops the part below a millisecond: 1700000000123456789 ns becomes
   // 1700000000123 ms. The point's own time is used, not the time of arrival.
   node->processNewDCValue(dci, Timestamp::fromMilliseconds(static_cast<int64_t>(timeNs / NANOSECONDS_PER_MS)), text->cstr(), nullptr, true);
}

void PushMetricValue(const std::shared_ptr<Node> &node, const std::string &metricName, double value, uint64_t timeNs,
                     const AttributeMap &attributes)
{
   std::shared_ptr<DCObject> dci = FindOTLPDci(node, metricName, attributes);
   // A point without an item is dropped with only a debug line; it does not count as rejected in
   // the response.
   if (dci == nullptr)
   {
      ovlog_debug_tag(OTLP_DEBUG_TAG, 7, L"No matching DCI for metric %hs on node %ls [%u]", metricName.c_str(), node->getName(),
                      node->getId());
      return;
   }
   String text;
   FeedValue(node, dci, value, timeNs, &text);
   ovlog_debug_tag(OTLP_DEBUG_TAG, 7, L"Pushed value %ls for metric %hs to DCI %u on node %ls [%u]", text.cstr(), metricName.c_str(),
                   dci->getId(), node->getName(), node->getId());
}

// Integers above 2^53 lose their lowest digits in the conversion to double. A point that carries
// neither form of value gives 0.
double PointValue(const otlp_metrics::NumberDataPoint &point)
{
   switch (point.value_case())
   {
      case otlp_metrics::NumberDataPoint::kAsInt:
         return static_cast<double>(point.as_int());
      case otlp_metrics::NumberDataPoint::kAsDouble:
         return point.as_double();
      default:
         return 0;
   }
}

void ProcessNumberDataPoint(const std::shared_ptr<Node> &node, const std::string &metricName, CatalogKind kind,
                            const otlp_metrics::NumberDataPoint &point)
{
   AttributeMap attributes = BuildAttributeMap(point.attributes());
   // Comes before the item lookup inside PushMetricValue, so the catalog also learns of metrics
   // that have no item yet.
   UpdateMetricCatalog(node->getId(), metricName, kind, attributes);
   LogAttributes("Data point attributes for metric", metricName, attributes);
   PushMetricValue(node, metricName, PointValue(point), point.time_unix_nano(), attributes);
}

void FeedRate(const std::shared_ptr<Node> &node, const std::string &metricName, const std::shared_ptr<DCObject> &dci, double rate,
              uint64_t timeNs)
{
   String text;
   FeedValue(node, dci, rate, timeNs, &text);
   ovlog_debug_tag(OTLP_DEBUG_TAG, 7, L"Pushed rate %ls for counter %hs to DCI %u on node %ls [%u]", text.cstr(), metricName.c_str(),
                   dci->getId(), node->getName(), node->getId());
}

// A cumulative counter's rate is taken against the series' last point; the
// state's mutex is released before the rate is fed.
void ProcessCumulativeCounterPoint(const std::shared_ptr<Node> &node, const std::string &metricName,
                                   const otlp_metrics::NumberDataPoint &point)
{
   AttributeMap attributes = BuildAttributeMap(point.attributes());
   UpdateMetricCatalog(node->getId(), metricName, CatalogKind::Sum, attributes);
   std::shared_ptr<DCObject> dci = FindOTLPDci(node, metricName, attributes);
   // Without an item no counter state is touched, so a series starts its state only with the first
   // point that arrives once an item exists.
   if (dci == nullptr)
      return;
   double rate;
   // The state is kept per node, metric, item and attributes. A false result leaves rate unset, so
   // rate may be read only in the true branch.
   if (UpdateCounterState(node->getId(), metricName, dci->getId(), attributes, PointValue(point), point.time_unix_nano(), &rate))
      FeedRate(node, metricName, dci, rate, point.time_unix_nano());
   else
      ovlog_debug_tag(OTLP_DEBUG_TAG, 7, L"Initialized counter state for %hs on node %ls [%u]", metricName.c_str(), node->getName(),
                      node->getId());
}

// A delta point holds the increase over its own interval.
void ProcessDeltaCounterPoint(const std::shared_ptr<Node> &node, const std::string &metricName, const otlp_metrics::NumberDataPoint &point)
{
   AttributeMap attributes = BuildAttributeMap(point.attributes());
   UpdateMetricCatalog(node->getId(), metricName, CatalogKind::Sum, attributes);
   std::shared_ptr<DCObject> dci = FindOTLPDci(node, metricName, attributes);
   // The times are unsigned, so an end before the start would wrap to a huge interval, and equal
   // times would divide by zero; both are turned away here.
   if ((dci == nullptr) || (point.time_unix_nano() <= point.start_time_unix_nano()))
      return;
   // Nanoseconds to seconds: an increase of 120 between second 10 and second 70 gives 120 / 60 = 2
   // per second. No earlier point is needed, so this path keeps no counter state.
   double elapsed = static_cast<double>(point.time_unix_nano() - point.start_time_unix_nano()) / 1e9;
   FeedRate(node, metricName, dci, PointValue(point) / elapsed, point.time_unix_nano());
}

// Takes the map by value, so the caller's attributes stay unlabelled and can be reused for the
// next bucket. A sender's own "otel.bucket" attribute is overwritten.
AttributeMap WithBucket(AttributeMap attributes, const std::string &label)
{
   attributes["otel.bucket"] = label;
   return attributes;
}

void ProcessHistogramPoint(const std::shared_ptr<Node> &node, const std::string &metricName, const otlp_metrics::HistogramDataPoint &point)
{
   AttributeMap attributes = BuildAttributeMap(point.attributes());
   // The catalog records attribute keys, so one call per point is enough to register
   // "otel.bucket", whatever labels follow below.
   UpdateMetricCatalog(node->getId(), metricName, CatalogKind::Histogram, WithBucket(attributes, ""));
   LogAttributes("Histogram data point attributes for metric", metricName, attributes);
   if (ovlog_get_debug_level_tag(OTLP_DEBUG_TAG) >= 8)
      ovlog_debug_tag(OTLP_DEBUG_TAG, 8, L"Histogram %hs: %d bounds, %d buckets, count=%llu", metricName.c_str(), point.explicit_bounds_size(),
                      point.bucket_counts_size(), static_cast<unsigned long long>(point.count()));
   uint64_t t = point.time_unix_nano();
   // Bounds 5 and 10 with three buckets give the labels "le5", "le10" and "inf". Each count goes
   // out as received, without a running total.
   for (int k = 0; k < point.bucket_counts_size(); k++)
   {
      char label[64];
      // %g keeps six significant digits, so a bound of 0.25 reads "le0.25" and 1000000 reads
      // "le1e+06". Items have to be matched against these spellings.
      if (k < point.explicit_bounds_size())
         snprintf(label, sizeof(label), "le%g", point.explicit_bounds(k));
      else
         snprintf(label, sizeof(label), "inf");
      PushMetricValue(node, metricName, static_cast<double>(point.bucket_counts(k)), t, WithBucket(attributes, label));
   }
   PushMetricValue(node, metricName, static_cast<double>(point.count()), t, WithBucket(attributes, "count"));
   // Sum, min and max are optional in OTLP. An absent one is skipped, so it is not stored as a
   // misleading 0.
   if (point.has_sum())
      PushMetricValue(node, metricName, point.sum(), t, WithBucket(attributes, "sum"));
   if (point.has_min())
      PushMetricValue(node, metricName, point.min(), t, WithBucket(attributes, "min"));
   if (point.has_max())
      PushMetricValue(node, metricName, point.max(), t, WithBucket(attributes, "max"));
}

void ProcessSum(const std::shared_ptr<Node> &node, const std::string &name, const otlp_metrics::Sum &sum)
{
   for (const otlp_metrics::NumberDataPoint &point : sum.data_points())
   {
      // A sum that may also fall is a level, so it is stored directly like a gauge. Only a
      // monotonic sum becomes a rate, and any temporality other than delta takes the cumulative
      // path.
      if (!sum.is_monotonic())
         ProcessNumberDataPoint(node, name, CatalogKind::Sum, point);
      else if (sum.aggregation_temporality() == otlp_metrics::AGGREGATION_TEMPORALITY_DELTA)
         ProcessDeltaCounterPoint(node, name, point);
      else
         ProcessCumulativeCounterPoint(node, name, point);
   }
}

void ProcessMetric(const std::shared_ptr<Node> &node, const otlp_metrics::Metric &metric)
{
   const std::string &name = metric.name();
   switch (metric.data_case())
   {
      case otlp_metrics::Metric::kGauge:
         for (const otlp_metrics::NumberDataPoint &point : metric.gauge().data_points())
            ProcessNumberDataPoint(node, name, CatalogKind::Gauge, point);
         break;
      case otlp_metrics::Metric::kSum:
         ProcessSum(node, name, metric.sum());
         break;
      case otlp_metrics::Metric::kHistogram:
         for (const otlp_metrics::HistogramDataPoint &point : metric.histogram().data_points())
            ProcessHistogramPoint(node, name, point);
         break;
      // Exponential histograms and summaries end here, as does a metric without data. Their points
      // are skipped without being reported as rejected.
      default:
         ovlog_debug_tag(OTLP_DEBUG_TAG, 6, L"Unsupported metric type %d for %hs (skipped)", static_cast<int>(metric.data_case()), name.c_str());
         break;
   }
}

// Used for a denied resource, where nothing is stored. It therefore also counts the kinds that
// ProcessMetric would skip: a gauge with 3 points and a summary with 2 give 5.
int64_t CountDataPoints(const otlp_metrics::ResourceMetrics &resourceMetrics)
{
   int64_t count = 0;
   for (const otlp_metrics::ScopeMetrics &scope : resourceMetrics.scope_metrics())
      for (const otlp_metrics::Metric &metric : scope.metrics())
      {
         switch (metric.data_case())
         {
            case otlp_metrics::Metric::kGauge:
               count += metric.gauge().data_points_size();
               break;
            case otlp_metrics::Metric::kSum:
               count += metric.sum().data_points_size();
               break;
            case otlp_metrics::Metric::kHistogram:
               count += metric.histogram().data_points_size();
               break;
            case otlp_metrics::Metric::kExponentialHistogram:
               count += metric.exponential_histogram().data_points_size();
               break;
            case otlp_metrics::Metric::kSummary:
               count += metric.summary().data_points_size();
               break;
            default:
               break;
         }
      }
   return count;
}
} // namespace

std::shared_ptr<DCObject> FindOTLPDci(const std::shared_ptr<Node> &node, const std::string &metricName, const AttributeMap &attributes)
{
   // Only the first 255 characters of the name take part in the item comparison, whereas the
   // series key below is built from the full name.
   String name = String(UTF8ToWide(metricName.c_str()).c_str()).substring(0, 255);
   uint32_t nodeId = node->getId();
   // Accepts active OTLP items whose name matches regardless of case. Items that run instance
   // discovery, or whose template id is this node's own id, are passed over here and left to
   // ResolveOTelInstance. The lambda holds name by reference and must not outlive this call.
   auto isPlainItem = [&name, nodeId](DCObject *item)
   {
      return (item->getType() == DCO_TYPE_ITEM) && (item->getOrigin() == DCI_ORIGIN_OTLP) && (item->getStatus() == ITEM_STATUS_ACTIVE) &&
             (item->getInstanceDiscoveryMethod() == IDM_NONE) && (item->getTemplateId() != nodeId) && !ov_wcsicmp(item->getName().cstr(), name.cstr());
   };
   // Read before the lookups, so that a change during them makes the
   // remembered answer stale.
   uint64_t itemChanges = node->getItemChangeCount();
   std::string seriesKey = SeriesKey(nodeId, metricName, attributes);
   // Only answers of ResolveOTelInstance are ever remembered, so a hit here spares both lookups
   // below.
   std::shared_ptr<DCObject> dci = SeenSeriesItem(*node, seriesKey, itemChanges);
   if (dci != nullptr)
      return dci;
   // The name index keeps the items of a name in list order, so its first
   // plain item is the list's first.
   dci = node->getDCObjectByName(name, isPlainItem, 0);
   if (dci != nullptr)
      return dci;
   dci = ResolveOTelInstance(node, metricName, attributes);
   // A null result is not remembered, so an unresolved series is looked up afresh with its next
   // point.
   if (dci != nullptr)
      RememberSeriesItem(seriesKey, *node, *dci, itemChanges);
   return dci;
}

void ProcessOtlpMetricsRequest(const otlp_collector::ExportMetricsServiceRequest &request, uint32_t userId, const wchar_t *loginName,
                               otlp_collector::ExportMetricsServiceResponse *response)
{
   ovlog_debug_tag(OTLP_DEBUG_TAG, 6, L"Received OTLP metrics batch with %d resource metrics", request.resource_metrics_size());
   int matched = 0, unmatched = 0, denied = 0;
   int64_t rejected = 0;
   for (const otlp_metrics::ResourceMetrics &resourceMetrics : request.resource_metrics())
   {
      std::shared_ptr<Node> node = MatchResourceToNode(resourceMetrics.resource());
      if (node == nullptr)
      {
         unmatched++;
         continue;
      }
      // Counted before the access check, so denied resources are included: three resources, one
      // unknown and one denied, log as 2 matched, 1 unmatched, 1 denied.
      matched++;
      if (!node->checkAccessRights(userId, OBJECT_ACCESS_PUSH_DATA))
      {
         ovlog_debug_tag(OTLP_DEBUG_TAG, 4, L"OTLP metrics for node %ls [%u] rejected: user %ls [%u] has no push data access", node->getName(),
                         node->getId(), loginName, userId);
         denied++;
         // The whole resource is refused, but the loop goes on, so other nodes in the same batch
         // still get their values.
         rejected += CountDataPoints(resourceMetrics);
         continue;
      }
      for (const otlp_metrics::ScopeMetrics &scope : resourceMetrics.scope_metrics())
         for (const otlp_metrics::Metric &metric : scope.metrics())
            ProcessMetric(node, metric);
   }
   ovlog_debug_tag(OTLP_DEBUG_TAG, 5, L"OTLP batch processed: %d matched, %d unmatched, %d access denied", matched, unmatched, denied);
   // The partial success is filled in only after a denial. Unmatched resources leave no trace in
   // the response, only in the debug log.
   if (denied > 0)
   {
      response->mutable_partial_success()->set_rejected_data_points(rejected);
      response->mutable_partial_success()->set_error_message("Access denied to one or more matched nodes");
   }
}

int HandleOtlpMetrics(Context *context)
{
   otlp_collector::ExportMetricsServiceRequest request;
   // On failure the error body has already been set, so only the status is left to return.
   if (!ParseOtlpRequestOrReject(context, &request))
      return 400;
   // The writers would drop the values now; a 503 has the sender retry.
   ValueAdmission admission;
   if (!admission.granted())
   {
      SetErrorResponse(context, "Database writer queue is full");
      return 503;
   }
   otlp_collector::ExportMetricsServiceResponse response;
   // The admission object stays alive until the handler returns, so it spans the storing of every
   // value in the batch.
   ProcessOtlpMetricsRequest(request, context->getUserId(), context->getLoginName(), &response);
   SendOtlpResponse(context, response);
   // Also returned after a partial denial; the sender learns of that from the response body alone.
   return 200;
}
