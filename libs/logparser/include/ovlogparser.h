// Log parsers as rule files describe them: each parser watches one log
// and holds rules, each a regular expression and the event a matching
// record raises. A parser matches records against its rules, counts checks
// and matches per rule, and keeps the state of its absence rules: rules
// that raise their event when no matching record arrived for a while.
//
// Rule file (UTF-8 XML): one <parser> element as the root, or a root
// holding several:
//   <parser name="web"><file>/var/log/app.log</file><rules>
//     <rule name="errors"><match>ERROR (?<code>\d+)</match><event tag="app">APP_ERROR</event></rule>
//     <rule name="noise" store="false"><match>DEBUG</match></rule>
//     <rule name="bursts"><match>retry</match><repeatInterval>60</repeatInterval><event>APP_RETRY</event></rule>
//     <rule name="heartbeat" guid="..."><match>alive</match><absence>300</absence><event>APP_SILENT</event></rule>
//   </rules></parser>
// An event is a name the caller's resolver maps to its code, or a number.
// A rule without <event> raises nothing. store="false" keeps a matching
// record out of storage. A repeat interval (seconds) makes the rule report
// how often it matched within the interval. An absence rule (period in
// seconds) raises its event per object that sent no matching record for
// that long; its guid names its state across reloads and restarts.
//
// Thread-safety: matching, the absence check and the state calls change the
// parser; the caller serialises them. The rule list is fixed once created.
#pragma once

#include <ovhash.h>
#include <ovstrmap.h>
#include <ovstring.h>
#include <ovuuid.h>

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// True with the code for a known event name.
typedef std::function<bool(const wchar_t *name, uint32_t *code)> LogParserEventResolver;

// What a matching rule (or an absence rule that fired) reports. Texts are
// never null; they live until the callback returns.
struct LogParserCallbackData
{
   uint32_t eventCode;
   const wchar_t *eventTag; // empty when the rule has none
   const wchar_t *text;
   const wchar_t *source;
   uint32_t eventId;  // facility or event id given to the match
   uint32_t severity; // level bits given to the match
   uint64_t recordId;
   uint32_t objectId;
   time_t timestamp;
   const wchar_t *logName;
   const std::vector<std::pair<String, String>> &captureGroups; // named groups in pattern order
   int repeatCount;        // 0 for an absence rule
   const StringMap *metadata; // null when the match had none
};

typedef std::function<void(const LogParserCallbackData &data)> LogParserMatchCallback;

struct LogParserRuleOptions
{
   uuid guid;
   uint32_t eventCode = 0; // 0: the rule raises no event
   String eventTag;
   bool storeMatches = true;
   uint32_t repeatInterval = 0; // seconds
   uint32_t absencePeriod = 0;  // seconds; 0: not an absence rule
};

class LogParserRule
{
 public:
   struct AbsenceState
   {
      time_t lastMatchTime;
      time_t lastAlertTime;
   };

   // Takes over the compiled pattern (a pcre2_code).
   LogParserRule(const wchar_t *name, const wchar_t *pattern, void *compiledPattern, const LogParserRuleOptions &options);
   ~LogParserRule();
   LogParserRule(const LogParserRule &) = delete;
   LogParserRule &operator=(const LogParserRule &) = delete;

   const wchar_t *getName() const { return m_name.cstr(); }
   const wchar_t *getPattern() const { return m_pattern.cstr(); }
   const uuid &getGuid() const { return m_options.guid; }
   uint32_t getEventCode() const { return m_options.eventCode; }
   const wchar_t *getEventTag() const { return m_options.eventTag.cstr(); }
   bool storesMatches() const { return m_options.storeMatches; }
   bool isAbsenceRule() const { return m_options.absencePeriod != 0; }
   uint64_t getCheckCount() const { return m_checkCount; }
   uint64_t getMatchCount() const { return m_matchCount; }

   // True on a match, with the named groups filled.
   bool match(const wchar_t *text, std::vector<std::pair<String, String>> *captureGroups);
   // Matches so far within the repeat interval ending at now, this one included.
   int countRepeat(time_t now);
   void recordPresence(uint32_t objectId, time_t when);
   // Objects silent for the absence period since their last match or alert;
   // each is marked alerted at now.
   std::vector<uint32_t> takeAbsentObjects(time_t now);
   void setAbsenceState(uint32_t objectId, const AbsenceState &state) { m_absenceStates[objectId] = state; }
   const std::map<uint32_t, AbsenceState> &getAbsenceStates() const { return m_absenceStates; }
   void takeOverCounters(const LogParserRule &previous);

 private:
   String m_name;
   String m_pattern;
   void *m_compiledPattern; // pcre2_code, owned
   void *m_matchData;       // pcre2_match_data, owned
   std::vector<std::pair<String, int>> m_groupNames;
   LogParserRuleOptions m_options;
   uint64_t m_checkCount = 0;
   uint64_t m_matchCount = 0;
   std::deque<time_t> m_recentMatches;
   std::map<uint32_t, AbsenceState> m_absenceStates;
};

class LogParser
{
 public:
   LogParser(const wchar_t *name, const wchar_t *fileName);

   // The parsers of a rule file, in file order; empty with the reason in
   // errorText (size in characters) when the file does not parse, a rule
   // has no valid expression or names an unknown event.
   static std::vector<std::unique_ptr<LogParser>> createFromXml(const char *xml, size_t length, wchar_t *errorText, size_t errorSize,
                                                                const LogParserEventResolver &resolveEvent);

   const wchar_t *getName() const { return m_name.cstr(); }
   const wchar_t *getFileName() const { return m_fileName.cstr(); }
   const std::vector<std::unique_ptr<LogParserRule>> &getRules() const { return m_rules; }
   void addRule(std::unique_ptr<LogParserRule> rule) { m_rules.push_back(std::move(rule)); }
   const LogParserRule *findRuleByName(const wchar_t *name) const;

   // The codes of the events the rules raise.
   void getEventList(HashSet<uint32_t> *eventList) const;
   bool isUsingEvent(uint32_t eventCode) const;

   void setCallback(LogParserMatchCallback callback) { m_callback = std::move(callback); }

   // Runs the record through every rule; the callback hears each matching
   // rule that raises an event, and a matching rule that keeps its records
   // out of storage clears *store. A timestamp of 0 is the current time.
   // True when a rule matched.
   bool matchEvent(const wchar_t *source, uint32_t eventId, uint32_t severity, const wchar_t *text, uint64_t recordId, uint32_t objectId,
                   time_t timestamp, const wchar_t *logName, bool *store, const StringMap *metadata);
   // The callback hears every object an absence rule finds silent.
   void checkAbsenceRules(time_t now);

   // A reloaded parser carries on with the counters and absence state of
   // the rules of the same name in the previous one.
   void restoreCounters(const LogParser &previous);
   // State of an absence rule, by GUID; a GUID no absence rule has is ignored.
   void loadAbsenceState(const uuid &ruleGuid, uint32_t objectId, time_t lastMatchTime, time_t lastAlertTime);
   void forEachAbsenceState(
       const std::function<void(const uuid &ruleGuid, uint32_t objectId, time_t lastMatchTime, time_t lastAlertTime)> &visit) const;

 private:
   String m_name;
   String m_fileName;
   std::vector<std::unique_ptr<LogParserRule>> m_rules;
   LogParserMatchCallback m_callback;
};
