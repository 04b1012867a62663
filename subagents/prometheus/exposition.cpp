// The text exposition format: one sample per line, "name{labels} value
// [timestamp]"; comments, blank lines and lines that do not parse give none.
#include "prometheus.h"

#include <ovlog.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Walks a null-terminated text one line at a time, with a cursor and an end pointer for each line.
// The Read helpers take the cursor by reference, move it past what they accept and return false at
// the first mismatch. ParseLine chains them over name, labels and value to fill a fresh sample,
// which ParseExpositionFormat keeps only on success, so a line that fails halfway leaves nothing
// behind. Nothing is shared between calls.
const size_t MAX_VALUE_TOKEN = 63;

bool IsNameCharacter(char c)
{
   return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '.';
}

void SkipBlanks(const char *&p, const char *end)
{
   while (p < end && (*p == ' ' || *p == '\t'))
      p++;
}

bool ReadName(const char *&p, const char *end, std::string *name)
{
   const char *start = p;
   while (p < end && IsNameCharacter(*p))
      p++;
   name->assign(start, p);
   return !name->empty();
}

// From just after the opening quote to just after the closing one.
bool ReadQuotedValue(const char *&p, const char *end, std::string *value)
{
   value->clear();
   while (p < end && *p != '"')
   {
      // An unknown escape keeps both characters: \t stays a backslash and a t, while \n becomes a
      // line feed. A backslash that ends the line fails this test and is stored as it is; the
      // missing closing quote then rejects the line.
      if (*p == '\\' && p + 1 < end)
      {
         char next = p[1];
         if (next == '"' || next == '\\')
            value->push_back(next);
         else if (next == 'n')
            value->push_back('\n');
         else
            value->append(p, 2);
         p += 2;
         continue;
      }
      value->push_back(*p++);
   }
   if (p >= end)
      return false;
   p++;
   return true;
}

// From just after "{" to just after "}".
bool ReadLabels(const char *&p, const char *end, std::vector<SampleLabel> *labels)
{
   while (true)
   {
      SkipBlanks(p, end);
      // Reached for "{}" and after a trailing comma, so {a="b",} reads the same as {a="b"}.
      if (p < end && *p == '}')
      {
         p++;
         return true;
      }
      SampleLabel label;
      if (!ReadName(p, end, &label.name))
         return false;
      SkipBlanks(p, end);
      if (p >= end || *p != '=')
         return false;
      p++;
      SkipBlanks(p, end);
      if (p >= end || *p != '"')
         return false;
      p++;
      if (!ReadQuotedValue(p, end, &label.value))
         return false;
      labels->push_back(std::move(label));
      SkipBlanks(p, end);
      if (p < end && *p == ',')
      {
         p++;
         continue;
      }
      if (p < end && *p == '}')
      {
         p++;
         return true;
      }
      return false;
   }
}

bool ReadValue(const char *&p, const char *end, double *value)
{
   SkipBlanks(p, end);
   const char *start = p;
   while (p < end && *p != ' ' && *p != '\t')
      p++;
   size_t length = static_cast<size_t>(p - start);
   if (length == 0 || length > MAX_VALUE_TOKEN)
      return false;
   // strtod needs a terminated string and the line may go on after the token, hence the copy; 63
   // characters and the terminator just fill it.
   char token[MAX_VALUE_TOKEN + 1];
   memcpy(token, start, length);
   token[length] = 0;
   char *stop;
   *value = strtod(token, &stop);
   // The whole token must be a number: for "12abc" strtod stops after 12 and the line is refused.
   // "NaN" and "+Inf" pass.
   return stop == token + length;
}

bool ParseLine(const char *p, const char *end, MetricSample *sample)
{
   if (!ReadName(p, end, &sample->name))
      return false;
   if (p < end && *p == '{')
   {
      p++;
      if (!ReadLabels(p, end, &sample->labels))
         return false;
   }
   // Text after the value, such as a timestamp, is not looked at.
   return ReadValue(p, end, &sample->value);
}
} // namespace

const char *MetricSample::label(const char *labelName) const
{
   // The first label of that name wins. Null means no such label, an empty string a label with an
   // empty value; the pointer lives only as long as the sample's labels stay unchanged.
   for (const SampleLabel &l : labels)
      if (l.name == labelName)
         return l.value.c_str();
   return nullptr;
}

std::vector<MetricSample> ParseExpositionFormat(const char *text)
{
   std::vector<MetricSample> samples;
   samples.reserve(256);
   const char *line = text;
   while (*line != 0)
   {
      const char *newline = strchr(line, '\n');
      const char *end = (newline != nullptr) ? newline : line + strlen(line);
      // Without a final newline this is the terminator itself, which ends the loop.
      const char *next = (newline != nullptr) ? newline + 1 : end;
      if (end > line && end[-1] == '\r')
         end--;
      SkipBlanks(line, end);
      if (line < end && *line != '#')
      {
         MetricSample sample;
         if (ParseLine(line, end, &sample))
            samples.push_back(std::move(sample));
         else
            ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 6, L"Cannot parse exposition format line \"%hs\"",
                            std::string(line, std::min<size_t>(static_cast<size_t>(end - line), 120)).c_str());
      }
      line = next;
   }
   return samples;
}
