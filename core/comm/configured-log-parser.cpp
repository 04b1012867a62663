// A receiver's log parser made from its rule set in the configuration: re-created with the
// old counters, matching under its lock, and its absence state checked and saved in turn.
#include "configured-log-parser.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-templates.h>

#include <ovdb.h>
#include <ovlog.h>

#include <cstdlib>
#include <cstring>

static const int LOG_PARSER_ABSENCE_CHECKS_PER_SAVE = 5;

void ConfiguredLogParser::init()
{
   LockGuard guard(m_lock);
   char *xml = ConfigReadCLOBUTF8(m_setting.configName, "<parser></parser>");
   wchar_t errorText[256] = L"";
   std::vector<std::unique_ptr<LogParser>> parsers = LogParser::createFromXml(xml, strlen(xml), errorText, 256, ResolveEventName);
   free(xml);
   if (parsers.empty())
   {
      ovlog_write_tag(OVLOG_ERROR, m_setting.debugTag, m_setting.errorFormat, errorText);
      if (!m_setting.failedLoadKeepsParser)
         m_parser.reset();
      return;
   }
   std::unique_ptr<LogParser> parser = std::move(parsers[0]);
   parser->setCallback(m_callback);
   if (m_parser != nullptr)
   {
      parser->restoreCounters(*m_parser);
   }
   else
   {
      int count = LoadLogParserAbsenceState(parser.get(), m_setting.parserType);
      if (count >= 0)
         ovlog_debug_tag(m_setting.debugTag, 3, m_setting.loadedFormat, count);
   }
   m_parser = std::move(parser);
   ovlog_debug_tag(m_setting.debugTag, 3, L"%ls", m_setting.createdText);
}

void ConfiguredLogParser::matchEvent(const wchar_t *source, uint32_t eventId, uint32_t severity, const wchar_t *text, uint64_t recordId,
                                     uint32_t objectId, time_t timestamp, const wchar_t *logName, bool *store, const StringMap *metadata)
{
   LockGuard guard(m_lock);
   if (m_parser != nullptr)
      m_parser->matchEvent(source, eventId, severity, text, recordId, objectId, timestamp, logName, store, metadata);
}

// Caller holds the lock.
void ConfiguredLogParser::saveAbsenceState(db_handle_t *hdb)
{
   int count = SaveLogParserAbsenceState(hdb, *m_parser, m_setting.parserType);
   if ((count >= 0) && (m_setting.savedFormat != nullptr))
      ovlog_debug_tag(m_setting.debugTag, 5, m_setting.savedFormat, count);
}

void ConfiguredLogParser::checkAbsenceRules()
{
   LockGuard guard(m_lock);
   if (m_parser != nullptr)
      m_parser->checkAbsenceRules(time(nullptr));
   if (++m_absenceCheckCount < LOG_PARSER_ABSENCE_CHECKS_PER_SAVE)
      return;
   m_absenceCheckCount = 0;
   if (m_parser == nullptr)
      return;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   saveAbsenceState(hdb);
   DBConnectionPoolReleaseConnection(hdb);
}

void ConfiguredLogParser::saveAbsenceStateAtStop()
{
   LockGuard guard(m_lock);
   if (m_parser == nullptr)
      return;
   int count = SaveLogParserAbsenceStateAtStop(*m_parser, m_setting.parserType, m_setting.debugTag, m_setting.what);
   if ((count >= 0) && (m_setting.savedFormat != nullptr))
      ovlog_debug_tag(m_setting.debugTag, 5, m_setting.savedFormat, count);
}

void ConfiguredLogParser::remove()
{
   LockGuard guard(m_lock);
   m_parser.reset();
}

bool ConfiguredLogParser::isUsingEvent(uint32_t eventCode)
{
   LockGuard guard(m_lock);
   return (m_parser != nullptr) && m_parser->isUsingEvent(eventCode);
}

int64_t ConfiguredLogParser::getRuleCounter(const wchar_t *ruleName, bool matches)
{
   LockGuard guard(m_lock);
   const LogParserRule *rule = (m_parser != nullptr) ? m_parser->findRuleByName(ruleName) : nullptr;
   if (rule == nullptr)
      return -1;
   return static_cast<int64_t>(matches ? rule->getMatchCount() : rule->getCheckCount());
}
