// The findings list and the conventions the node health sections share:
// error names, numbers read from agent texts, rounding, cut texts and the
// pacing between the two samples of a live read.
#include "aikit.h"
#include "node-health.h"

#include <ovcore-datacoll-error.h>
#include <ovcore-nodes-node.h>
#include <ovtext.h>
#include <ovthread.h>
#include <ovtime.h>
#include <ovunicode-string.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cwchar>

namespace
{
constexpr size_t FINDING_SIZE = 1024;
constexpr size_t METRIC_TEXT_SIZE = 256;
} // namespace

// Formats printf style into a string of exactly the needed length, cuts it and appends one object
// to the list. An empty text, or one vsnprintf can't format, still adds an entry, with an empty
// message.
void Findings::add(const char *severity, const char *section, const char *format, ...)
{
   va_list args, copy;
   va_start(args, format);
   // Measuring consumes a va_list, so it runs on the copy and leaves args intact for the real
   // formatting.
   va_copy(copy, args);
   int length = vsnprintf(nullptr, 0, format, copy);
   va_end(copy);
   std::string message((length > 0) ? static_cast<size_t>(length) : 0, '\0');
   if (length > 0)
      vsnprintf(&message[0], message.size() + 1, format, args);
   va_end(args);
   CutUTF8(&message, FINDING_SIZE - 1);
   json_array_append_new(m_array, json_pack("{s:s,s:s,s:s}", "severity", severity, "section", section, "message", message.c_str()));
}

std::string DataCollectionErrorName(int code)
{
   // Callers ask for a name only to report a failure, so the success code becomes "UNKNOWN"
   // instead of a name that reads like a good result.
   return (code == DCE_SUCCESS) ? std::string("UNKNOWN") : WideToUTF8(GetDataCollectionErrorName(code));
}

json_t *SectionError(int code, const char *reason)
{
   json_t *section = json_object();
   json_object_set_new(section, "error", json_string(DataCollectionErrorName(code).c_str()));
   if (reason != nullptr)
      json_object_set_new(section, "reason", json_string(reason));
   return section;
}

bool ParseMetricNumber(const wchar_t *text, double *value)
{
   wchar_t *end = nullptr;
   double parsed = wcstod(text, &end);
   // The whole text must be a number: "12.5" passes, while "" and "12 %" fail and leave *value
   // untouched.
   if ((end == text) || (*end != 0))
      return false;
   *value = parsed;
   return true;
}

double RoundToOneDecimal(double value)
{
   // 12.34 becomes 123.4, rounds to 123 and returns as 12.3.
   return std::round(value * 10) / 10;
}

std::string CutText(const wchar_t *text, size_t limit)
{
   std::string utf8 = WideToUTF8((text != nullptr) ? text : L"");
   CutUTF8(&utf8, limit);
   return utf8;
}

int ReadAgentNumber(Node &node, const wchar_t *name, double *value)
{
   wchar_t text[METRIC_TEXT_SIZE] = L"";
   int code = node.getMetricFromAgent(name, text, METRIC_TEXT_SIZE);
   if (code != DCE_SUCCESS)
      return code;
   // An answer that arrives but isn't a number is reported as DCE_INVALID_DATA, so a caller has
   // one code to check.
   return ParseMetricNumber(text, value) ? DCE_SUCCESS : DCE_INVALID_DATA;
}

void WaitForPacing(int64_t start)
{
   int64_t elapsed = GetMonotonicClockTime() - start;
   // Sleeps only for the rest of the pacing time; work done since start counts towards it.
   if (elapsed < HEALTH_SAMPLE_PACING_MS)
      ThreadSleepMs(static_cast<uint32_t>(HEALTH_SAMPLE_PACING_MS - elapsed));
}

const char *LevelAtOrAbove(double value, double critical, double warning)
{
   // The critical limit is tested first, so with limits 95 and 90 a value of 96 is critical, 92 a
   // warning and 89 gives null, meaning no finding.
   return (value >= critical) ? "critical" : (value >= warning) ? "warning" : nullptr;
}

const char *LevelAtOrBelow(double value, double critical, double warning)
{
   // For values where low is bad, critical is the smaller limit: with 5 and 10, 4 is critical and
   // 8 a warning.
   return (value <= critical) ? "critical" : (value <= warning) ? "warning" : nullptr;
}

void SetRounded(json_t *object, const char *key, double value)
{
   json_object_set_new(object, key, json_real(RoundToOneDecimal(value)));
}

void AddUptimeFindings(Findings &findings, int64_t hostUptime, int64_t agentUptime, bool agentUptimeKnown, const char *agentName)
{
   // A negative uptime means unknown. A recent reboot hides the agent restart it causes. Otherwise
   // the agent must be over 300 seconds younger than the host: 7200 and 600 report a restart 10
   // minutes ago, 3700 and 3500 report nothing.
   if ((hostUptime >= 0) && (hostUptime < 3600))
      findings.add("warning", "uptime", "host rebooted %d minutes ago", static_cast<int>(hostUptime / 60));
   else if (agentUptimeKnown && (agentUptime >= 0) && (agentUptime < 3600) && ((hostUptime < 0) || (hostUptime > agentUptime + 300)))
      findings.add("info", "uptime", "%s restarted %d minutes ago without host reboot", agentName, static_cast<int>(agentUptime / 60));
}

json_t *BootTime(int64_t uptime)
{
   int64_t boot = time(nullptr) - uptime;
   return (boot != 0) ? json_string(FormatISO8601Timestamp(boot).c_str()) : json_null();
}
