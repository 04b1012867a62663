// Matching records against the rules. Each rule keeps one match block and
// its JIT-compiled pattern, since the caller serialises matching and a
// receiver runs every record through every rule.
#define PCRE2_CODE_UNIT_WIDTH 32
#include "ovlogparser.h"

#include <pcre2.h>

#include <cwchar>

// Runs log records through compiled PCRE2 patterns and keeps the counts that go with them. A rule
// takes over its pattern when built and reads the named groups from it once, through the table
// walked here, where each entry is a group number in one 32-bit unit followed by the name.
// matchEvent then drives match, recordPresence and countRepeat for each rule and calls the
// callback last. The match block is reused, so a rule cannot run two matches at once.
static std::vector<std::pair<String, int>> GroupNames(const pcre2_code *code)
{
   uint32_t count = 0, entrySize = 0;
   PCRE2_SPTR table = nullptr;
   pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &count);
   pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
   pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
   std::vector<std::pair<String, int>> names;
   for (uint32_t i = 0; i < count; i++)
   {
      PCRE2_SPTR entry = table + i * entrySize;
      names.emplace_back(String(reinterpret_cast<const wchar_t *>(entry + 1)), static_cast<int>(entry[0]));
   }
   return names;
}

LogParserRule::LogParserRule(const wchar_t *name, const wchar_t *pattern, void *compiledPattern, const LogParserRuleOptions &options)
    : m_name(name), m_pattern(pattern), m_compiledPattern(compiledPattern), m_options(options)
{
   auto *code = static_cast<pcre2_code *>(compiledPattern);
   // The result can be ignored: without JIT code pcre2_match falls back to its interpreter.
   pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
   // Sized from the pattern, so there is an offset pair for every group that match looks up.
   m_matchData = pcre2_match_data_create_from_pattern(code, nullptr);
   m_groupNames = GroupNames(code);
}

LogParserRule::~LogParserRule()
{
   pcre2_match_data_free(static_cast<pcre2_match_data *>(m_matchData));
   pcre2_code_free(static_cast<pcre2_code *>(m_compiledPattern));
}

bool LogParserRule::match(const wchar_t *text, std::vector<std::pair<String, String>> *captureGroups)
{
   m_checkCount++;
   auto *matchData = static_cast<pcre2_match_data *>(m_matchData);
   int rc = pcre2_match(static_cast<pcre2_code *>(m_compiledPattern), reinterpret_cast<PCRE2_SPTR>(text), wcslen(text), 0, 0, matchData,
                        nullptr);
   // Errors are negative as well as "no match", so a text PCRE2 refuses, such as one with invalid
   // code points, counts as checked but not matched.
   if (rc < 0)
      return false;
   m_matchCount++;
   PCRE2_SIZE *offsets = pcre2_get_ovector_pointer(matchData);
   for (const std::pair<String, int> &group : m_groupNames)
   {
      // Group n has its bounds at 2n and 2n + 1. For "ERROR (?<code>\d+)" on "ERROR 42", group 1
      // has 6 and 8, giving "42". A group that took no part is reported with an empty value.
      PCRE2_SIZE start = offsets[2 * group.second], end = offsets[2 * group.second + 1];
      captureGroups->emplace_back(group.first, (start == PCRE2_UNSET) ? String() : String(text + start, end - start));
   }
   return true;
}

int LogParserRule::countRepeat(time_t now)
{
   if (m_options.repeatInterval == 0)
      return 1;
   m_recentMatches.push_back(now);
   // With an interval of 60, matches at 100, 130 and 160 give 2 at 160, as 100 <= 160 - 60 drops
   // the first. The entry just added is later than the limit, so the deque never runs empty.
   while (m_recentMatches.front() <= now - static_cast<time_t>(m_options.repeatInterval))
      m_recentMatches.pop_front();
   return static_cast<int>(m_recentMatches.size());
}

void LogParserRule::takeOverCounters(const LogParserRule &previous)
{
   m_checkCount = previous.m_checkCount;
   m_matchCount = previous.m_matchCount;
   m_recentMatches = previous.m_recentMatches;
   // Replaces the whole map, so state loaded into this rule before the takeover is lost.
   if (isAbsenceRule())
      m_absenceStates = previous.m_absenceStates;
}

bool LogParser::matchEvent(const wchar_t *source, uint32_t eventId, uint32_t severity, const wchar_t *text, uint64_t recordId,
                           uint32_t objectId, time_t timestamp, const wchar_t *logName, bool *store, const StringMap *metadata)
{
   time_t when = (timestamp != 0) ? timestamp : time(nullptr);
   bool matched = false;
   for (const std::unique_ptr<LogParserRule> &rule : m_rules)
   {
      std::vector<std::pair<String, String>> captureGroups;
      if (!rule->match(text, &captureGroups))
         continue;
      matched = true;
      // Only ever cleared, never set, so the caller must start it at true.
      if (!rule->storesMatches())
         *store = false;
      // A match on an absence rule only notes that the object is alive; it raises no event and
      // leaves the repeat count alone.
      if (rule->isAbsenceRule())
      {
         rule->recordPresence(objectId, when);
         continue;
      }
      // Counted before the event check, so the interval stays correct even while no callback is
      // set.
      int repeatCount = rule->countRepeat(when);
      if (rule->getEventCode() == 0 || !m_callback)
         continue;
      m_callback(LogParserCallbackData{rule->getEventCode(), rule->getEventTag(), text, source, eventId, severity, recordId, objectId, when,
                                       logName, captureGroups, repeatCount, metadata});
   }
   return matched;
}

void LogParser::restoreCounters(const LogParser &previous)
{
   for (const std::unique_ptr<LogParserRule> &rule : m_rules)
   {
      const LogParserRule *old = previous.findRuleByName(rule->getName());
      if (old != nullptr)
         rule->takeOverCounters(*old);
   }
}
