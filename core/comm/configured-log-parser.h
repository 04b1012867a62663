// A receiver's log parser whose rule set is a long configuration value
// (the syslog, the Windows event and the OpenTelemetry log parser), behind
// one recursive lock that serialises matching, re-creation, the absence
// check and its save. A rule set that does not load leaves the syslog and
// Windows event parsers in force, so a mistyped change does not silence
// every rule until it is corrected; the OpenTelemetry log receiver runs
// without a parser then. A new parser carries on with the counters of the
// one it replaces; the first one reads the saved absence state.
#pragma once

#include "log-parser-absence-state.h"

#include <ovlogparser.h>
#include <ovmutex.h>
#include <ovstring.h>

#include <memory>

// What tells one parser from another, its log lines included.
struct LogParserSetting
{
   const wchar_t *configName; // the long value holding the rules
   char parserType;           // of its rows in lp_absence_state
   const wchar_t *debugTag;
   const wchar_t *errorFormat;  // the line of a rule set that does not load, with the reason
   bool failedLoadKeepsParser;  // else such a rule set leaves no parser
   const wchar_t *loadedFormat; // the count of absence states read
   const wchar_t *createdText;  // a parser made from the rules
   const wchar_t *savedFormat;  // the count of absence states saved; null: not logged
   const wchar_t *what;         // whose state a failed save at stop was
};

class ConfiguredLogParser
{
 public:
   ConfiguredLogParser(const LogParserSetting &setting, LogParserMatchCallback callback) : m_setting(setting), m_callback(callback) {}

   void init();
   // LogParser::matchEvent; matches nothing without a parser.
   void matchEvent(const wchar_t *source, uint32_t eventId, uint32_t severity, const wchar_t *text, uint64_t recordId, uint32_t objectId,
                   time_t timestamp, const wchar_t *logName, bool *store, const StringMap *metadata);
   // Every fifth check also saves the absence state.
   void checkAbsenceRules();
   void saveAbsenceStateAtStop();
   void remove();
   // Whether a rule raises the event.
   bool isUsingEvent(uint32_t eventCode);
   // The named rule's check count, or its match count; -1 without a parser
   // or such a rule.
   int64_t getRuleCounter(const wchar_t *ruleName, bool matches);

 private:
   const LogParserSetting &m_setting;
   LogParserMatchCallback m_callback;
   Mutex m_lock;
   std::unique_ptr<LogParser> m_parser;
   int m_absenceCheckCount = 0;

   void saveAbsenceState(db_handle_t *hdb);
};
