// What a standing check's run means: the verdict of the script's return
// value, the transition from the previous verdict under the cooldown and
// re-notify interval, and the payload text a fired or failed run leaves.
#include "ai-operator-instance.h"
#include "ovcore-ai-checks.h"

#include <ovjson.h>
#include <ovsl-hashmap.h>
#include <ovsl-value.h>

#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace
{
constexpr int HIGHEST_CHECK_SEVERITY = 4;
const char *const CHECK_SEVERITY_NAMES[] = {"normal", "warning", "minor", "major", "critical"};

std::string ValueText(OVSL_Value *value)
{
   const char *text = value->getValueAsMBString();
   return (text != nullptr) ? text : "";
}

// 0 to 4, or -1 for a value that names no severity.
int SeverityOf(OVSL_Value *value)
{
   if (value->isBoolean())
      return -1;
   if (value->isReal())
   {
      double truncated = std::trunc(value->getValueAsReal());
      return ((truncated >= 0) && (truncated <= HIGHEST_CHECK_SEVERITY)) ? static_cast<int>(truncated) : -1;
   }
   if (value->isInteger())
   {
      int64_t number = value->getValueAsInt64();
      return ((number >= 0) && (number <= HIGHEST_CHECK_SEVERITY)) ? static_cast<int>(number) : -1;
   }
   if (value->isStringType())
   {
      std::string name = ValueText(value);
      for (int severity = 0; severity <= HIGHEST_CHECK_SEVERITY; severity++)
         if (strcasecmp(name.c_str(), CHECK_SEVERITY_NAMES[severity]) == 0)
            return severity;
   }
   return -1;
}

AICheckResult FiredFromHashMap(OVSL_HashMap *map, const wchar_t *defaultTitle)
{
   AICheckResult result;
   result.verdict = AICheckVerdict::FIRED;
   OVSL_Value *title = map->get(L"title");
   result.title = ((title != nullptr) && !title->isNull()) ? ValueText(title) : std::string();
   if (result.title.empty())
      result.title = AIUtf8Text(defaultTitle);
   OVSL_Value *severity = map->get(L"severity");
   if ((severity != nullptr) && !severity->isNull())
   {
      result.severity = SeverityOf(severity);
      if (result.severity < 0)
         return AICheckError("invalid severity in check result (expected normal, warning, minor, major, critical, or 0..4)");
   }
   OVSL_Value *details = map->get(L"details");
   if ((details != nullptr) && !details->isNull())
      result.details = ValueText(details);
   return result;
}
} // namespace

AICheckResult AICheckError(const std::string &text)
{
   AICheckResult result;
   result.verdict = AICheckVerdict::ERROR;
   result.error = text;
   return result;
}

const char *AICheckVerdictName(AICheckVerdict verdict)
{
   switch (verdict)
   {
   case AICheckVerdict::QUIET:
      return "quiet";
   case AICheckVerdict::FIRED:
      return "fired";
   case AICheckVerdict::ERROR:
      return "error";
   default:
      return "never";
   }
}

char AICheckVerdictLetter(AICheckVerdict verdict)
{
   switch (verdict)
   {
   case AICheckVerdict::QUIET:
      return 'Q';
   case AICheckVerdict::FIRED:
      return 'F';
   case AICheckVerdict::ERROR:
      return 'E';
   default:
      return 'N';
   }
}

AICheckVerdict AICheckVerdictFromLetter(char letter)
{
   switch (letter)
   {
   case 'Q':
      return AICheckVerdict::QUIET;
   case 'F':
      return AICheckVerdict::FIRED;
   case 'E':
      return AICheckVerdict::ERROR;
   default:
      return AICheckVerdict::NEVER;
   }
}

AICheckResult EvaluateAICheckResult(OVSL_Value *value, const wchar_t *defaultTitle)
{
   if ((value == nullptr) || value->isNull())
      return AICheckResult();
   if (value->isBoolean())
      return value->isTrue() ? AICheckError("check returned true; return a string or a hash { title, severity, details } to fire")
                             : AICheckResult();
   if (value->isNumeric())
   {
      bool zero = value->isReal() ? (value->getValueAsReal() == 0) : (value->getValueAsInt64() == 0);
      return zero ? AICheckResult()
                  : AICheckError("check returned a non-zero number; return a string or a hash { title, severity, details } to fire");
   }
   if (value->isStringType())
   {
      AICheckResult result;
      result.title = ValueText(value);
      if (!result.title.empty())
         result.verdict = AICheckVerdict::FIRED;
      return result;
   }
   if (value->isHashMap())
      return FiredFromHashMap(value->getValueAsHashMap(), defaultTitle);
   return AICheckError("check returned a value of unsupported type (expected null, false, string, or hash)");
}

AICheckTransition EvaluateAICheckTransition(AICheckVerdict previous, int64_t lastFire, int64_t now, uint32_t cooldown,
                                            uint32_t renotifyInterval, AICheckVerdict current)
{
   if (current == AICheckVerdict::ERROR)
      return AICheckTransition::ERROR;
   int64_t sinceFire = now - lastFire;
   if ((current == AICheckVerdict::FIRED) && (previous != AICheckVerdict::FIRED))
      return ((lastFire == 0) || (sinceFire >= cooldown)) ? AICheckTransition::FIRED : AICheckTransition::SUPPRESSED;
   if (current == AICheckVerdict::FIRED)
      return ((renotifyInterval != 0) && (sinceFire >= renotifyInterval) && (sinceFire >= cooldown)) ? AICheckTransition::RENOTIFIED
                                                                                                     : AICheckTransition::NONE;
   if ((current == AICheckVerdict::QUIET) && (previous == AICheckVerdict::FIRED))
      return AICheckTransition::CLEARED;
   return AICheckTransition::NONE;
}

std::string BuildAICheckPayload(const AICheckResult &result)
{
   json_t *payload;
   if (result.verdict == AICheckVerdict::ERROR)
   {
      payload = json_pack("{s:s}", "error", result.error.c_str());
   }
   else
   {
      payload = json_pack("{s:s,s:i}", "title", result.title.c_str(), "severity", result.severity);
      if (!result.details.empty())
         json_object_set_new(payload, "details", json_string(result.details.c_str()));
   }
   char *text = json_dumps(payload, 0);
   std::string serialised = (text != nullptr) ? text : "{}";
   free(text);
   json_decref(payload);
   return serialised;
}
