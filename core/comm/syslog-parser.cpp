// The syslog parser: the rule set of "SyslogParser", the events its
// matches raise, and the state of its absence rules in lp_absence_state.
#include "log-parser-absence-state.h"
#include "log-parser-match-event.h"
#include "syslog-service.h"

#include <ovcore-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-reference.h>
#include <ovcore-events-templates.h>
#include <ovcore-nodes-node.h>
#include <ovcore-object-classes.h>
#include <ovcore-object-status.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>
#include <ovcore-server.h>

#include <ovlog.h>
#include <ovlogparser.h>
#include <ovmutex.h>
#include <ovsrvflags.h>

#include <cstring>

static const int ABSENCE_CHECKS_PER_SAVE = 5;
static const char PARSER_TYPE = 'S';
static const int EVENT_REFERENCE_SYSLOG_PARSER = 5;

static Mutex s_parserLock;
static std::unique_ptr<LogParser> s_parser;
static int s_absenceCheckCount = 0;

static uint32_t EventSource(uint32_t objectId)
{
   std::shared_ptr<NetObj> node = FindObjectById(objectId, OBJECT_NODE);
   if (node != nullptr)
   {
      if ((node->getStatus() == STATUS_UNMANAGED) && !(g_flags & AF_TRAPS_FROM_UNMANAGED_NODES))
         return 0;
      return node->getId();
   }
   if (!g_syslogSettings.parseUnknownSourceMessages)
      return 0;
   return (g_serverClusterObjectId != 0) ? g_serverClusterObjectId : g_dwMgmtNode;
}

static void OnSyslogParserMatch(const LogParserCallbackData &data)
{
   ovlog_debug_tag(SYSLOG_DEBUG_TAG, 7, L"Syslog message matched, capture group count = %d, repeat count = %d",
                   static_cast<int>(data.captureGroups.size()), data.repeatCount);
   uint32_t source = EventSource(data.objectId);
   if (source == 0)
      return;
   EventBuilder event(data.eventCode, source);
   AddLogParserMatch(&event, data, EventOrigin::SYSLOG);
   event.param(L"repeatCount", data.repeatCount)
       .param(L"sourceAddress", data.logName)
       .param(L"severity", data.severity)
       .param(L"facility", data.eventId)
       .param(L"tag", data.source)
       .param(L"message", data.text);
   event.post();
}

// A rule set that does not load leaves the one in force, so a mistyped
// change does not silence every rule until it is corrected.
void InitSyslogParser()
{
   LockGuard guard(s_parserLock);
   char *xml = ConfigReadCLOBUTF8(L"SyslogParser", "<parser></parser>");
   wchar_t errorText[256] = L"";
   std::vector<std::unique_ptr<LogParser>> parsers = LogParser::createFromXml(xml, strlen(xml), errorText, 256, ResolveEventName);
   free(xml);
   if (parsers.empty())
   {
      ovlog_write_tag(OVLOG_ERROR, SYSLOG_DEBUG_TAG, L"Cannot initialize syslog parser (%ls)", errorText);
      return;
   }
   std::unique_ptr<LogParser> parser = std::move(parsers[0]);
   parser->setCallback(OnSyslogParserMatch);
   if (s_parser != nullptr)
   {
      parser->restoreCounters(*s_parser);
   }
   else
   {
      int count = LoadLogParserAbsenceState(parser.get(), PARSER_TYPE);
      if (count >= 0)
         ovlog_debug_tag(SYSLOG_DEBUG_TAG, 3, L"Loaded %d absence state entries from database", count);
   }
   s_parser = std::move(parser);
   ovlog_debug_tag(SYSLOG_DEBUG_TAG, 3, L"Syslog parser successfully created from config");
}

void ReinitializeSyslogParser()
{
   InitSyslogParser();
}

void MatchSyslogMessage(const SyslogMessage &record, const wchar_t *tag, const wchar_t *text, bool *store)
{
   LockGuard guard(s_parserLock);
   if (s_parser == nullptr)
      return;
   s_parser->matchEvent(tag, static_cast<uint32_t>(record.getFacility()), 1u << record.getSeverity(), text, 0, record.getSourceObjectId(),
                        0, record.getSourceAddress().toString().cstr(), store, nullptr);
}

// Caller holds the parser lock.
static void SaveAbsenceStateLocked(db_handle_t *hdb)
{
   int count = SaveLogParserAbsenceState(hdb, *s_parser, PARSER_TYPE);
   if (count >= 0)
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 5, L"Saved %d absence state entries to database", count);
}

void CheckSyslogAbsenceRules()
{
   LockGuard guard(s_parserLock);
   if (s_parser != nullptr)
      s_parser->checkAbsenceRules(time(nullptr));
   if (s_absenceCheckCount++ >= ABSENCE_CHECKS_PER_SAVE - 1)
   {
      if (s_parser != nullptr)
      {
         db_handle_t *hdb = DBConnectionPoolAcquireConnection();
         SaveAbsenceStateLocked(hdb);
         DBConnectionPoolReleaseConnection(hdb);
      }
      s_absenceCheckCount = 0;
   }
}

void SaveSyslogAbsenceStateAtStop()
{
   LockGuard guard(s_parserLock);
   if (s_parser == nullptr)
      return;
   int count = SaveLogParserAbsenceStateAtStop(*s_parser, PARSER_TYPE, SYSLOG_DEBUG_TAG, L"syslog");
   if (count >= 0)
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 5, L"Saved %d absence state entries to database", count);
}

void DeleteSyslogParser()
{
   LockGuard guard(s_parserLock);
   s_parser.reset();
}

void GetSyslogParserEventReferences(uint32_t eventCode, ObjectArray<EventReference> *references)
{
   LockGuard guard(s_parserLock);
   if ((s_parser != nullptr) && s_parser->isUsingEvent(eventCode))
      references->add(new EventReference(EVENT_REFERENCE_SYSLOG_PARSER, 0, uuid(), nullptr, nullptr, 0, uuid(), nullptr));
}
