// Feeds arbitrary scrape answers to the exposition-format parser. Every
// sample it gives must have a name and label names of the format's
// characters, and must read back the same from a line written for it, so
// that what a label value holds is what the endpoint sent.
#include "prometheus.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
bool IsNameText(const std::string &text)
{
   if (text.empty())
      return false;
   for (char c : text)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '.'))
         return false;
   return true;
}

std::string Quoted(const std::string &value)
{
   std::string text = "\"";
   for (char c : value)
   {
      if (c == '\n')
         text.append("\\n");
      else if (c == '"' || c == '\\')
         text.append(1, '\\').append(1, c);
      else
         text.push_back(c);
   }
   return text + "\"";
}

std::string LineOf(const MetricSample &sample)
{
   std::string line = sample.name + "{";
   for (const SampleLabel &label : sample.labels)
      line.append(label.name).append("=").append(Quoted(label.value)).append(",");
   char value[64];
   snprintf(value, sizeof(value), "} %.17g\n", sample.value);
   return line + value;
}

bool SameValue(double a, double b)
{
   return (std::isnan(a) && std::isnan(b)) || (a == b);
}

void CheckReadsBack(const MetricSample &sample)
{
   std::vector<MetricSample> again = ParseExpositionFormat(LineOf(sample).c_str());
   if ((again.size() != 1) || (again[0].name != sample.name) || !SameValue(again[0].value, sample.value) ||
       (again[0].labels.size() != sample.labels.size()))
      abort();
   for (size_t i = 0; i < sample.labels.size(); i++)
      if ((again[0].labels[i].name != sample.labels[i].name) || (again[0].labels[i].value != sample.labels[i].value))
         abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   std::string text(reinterpret_cast<const char *>(data), size);
   for (const MetricSample &sample : ParseExpositionFormat(text.c_str()))
   {
      if (!IsNameText(sample.name))
         abort();
      for (const SampleLabel &label : sample.labels)
         if (!IsNameText(label.name))
            abort();
      CheckReadsBack(sample);
   }
   return 0;
}
