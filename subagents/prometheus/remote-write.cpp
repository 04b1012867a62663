// Remote-write bodies: a raw snappy block holding a WriteRequest, whose
// samples go through the metric mappings.
#include "prometheus.h"

#include <ovlog.h>

#include <remote.pb.h>
#include <snappy.h>

#include <ctime>

namespace
{
// Decodes one request body in stages, each of which can end it with a result code: the declared
// length is checked, the block decompressed and the message parsed. A parsed request is first
// written to the debug log if the level asks for it, then each named series has its samples pushed
// through the mappings. The dump helpers only format and change nothing. No state is kept between
// calls, and the pointers passed along refer to the parsed request, which lives until the function
// returns.
std::wstring TimeText(int64_t timestampMs)
{
   time_t seconds = static_cast<time_t>(timestampMs / 1000);
   struct tm parts;
   gmtime_r(&seconds, &parts);
   wchar_t text[64];
   swprintf(text, 64, L"%04d-%02d-%02d %02d:%02d:%02d.%03d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
            parts.tm_min, parts.tm_sec, static_cast<int>(timestampMs % 1000));
   return text;
}

// Gives text such as job="node", instance="a". Values are not escaped, so this is for reading in
// the log and not for parsing back.
std::wstring LabelsText(const google::protobuf::RepeatedPtrField<ovprometheus::Label> &labels)
{
   std::wstring text;
   for (const auto &label : labels)
   {
      if (!text.empty())
         text.append(L", ");
      wchar_t part[1024];
      swprintf(part, 1024, L"%hs=\"%hs\"", label.name().c_str(), label.value().c_str());
      text.append(part);
   }
   return text;
}

const wchar_t *MetricTypeName(int type)
{
   static const wchar_t *names[] = { L"COUNTER", L"GAUGE", L"HISTOGRAM", L"GAUGEHISTOGRAM", L"SUMMARY", L"INFO", L"STATESET" };
   // Names start at type 1, so type 2 takes names[1], "GAUGE". The number comes from the sender,
   // hence the range check before indexing; 0 and anything above 7 give "UNKNOWN".
   return (type >= 1 && type <= 7) ? names[type - 1] : L"UNKNOWN";
}

void DumpHistogram(const ovprometheus::Histogram &h)
{
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"    [%ls]", TimeText(h.timestamp()).c_str());
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"      Sum: %.2f", h.sum());
   // The count arrives either as an integer or as a float, so at most one of these lines is
   // written, and none for a count of zero.
   if (h.has_count_int() && h.count_int() != 0)
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"      Count: %llu", static_cast<unsigned long long>(h.count_int()));
   else if (h.has_count_float() && h.count_float() != 0)
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"      Count: %.2f", h.count_float());
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"      Schema: %d", h.schema());
   // Spans tell whether there are buckets on this side. Integer histograms carry their buckets as
   // deltas and float histograms as counts, so both sizes are shown.
   if (h.positive_spans_size() > 0)
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"      Positive buckets: %d deltas, %d counts", h.positive_deltas_size(), h.positive_counts_size());
   if (h.negative_spans_size() > 0)
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"      Negative buckets: %d deltas, %d counts", h.negative_deltas_size(), h.negative_counts_size());
}

// Costs several log calls and string conversions for each series, so the caller checks the debug
// level before coming here.
void DumpWriteRequest(const ovprometheus::WriteRequest &request)
{
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"Number of timeseries: %d", request.timeseries_size());
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"Number of metadata: %d", request.metadata_size());
   int number = 1;
   for (const auto &series : request.timeseries())
   {
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"Timeseries %d:", number++);
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"  Labels: %ls", LabelsText(series.labels()).c_str());
      if (series.samples_size() > 0)
      {
         ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"  Samples (%d):", series.samples_size());
         for (const auto &sample : series.samples())
            ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"    [%ls] %.2f", TimeText(sample.timestamp()).c_str(), sample.value());
      }
      if (series.exemplars_size() > 0)
      {
         ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"  Exemplars (%d):", series.exemplars_size());
         for (const auto &exemplar : series.exemplars())
         {
            // The braces are added only when there are labels, so an exemplar without any ends
            // after its value.
            std::wstring labels = (exemplar.labels_size() > 0) ? L" {" + LabelsText(exemplar.labels()) + L"}" : std::wstring();
            ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"    [%ls] %.2f%ls", TimeText(exemplar.timestamp()).c_str(), exemplar.value(),
                            labels.c_str());
         }
      }
      if (series.histograms_size() > 0)
      {
         ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"  Histograms (%d):", series.histograms_size());
         for (const auto &histogram : series.histograms())
            DumpHistogram(histogram);
      }
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"");
   }
   if (request.metadata_size() == 0)
      return;
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"Metadata:");
   for (const auto &metadata : request.metadata())
   {
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"  Metric: %hs", metadata.metric_family_name().c_str());
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"    Type: %d (%ls)", metadata.type(), MetricTypeName(metadata.type()));
      if (!metadata.help().empty())
         ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"    Help: %hs", metadata.help().c_str());
      if (!metadata.unit().empty())
         ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"    Unit: %hs", metadata.unit().c_str());
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 9, L"");
   }
}

// Only plain samples are pushed; exemplars, histograms and metadata appear in the dump alone.
void ProcessWriteRequest(const ovprometheus::WriteRequest &request)
{
   for (const auto &series : request.timeseries())
   {
      // Points into the request, so nothing is copied; null after the loop means that the series
      // has no name.
      const std::string *name = nullptr;
      for (const auto &label : series.labels())
         if (label.name() == "__name__")
         {
            name = &label.value();
            break;
         }
      if (name == nullptr)
      {
         ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 6, L"Timeseries without __name__ label");
         // Skips this series only; the rest of the request is still processed.
         continue;
      }
      // Captures the series by reference, so it must not outlive this pass of the loop.
      // PushMappedMetric uses it only during the call. The first label with the name wins, and
      // null tells the mapping code that the label is absent.
      LabelLookup lookup = [&series](const char *labelName) -> const char *
      {
         for (const auto &label : series.labels())
            if (label.name() == labelName)
               return label.value().c_str();
         return nullptr;
      };
      // Samples are pushed in the order sent, and their timestamps are not passed on: a series
      // with three samples gives three pushes to the same parameter.
      for (const auto &sample : series.samples())
         PushMappedMetric(name->c_str(), sample.value(), lookup);
   }
}
} // namespace

RemoteWriteResult ProcessRemoteWriteData(const uint8_t *body, size_t size)
{
   const char *compressed = reinterpret_cast<const char *>(body);
   size_t length;
   // Reads only the length at the head of the block and decompresses nothing yet. An empty body
   // fails here.
   if (!snappy::GetUncompressedLength(compressed, size, &length))
   {
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 7, L"Failed to get uncompressed length");
      return RemoteWriteResult::Malformed;
   }
   // The length is the sender's word: a small body may claim gigabytes.
   if (length > REMOTE_WRITE_MAX_UNCOMPRESSED_SIZE)
   {
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 7, L"Uncompressed length %llu exceeds limit", static_cast<unsigned long long>(length));
      return RemoteWriteResult::TooLarge;
   }
   std::string data;
   // The handler that calls this is itself called from a C library, which an exception must not
   // pass through.
   try
   {
      // RawUncompress writes the full declared length without growing anything, so the string must
      // have that size beforehand.
      data.resize(length);
   }
   catch (const std::bad_alloc &)
   {
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 7, L"Memory allocation failed");
      return RemoteWriteResult::Malformed;
   }
   if (!snappy::RawUncompress(compressed, size, data.data()))
   {
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 7, L"Snappy decompression failed");
      return RemoteWriteResult::Malformed;
   }
   ovprometheus::WriteRequest request;
   // An empty message is valid: a block that declares length 0 and holds no data parses to a
   // request without series and counts as processed.
   if (!request.ParseFromString(data))
   {
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 7, L"Protobuf parsing failed");
      return RemoteWriteResult::Malformed;
   }
   // The dump lines use level 9, so below it the formatting work is skipped entirely. It comes
   // before the mapping, so a request that no mapping matches can still be seen in the log.
   if (ovlog_get_debug_level_tag(PROMETHEUS_DEBUG_TAG) > 8)
      DumpWriteRequest(request);
   // With no mappings no sample could be pushed, so the walk is skipped and the sender still gets
   // a success.
   if (HasMetricMappings())
      ProcessWriteRequest(request);
   return RemoteWriteResult::Processed;
}
