// Metric mappings: which Prometheus metric becomes which agent parameter,
// with which labels as arguments, and how the value is pushed.
#include "prometheus.h"

#include <ovagent-subagent-host.h>
#include <ovconfig.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <cwctype>

namespace
{
// Configuration values are parsed into mapping objects that this list owns, while an index of
// plain pointers beside it serves the lookups by metric name. For a sample, PushMappedMetric finds
// the mapping, builds "Name(arguments)" from the sample's labels through the caller's lookup
// function, and pushes either the number or a text made of further labels. Both containers are
// used without a lock, so loading has to be finished before the first push and clearing has to
// wait until the last one has returned.
std::vector<std::unique_ptr<MetricMapping>> s_mappings;
// By UTF-8 metric name; a name given twice keeps the later configuration value.
std::unordered_map<std::string, const MetricMapping *> s_mappingIndex;

// The converted text is a separate allocation, so it is copied and then released with MemFree.
std::string Utf8Of(const wchar_t *text)
{
   char *utf8 = UTF8StringFromWideString(text);
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

// The pieces of a mapping value, or an empty list (after its warning).
StringList SplitMappingValue(const wchar_t *value)
{
   // Brackets let a metric name hold colons: "[ns:up] :Ns.Up:" gives "ns:up", "Ns.Up" and an empty
   // third piece. Blanks are allowed before the opening bracket and between the closing one and
   // its colon.
   const wchar_t *text = value;
   while (iswspace(*text))
      text++;
   if (*text != L'[')
      return String(text).split(L":");

   const wchar_t *close = wcschr(text, L']');
   // A missing "]" leaves this null, so it ends in the same warning as a missing colon.
   const wchar_t *colon = (close != nullptr) ? close + 1 : nullptr;
   while (colon != nullptr && iswspace(*colon))
      colon++;
   if (colon == nullptr || *colon != L':')
   {
      ovlog_write_tag(OVLOG_WARNING, PROMETHEUS_DEBUG_TAG, L"Invalid metric mapping format (expected [name]:...): %ls", value);
      return StringList();
   }
   StringList pieces;
   pieces.add(String(text + 1, close - text - 1).trimmed());
   pieces.addAll(String(colon + 1).split(L":", true));
   return pieces;
}

std::unique_ptr<MetricMapping> ParseMapping(const wchar_t *value)
{
   StringList pieces = SplitMappingValue(value);
   if (pieces.isEmpty())
      return nullptr;
   if (pieces.size() < 3 || pieces.size() > 4)
   {
      ovlog_write_tag(OVLOG_WARNING, PROMETHEUS_DEBUG_TAG, L"Invalid metric mapping format (expected 3 or 4 parts): %ls", value);
      return nullptr;
   }
   auto mapping = std::make_unique<MetricMapping>();
   mapping->metricName = pieces.get(0);
   mapping->metricNameUtf8 = Utf8Of(pieces.get(0));
   mapping->parameterName = pieces.get(1);
   if (pieces.get(2)[0] != 0)
      mapping->argumentLabels = String(pieces.get(2)).split(L",", true);
   // The number of pieces picks what is pushed. "up:Target.Up:job,instance" has three, so the
   // sample's number is used; "node_uname_info:Host.Info:nodename:release,version" has four, so
   // the text of release and version is used instead.
   mapping->useValue = (pieces.size() == 3);
   if (!mapping->useValue && pieces.get(3)[0] != 0)
      mapping->valueLabels = String(pieces.get(3)).split(L",", true);
   return mapping;
}
} // namespace

void LoadMetricMappings(Config *config)
{
   ConfigEntry *entry = config->getEntry(L"/Prometheus/Metric");
   if (entry == nullptr)
   {
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 3, L"No metric mappings configured");
      return;
   }
   // Goes from last to first because emplace does not replace an existing key. With "up:A:"
   // followed by "up:B:", B is indexed first and stays; A is still stored and counted but no
   // lookup finds it.
   for (int i = entry->getValueCount() - 1; i >= 0; i--)
   {
      std::unique_ptr<MetricMapping> mapping = ParseMapping(entry->getValue(i));
      if (mapping == nullptr)
         continue;
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 4, L"Loaded metric mapping: %ls -> %ls (use value: %ls)", mapping->metricName.cstr(),
                      mapping->parameterName.cstr(), mapping->useValue ? L"yes" : L"no");
      // The pointer is taken before the move empties the unique_ptr. The object itself does not
      // move, so the index stays valid when the vector grows.
      s_mappingIndex.emplace(mapping->metricNameUtf8, mapping.get());
      s_mappings.push_back(std::move(mapping));
   }
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 3, L"Loaded %d metric mappings", static_cast<int>(s_mappings.size()));
}

void ClearMetricMappings()
{
   // The index goes first, since its pointers refer to objects the vector owns.
   s_mappingIndex.clear();
   s_mappings.clear();
}

bool HasMetricMappings()
{
   return !s_mappings.empty();
}

// The name must not be null. The result belongs to the mapping list and is valid until
// ClearMetricMappings.
const MetricMapping *FindMetricMapping(const char *metricName)
{
   auto it = s_mappingIndex.find(metricName);
   return (it != s_mappingIndex.end()) ? it->second : nullptr;
}

void AppendMetricArgument(std::wstring &target, const wchar_t *text)
{
   if (wcspbrk(text, L"\"'(),") == nullptr)
   {
      target.append(text);
      return;
   }
   // Inside the quotes a double quote is doubled and the other characters are copied as they are:
   // a"b,c becomes "a""b,c".
   target.push_back(L'"');
   for (const wchar_t *p = text; *p != 0; p++)
   {
      if (*p == L'"')
         target.push_back(L'"');
      target.push_back(*p);
   }
   target.push_back(L'"');
}

static std::wstring LabelAsWide(const LabelLookup &labels, const wchar_t *name)
{
   std::string utf8Name = Utf8Of(name);
   const char *value = labels(utf8Name.c_str());
   // A label the sample lacks gives an empty text, so the arguments after it keep their positions:
   // Target.Up(,host1) when job is missing.
   if (value == nullptr)
      return std::wstring();
   wchar_t *wide = WideStringFromUTF8String(value);
   std::wstring result(wide);
   MemFree(wide);
   if (result.size() > 1023)
      result.resize(1023);
   return result;
}

void PushMappedMetric(const char *metricName, double value, const LabelLookup &labels)
{
   const MetricMapping *mapping = FindMetricMapping(metricName);
   if (mapping == nullptr)
   {
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 6, L"No mapping found for metric: %hs", metricName);
      return;
   }
   std::wstring parameter(mapping->parameterName.cstr());
   parameter.push_back(L'(');
   for (int i = 0; i < mapping->argumentLabels.size(); i++)
   {
      if (i > 0)
         parameter.push_back(L',');
      // Quoting happens per argument, so a comma inside a label value cannot pass for a separator:
      // job "node" and instance "a,b" give Target.Up(node,"a,b").
      AppendMetricArgument(parameter, LabelAsWide(labels, mapping->argumentLabels.get(i)).c_str());
   }
   parameter.push_back(L')');

   if (mapping->useValue)
   {
      AgentPushParameterDataDouble(parameter.c_str(), value);
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 7, L"Pushed metric: %ls = %.2f", parameter.c_str(), value);
      return;
   }
   // Label values are joined by one space and, unlike arguments, are not quoted. A missing label
   // still leaves its separator.
   std::wstring text;
   for (int i = 0; i < mapping->valueLabels.size(); i++)
   {
      if (i > 0)
         text.push_back(L' ');
      text.append(LabelAsWide(labels, mapping->valueLabels.get(i)));
   }
   AgentPushParameterData(parameter.c_str(), text.c_str());
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 7, L"Pushed metric: %ls = %ls", parameter.c_str(), text.c_str());
}
