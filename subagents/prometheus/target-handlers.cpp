// The metrics, lists and tables answered from the scrape targets' samples.
#include "prometheus.h"

#include <ovagent.h>
#include <ovsubagent.h>
#include <ovtable.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <strings.h>

namespace
{
typedef std::vector<std::pair<std::string, std::string>> LabelFilter;

bool ParseLabelFilter(const wchar_t *metric, int firstIndex, LabelFilter *filter)
{
   int candidates = 1;
   for (const wchar_t *p = metric; *p != 0; p++)
      if (*p == L',')
         candidates++;
   bool sawEmpty = false;
   for (int i = firstIndex; i <= candidates; i++)
   {
      char argument[1024];
      if (!AgentGetMetricArgUtf8(metric, i, argument, sizeof(argument)))
         return false;
      if (argument[0] == 0)
      {
         sawEmpty = true;
         continue;
      }
      if (sawEmpty)
         return false;
      const char *equals = strchr(argument, '=');
      if (equals == nullptr)
         return false;
      filter->emplace_back(std::string(static_cast<const char *>(argument), equals), std::string(equals + 1));
   }
   return true;
}

bool GetTargetName(const wchar_t *metric, wchar_t *name)
{
   return AgentGetMetricArgW(metric, 1, name, 64) && name[0] != 0;
}

bool GetUtf8Arg(const wchar_t *metric, int index, char *buffer)
{
   return AgentGetMetricArgUtf8(metric, index, buffer, 256) && buffer[0] != 0;
}

const MetricSample *FindSample(const std::vector<MetricSample> &samples, const char *metricName, const LabelFilter &filter)
{
   for (const MetricSample &sample : samples)
   {
      if (sample.name != metricName)
         continue;
      bool matches = true;
      for (const auto &[name, value] : filter)
      {
         const char *actual = sample.label(name.c_str());
         if (actual == nullptr || value != actual)
         {
            matches = false;
            break;
         }
      }
      if (matches)
         return &sample;
   }
   return nullptr;
}

void FormatNumber(double number, wchar_t *text, size_t size)
{
   swprintf(text, size, L"%1.*f", 6, number);
   RemoveTrailingZeroesW(text, 1);
}

void Utf8ToWide(const char *utf8, wchar_t *buffer, size_t size)
{
   wchar_t *wide = WideStringFromUTF8String(utf8);
   wcslcpy(buffer, wide, size);
   MemFree(wide);
}

struct SampleQuery
{
   char metricName[256];
   char labelName[256];
   LabelFilter filter;
   std::shared_ptr<const std::vector<MetricSample>> samples;
};

// Reads target, metric, (with withLabel) label and (from filterIndex, when
// not 0) the label filters, then the target's samples. currentOnly: a
// failed or stale scrape leaves nothing to answer with, as a value must
// never be reported as current when it is not.
int32_t ResolveSampleQuery(const wchar_t *metric, SampleQuery *query, bool withLabel, int filterIndex, bool currentOnly)
{
   wchar_t targetName[64];
   if (!GetTargetName(metric, targetName) || !GetUtf8Arg(metric, 2, query->metricName) ||
       (withLabel && !GetUtf8Arg(metric, 3, query->labelName)) || (filterIndex != 0 && !ParseLabelFilter(metric, filterIndex, &query->filter)))
      return SUBAGENT_RC_UNSUPPORTED;
   ScrapeTarget *target = FindScrapeTarget(targetName);
   if (target == nullptr)
      return SUBAGENT_RC_NO_SUCH_INSTANCE;
   query->samples = currentOnly ? target->currentSamples() : target->state().samples;
   return (query->samples == nullptr) ? SUBAGENT_RC_ERROR : SUBAGENT_RC_SUCCESS;
}
} // namespace

int32_t TargetInfoHandler(const wchar_t *metric, const wchar_t *argument, wchar_t *value, CommSession *)
{
   wchar_t targetName[64];
   if (!GetTargetName(metric, targetName))
      return SUBAGENT_RC_UNSUPPORTED;
   ScrapeTarget *target = FindScrapeTarget(targetName);
   if (target == nullptr)
      return SUBAGENT_RC_NO_SUCH_INSTANCE;
   ScrapeTarget::State state = target->state();
   switch (argument[0])
   {
      case L'T':
         swprintf(value, 256, L"%lld", static_cast<long long>(state.lastScrapeTime));
         return SUBAGENT_RC_SUCCESS;
      case L'S':
         wcslcpy(value, state.lastScrapeStatus ? L"1" : L"0", 256);
         return SUBAGENT_RC_SUCCESS;
      case L'C':
         swprintf(value, 256, L"%u", (state.samples != nullptr) ? static_cast<unsigned>(state.samples->size()) : 0u);
         return SUBAGENT_RC_SUCCESS;
      default:
         return SUBAGENT_RC_UNSUPPORTED;
   }
}

int32_t MetricValueHandler(const wchar_t *metric, const wchar_t *, wchar_t *value, CommSession *)
{
   SampleQuery query;
   int32_t rc = ResolveSampleQuery(metric, &query, false, 3, true);
   if (rc != SUBAGENT_RC_SUCCESS)
      return rc;
   const MetricSample *sample = FindSample(*query.samples, query.metricName, query.filter);
   if (sample == nullptr)
      return SUBAGENT_RC_NO_SUCH_INSTANCE;
   FormatNumber(sample->value, value, 256);
   return SUBAGENT_RC_SUCCESS;
}

int32_t LabelValueHandler(const wchar_t *metric, const wchar_t *, wchar_t *value, CommSession *)
{
   SampleQuery query;
   int32_t rc = ResolveSampleQuery(metric, &query, true, 4, false);
   if (rc != SUBAGENT_RC_SUCCESS)
      return rc;
   const MetricSample *sample = FindSample(*query.samples, query.metricName, query.filter);
   const char *label = (sample != nullptr) ? sample->label(query.labelName) : nullptr;
   if (label == nullptr)
      return SUBAGENT_RC_NO_SUCH_INSTANCE;
   Utf8ToWide(label, value, 256);
   return SUBAGENT_RC_SUCCESS;
}

int32_t TargetListHandler(const wchar_t *, const wchar_t *, StringList *value, CommSession *)
{
   for (const auto &target : ScrapeTargets())
      value->add(target->name());
   return SUBAGENT_RC_SUCCESS;
}

int32_t LabelValuesHandler(const wchar_t *metric, const wchar_t *, StringList *value, CommSession *)
{
   SampleQuery query;
   int32_t rc = ResolveSampleQuery(metric, &query, true, 0, false);
   if (rc != SUBAGENT_RC_SUCCESS)
      return rc;
   std::vector<std::string> seen;
   for (const MetricSample &sample : *query.samples)
   {
      const char *label = (sample.name == query.metricName) ? sample.label(query.labelName) : nullptr;
      if (label == nullptr || std::find(seen.begin(), seen.end(), label) != seen.end())
         continue;
      seen.emplace_back(label);
      value->addUTF8String(label);
   }
   return SUBAGENT_RC_SUCCESS;
}

int32_t TargetTableHandler(const wchar_t *, const wchar_t *, Table *value, CommSession *)
{
   value->addColumn(L"NAME", SUBAGENT_DT_STRING, L"Name", true);
   value->addColumn(L"URL", SUBAGENT_DT_STRING, L"URL");
   value->addColumn(L"INTERVAL", SUBAGENT_DT_UINT32, L"Scrape interval");
   value->addColumn(L"STATUS", SUBAGENT_DT_INT32, L"Last scrape status");
   value->addColumn(L"LAST_SCRAPE", SUBAGENT_DT_UINT64, L"Last scrape timestamp");
   value->addColumn(L"SAMPLES", SUBAGENT_DT_UINT32, L"Sample count");
   for (const auto &target : ScrapeTargets())
   {
      ScrapeTarget::State state = target->state();
      value->addRow();
      value->set(0, target->name());
      value->set(1, String(target->url().c_str()));
      value->set(2, target->interval() / 1000);
      value->set(3, static_cast<int32_t>(state.lastScrapeStatus ? 1 : 0));
      value->set(4, static_cast<uint64_t>(state.lastScrapeTime));
      value->set(5, static_cast<uint32_t>((state.samples != nullptr) ? state.samples->size() : 0));
   }
   return SUBAGENT_RC_SUCCESS;
}

int32_t SeriesTableHandler(const wchar_t *metric, const wchar_t *, Table *value, CommSession *)
{
   SampleQuery query;
   int32_t rc = ResolveSampleQuery(metric, &query, false, 0, false);
   if (rc != SUBAGENT_RC_SUCCESS)
      return rc;
   const std::vector<MetricSample> &samples = *query.samples;
   const char *metricName = query.metricName;
   value->addColumn(L"LABELS", SUBAGENT_DT_STRING, L"Labels", true);
   value->addColumn(L"VALUE", SUBAGENT_DT_FLOAT, L"Value");
   std::vector<std::string> columns;
   for (const MetricSample &sample : samples)
   {
      if (sample.name != metricName)
         continue;
      for (const SampleLabel &label : sample.labels)
      {
         if (strcasecmp(label.name.c_str(), "LABELS") == 0 || strcasecmp(label.name.c_str(), "VALUE") == 0 ||
             std::find(columns.begin(), columns.end(), label.name) != columns.end())
            continue;
         columns.push_back(label.name);
         wchar_t name[64];
         Utf8ToWide(label.name.c_str(), name, 64);
         value->addColumn(name, SUBAGENT_DT_STRING, name);
      }
   }
   for (const MetricSample &sample : samples)
   {
      if (sample.name != metricName)
         continue;
      std::wstring labels;
      for (const SampleLabel &label : sample.labels)
      {
         if (!labels.empty())
            labels.push_back(L',');
         wchar_t *name = WideStringFromUTF8String(label.name.c_str());
         wchar_t *text = WideStringFromUTF8String(label.value.c_str());
         labels.append(name).push_back(L'=');
         AppendMetricArgument(labels, text);
         MemFree(name);
         MemFree(text);
      }
      value->addRow();
      value->set(0, labels.c_str());
      wchar_t number[64];
      swprintf(number, 64, L"%1.*f", 6, sample.value);
      value->set(1, number);
      for (size_t c = 0; c < columns.size(); c++)
      {
         const char *label = sample.label(columns[c].c_str());
         if (label != nullptr)
            value->set(static_cast<int>(c + 2), String(label));
      }
   }
   return SUBAGENT_RC_SUCCESS;
}
