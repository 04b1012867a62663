// The AI anomaly profile of an item: the statistics of its last 30 days,
// a prompt that asks the AI assistant for detection parameters, the JSON
// object cut from the answer, and the profile kept on the item and stored.
#include "anomaly-profile-statistics.h"

#include "ovcore-ai.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-anomaly.h"
#include "ovcore-datacoll-script-services.h"

#include <ovlog.h>
#include <ovtypes.h>
#include <ovunicode.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#define DEBUG_TAG L"ai.anomaly"

namespace
{
// 30 days of 86400 seconds.
constexpr time_t PROFILE_HISTORY_SECONDS = 2592000;
// Over 30 days this takes a sample at least every 2592 seconds, about 43 minutes; an item
// collected less often gets no profile.
constexpr int MIN_PROFILE_SAMPLES = 1000;

// Members copied from the statistics into the stored profile. They must match the names set by
// ComputeAnomalyProfileStatistics; its other two members, overall and rateOfChange, serve only the
// prompt.
const char *const STATISTICS_MEMBERS[] = {"dataRange", "hourlyBaselines", "weekdayFactors"};
// Sections copied from the answer. The names must match those in PROMPT_TEMPLATE, so a new section
// has to be added in both places to reach the profile.
const char *const ANSWER_SECTIONS[] = {"hardBounds", "seasonalDetection", "changeDetection", "sustainedHighDetection", "suddenDropDetection"};

// The shape the assistant is asked to fill in. The placeholders in it are prose, not valid JSON,
// and the text is only ever sent, not parsed.
const char PROMPT_TEMPLATE[] = "{\n"
                               "  \"hardBounds\": {\n"
                               "    \"enabled\": true/false,\n"
                               "    \"min\": <minimum acceptable value>,\n"
                               "    \"max\": <maximum acceptable value>\n"
                               "  },\n"
                               "  \"seasonalDetection\": {\n"
                               "    \"enabled\": true/false,\n"
                               "    \"sensitivity\": <number of standard deviations, typically 2.0-3.5>,\n"
                               "    \"useWeekdayFactors\": true/false\n"
                               "  },\n"
                               "  \"changeDetection\": {\n"
                               "    \"enabled\": true/false,\n"
                               "    \"maxRatePerMinute\": <maximum acceptable rate of change per minute>\n"
                               "  },\n"
                               "  \"sustainedHighDetection\": {\n"
                               "    \"enabled\": true/false,\n"
                               "    \"threshold\": <high value threshold>,\n"
                               "    \"durationMinutes\": <minutes sustained before anomaly>\n"
                               "  },\n"
                               "  \"suddenDropDetection\": {\n"
                               "    \"enabled\": true/false,\n"
                               "    \"dropPercent\": <percentage drop to trigger anomaly>\n"
                               "  }\n"
                               "}\n\n";

// The last guideline asks for bare JSON, but ParseAnomalyProfileAnswer still copes with a fence or
// surrounding text.
const char PROMPT_GUIDELINES[] = "GUIDELINES:\n"
                                 "- Consider the metric's nature based on its name and description\n"
                                 "- Use the provided statistics to set realistic thresholds\n"
                                 "- Prefer fewer false positives for production stability\n"
                                 "- Enable only detection methods that make sense for this metric type\n"
                                 "- For metrics that should never go below zero, set hardBounds.min to 0\n"
                                 "- For percentage metrics, set hardBounds.max to 100\n"
                                 "- Set sensitivity based on observed variability in the data\n"
                                 "- Respond ONLY with the JSON object, no additional text\n";

// Null becomes an empty string. The converted buffer is copied into the result and must then be
// released with MemFree.
std::string UTF8(const wchar_t *text)
{
   char *utf8 = UTF8StringFromWideString((text != nullptr) ? text : L"");
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

// The statistics of the last 30 days, null (with the reason logged) when
// the history cannot be read or is too short.
json_t *ComputeStatistics(const DataCollectionTarget &target, const DCItem &dci, time_t start, time_t end)
{
   // Read oldest first because the rate of change compares each sample with the one before it. The
   // bounds go from seconds to milliseconds here, and the smart pointer frees the rows on every
   // return.
   std::unique_ptr<StructArray<ScoredDciValue>> history(
      ReadItemHistoryOldestFirst(target, dci, static_cast<int64_t>(start) * 1000, static_cast<int64_t>(end) * 1000));
   if (history == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"ComputeStatistics: failed to load data for DCI [%u] on node [%u]", dci.getId(), target.getId());
      return nullptr;
   }
   if (history->size() < MIN_PROFILE_SAMPLES)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"ComputeStatistics: insufficient data points (%d) for DCI [%u], need at least %d", history->size(),
                      dci.getId(), MIN_PROFILE_SAMPLES);
      return nullptr;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"ComputeStatistics: loaded %d data points for DCI [%u]", history->size(), dci.getId());
   std::vector<ProfileSample> samples;
   samples.reserve(history->size());
   // Milliseconds are cut to whole seconds, so two values from the same second get equal times;
   // RateOfChange leaves such pairs out.
   for (const ScoredDciValue &v : *history)
      samples.push_back(ProfileSample{static_cast<time_t>(v.timestamp / 1000), v.value});
   return ComputeAnomalyProfileStatistics(samples, start, end);
}

// Puts the facts first, then the hints, the statistics, the wanted structure and the guidelines.
// An empty description, unit or hint is dropped together with its heading. The statistics are only
// read; the caller keeps its reference.
std::string BuildPrompt(const DCItem &dci, const DataCollectionTarget &target, const SharedString &objectHint, json_t *statistics)
{
   std::string prompt = "You are analyzing a network monitoring metric to configure anomaly detection parameters.\n\n";
   prompt += "METRIC INFORMATION:\n";
   prompt += "- Name: " + UTF8(dci.getName().cstr()) + "\n";
   SharedString description = dci.getDescription();
   if (!description.isEmpty())
      prompt += "- Description: " + UTF8(description.cstr()) + "\n";
   SharedString unit = dci.getUnitName();
   if (!unit.isEmpty())
      prompt += "- Unit: " + UTF8(unit.cstr()) + "\n";
   prompt += "- Polling interval: " + std::to_string(dci.getEffectivePollingInterval()) + " seconds\n";
   prompt += "- Object: " + UTF8(target.getName()) + "\n\n";
   if (!objectHint.isEmpty())
      prompt += "OBJECT CONTEXT:\n" + UTF8(objectHint.cstr()) + "\n\n";
   SharedString itemHint = dci.getAIHint();
   if (!itemHint.isEmpty())
      prompt += "METRIC CONTEXT:\n" + UTF8(itemHint.cstr()) + "\n\n";
   // The text from json_dumps comes from malloc, hence free rather than MemFree below. On failure
   // it is null: the prompt then shows an empty object, and free accepts the null.
   char *statisticsText = json_dumps(statistics, JSON_INDENT(2));
   prompt += "COMPUTED STATISTICS FROM HISTORICAL DATA:\n";
   prompt += (statisticsText != nullptr) ? statisticsText : "{}";
   prompt += "\n\n";
   free(statisticsText);
   prompt += "Based on this data, provide anomaly detection parameters as a JSON object with the following structure:\n";
   prompt += PROMPT_TEMPLATE;
   prompt += PROMPT_GUIDELINES;
   return prompt;
}
// The JSON object of the answer: after a fence when there is one, from its
// first brace to the brace that closes it (or the end of the text).
json_t *ParseAnomalyProfileAnswer(const char *answer)
{
   const char *start = answer;
   // The longer mark is tried first, as the plain one would match it too. The offsets 7 and 3 are
   // the lengths of the two marks. Starting after the fence skips any introduction, including
   // braces in it.
   if (const char *fence = strstr(answer, "```json"))
      start = fence + 7;
   else if (const char *plain = strstr(answer, "```"))
      start = plain + 3;
   while ((*start == '\r') || (*start == '\n'))
      start++;
   const char *open = strchr(start, '{');
   if (open == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"ParseLLMResponse: no JSON object found in response");
      return nullptr;
   }
   const char *end = open;
   // Depth rises at each opening brace and falls at each closing one. For {"a":{"b":1}} followed
   // by more text it runs 1, 2, 1, 0 and stops there, so the trailing text is left out. An object
   // that is never closed runs to the end of the answer and fails in the parser.
   for (int depth = 0; *end != 0; end++)
   {
      if (*end == '{')
         depth++;
      else if ((*end == '}') && (--depth == 0))
      {
         // Moves past the closing brace, so that end - open is the full length of the object.
         end++;
         break;
      }
   }
   json_error_t error;
   // The length is passed because the object may be followed by other text instead of a
   // terminating zero. The result is a new reference for the caller to release.
   json_t *parsed = json_loadb(open, static_cast<size_t>(end - open), 0, &error);
   if (parsed == nullptr)
      ovlog_debug_tag(DEBUG_TAG, 5, L"ParseLLMResponse: failed to parse JSON at line %d: %hs", error.line, error.text);
   return parsed;
}
} // namespace

// Returns true only when the new profile has reached the database. Each earlier failure leaves the
// item's profile untouched. The call waits for the assistant's answer, so it belongs on a worker
// thread or in a scheduled task.
bool GenerateAnomalyProfile(const std::shared_ptr<DCItem> &dci, const std::shared_ptr<DataCollectionTarget> &target)
{
   ovlog_debug_tag(DEBUG_TAG, 4, L"GenerateAnomalyProfile: starting for DCI \"%ls\" [%u] on %ls [%u]", dci->getName().cstr(), dci->getId(),
                   target->getName(), target->getId());
   SharedString objectHint = target->getAIHint();
   // Taken once, so the end of the history range and the profile's generatedAt are the same
   // moment.
   time_t now = time(nullptr);
   json_t *statistics = ComputeStatistics(*target, *dci, now - PROFILE_HISTORY_SECONDS, now);
   if (statistics == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"GenerateAnomalyProfile: failed to compute statistics for DCI [%u]", dci->getId());
      return false;
   }
   std::string prompt = BuildPrompt(*dci, *target, objectHint, statistics);
   ovlog_debug_tag(DEBUG_TAG, 7, L"GenerateAnomalyProfile: LLM prompt length=%d", static_cast<int>(prompt.size()));

   char *answer = QueryAIAssistant(prompt.c_str(), nullptr, "analytical", false, 0);
   if (answer == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"GenerateAnomalyProfile: LLM query failed for DCI [%u]", dci->getId());
      json_decref(statistics);
      return false;
   }
   ovlog_debug_tag(DEBUG_TAG, 7, L"GenerateAnomalyProfile: LLM response: %hs", answer);
   json_t *parameters = ParseAnomalyProfileAnswer(answer);
   MemFree(answer);
   // json_is_object is false for null as well, and json_decref ignores null, so this branch also
   // covers an answer that could not be parsed.
   if (!json_is_object(parameters))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"GenerateAnomalyProfile: failed to parse LLM response for DCI [%u]", dci->getId());
      json_decref(parameters);
      json_decref(statistics);
      return false;
   }

   json_t *profile = json_object();
   // The set_new calls take over the reference of the fresh value, so nothing needs releasing
   // here.
   json_object_set_new(profile, "version", json_integer(1));
   json_object_set_new(profile, "generatedAt", json_integer(static_cast<json_int_t>(now)));
   for (const char *member : STATISTICS_MEMBERS)
   {
      // json_object_get only lends the value, and json_object_set adds a reference of its own.
      // That keeps the copied members alive after statistics and parameters are released below.
      if (json_t *value = json_object_get(statistics, member))
         json_object_set(profile, member, value);
   }
   for (const char *section : ANSWER_SECTIONS)
   {
      // A section missing from the answer is simply absent from the profile.
      if (json_t *value = json_object_get(parameters, section))
         json_object_set(profile, section, value);
   }
   json_decref(parameters);
   json_decref(statistics);

   // Both the profile and its time must be read before setAnomalyProfile replaces them, as the way
   // back after a failed save needs the pair.
   json_t *previous = dci->getAnomalyProfile();
   time_t previousTime = dci->getAnomalyProfileTimestamp();
   dci->setAnomalyProfile(profile);
   // Drops the local reference; the save below takes no profile argument and works from what the
   // item holds.
   json_decref(profile);
   // A profile that is not stored would be lost at the next start, and a
   // fresh one in memory would make the daily task's retry skip the item:
   // the item keeps what it had, and the failure is counted.
   if (!dci->saveAnomalyProfileToDatabase())
   {
      dci->restoreAnomalyProfile(previous, previousTime);
      ovlog_debug_tag(DEBUG_TAG, 4, L"GenerateAnomalyProfile: cannot store profile for DCI \"%ls\" [%u]", dci->getName().cstr(), dci->getId());
      return false;
   }
   // Releases the old profile once it is no longer needed; on the failure path it was passed to
   // restoreAnomalyProfile instead.
   json_decref(previous);
   ovlog_debug_tag(DEBUG_TAG, 4, L"GenerateAnomalyProfile: successfully generated profile for DCI \"%ls\" [%u]", dci->getName().cstr(),
                   dci->getId());
   return true;
}
