// Log parsers as rule files describe them: each parser watches one log
// and holds rules, each a regular expression and the event a matching
// line raises. This part reads the rule file and tells which events its
// rules raise; matching lines against the rules comes later.
//
// Rule file (UTF-8 XML): one <parser> element as the root, or a root
// holding several:
//   <parser name="web"><file>/var/log/app.log</file><rules>
//     <rule name="errors"><match>ERROR (.*)</match><event>APP_ERROR</event></rule>
//   </rules></parser>
// An event is a name the caller's resolver maps to its code, or a number.
// A rule without <event> raises nothing.
//
// Thread-safety: a parser is read-only once created and may be shared.
#pragma once

#include <ovhash.h>
#include <ovstring.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// True with the code for a known event name.
typedef std::function<bool(const wchar_t *name, uint32_t *code)> LogParserEventResolver;

class LogParserRule
{
 public:
   LogParserRule(const wchar_t *name, const wchar_t *pattern, void *compiledPattern, uint32_t eventCode);
   ~LogParserRule();
   LogParserRule(const LogParserRule &) = delete;
   LogParserRule &operator=(const LogParserRule &) = delete;

   const wchar_t *getName() const { return m_name.cstr(); }
   const wchar_t *getPattern() const { return m_pattern.cstr(); }
   // 0: the rule raises no event.
   uint32_t getEventCode() const { return m_eventCode; }

 private:
   String m_name;
   String m_pattern;
   void *m_compiledPattern; // pcre2_code, owned
   uint32_t m_eventCode;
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

   // The codes of the events the rules raise.
   void getEventList(HashSet<uint32_t> *eventList) const;
   bool isUsingEvent(uint32_t eventCode) const;

 private:
   String m_name;
   String m_fileName;
   std::vector<std::unique_ptr<LogParserRule>> m_rules;
};
