// The syslog parser: the rule set of "SyslogParser" and the events its
// matches raise.
#include "configured-log-parser.h"
#include "log-parser-match-event.h"
#include "syslog-service.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-reference.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-status.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>

#include <ovarray.h>
#include <ovlog.h>
#include <ovlogparser.h>
#include <ovmutex.h>
#include <ovsrvflags.h>

#include <cstring>

// Feeds syslog messages to one static rule parser and turns its matches into posted events.
// MatchSyslogMessage maps a record's fields onto the parser's general arguments, and
// OnSyslogParserMatch reads them back under their syslog names. The parser is reached from several
// threads: the processing thread matches, a pool task checks absence rules, and a configuration
// change initialises it again.
static const int EVENT_REFERENCE_SYSLOG_PARSER = 5;

// Picks the object an event is raised on; 0 means no event. A known node is used unless it is
// unmanaged and the flag for such nodes is off. An unknown sender, if its messages are parsed at
// all, is charged to the cluster object or, when that id is 0, to the management node.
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
   // These pairs mirror the argument order in MatchSyslogMessage: the tag travels as source, the
   // facility as eventId and the sender's address as logName. Change both places together.
   event.param(L"repeatCount", data.repeatCount)
       .param(L"sourceAddress", data.logName)
       .param(L"severity", data.severity)
       .param(L"facility", data.eventId)
       .param(L"tag", data.source)
       .param(L"message", data.text);
   event.post();
}

// Filled by position, so the order must follow the struct's fields, and each text must keep its
// format specifier. StartSyslogServer watches the same name, "SyslogParser", for changes.
static const LogParserSetting s_syslogParserSetting = {L"SyslogParser",
                                                       'S',
                                                       SYSLOG_DEBUG_TAG,
                                                       L"Cannot initialize syslog parser (%ls)",
                                                       true,
                                                       L"Loaded %d absence state entries from database",
                                                       L"Syslog parser successfully created from config",
                                                       L"Saved %d absence state entries to database",
                                                       L"syslog"};
static ConfiguredLogParser s_syslogParser(s_syslogParserSetting, OnSyslogParserMatch);

void InitSyslogParser()
{
   s_syslogParser.init();
}

void ReinitializeSyslogParser()
{
   s_syslogParser.init();
}

void MatchSyslogMessage(const SyslogMessage &record, const wchar_t *tag, const wchar_t *text, bool *store)
{
   // The severity goes in as a single bit, not as a number: severity 0 becomes 1 and severity 3
   // becomes 8.
   s_syslogParser.matchEvent(tag, static_cast<uint32_t>(record.getFacility()), 1u << record.getSeverity(), text, 0,
                             record.getSourceObjectId(), 0, record.getSourceAddress().toString().cstr(), store, nullptr);
}

void CheckSyslogAbsenceRules()
{
   s_syslogParser.checkAbsenceRules();
}

void SaveSyslogAbsenceStateAtStop()
{
   s_syslogParser.saveAbsenceStateAtStop();
}

void DeleteSyslogParser()
{
   s_syslogParser.remove();
}

int64_t GetSyslogRuleCounter(const wchar_t *ruleName, bool matches)
{
   return s_syslogParser.getRuleCounter(ruleName, matches);
}

// Adds one reference at most, however many rules use the event, and leaves the list as it was when
// none does.
void GetSyslogParserEventReferences(uint32_t eventCode, ObjectArray<EventReference> *references)
{
   if (s_syslogParser.isUsingEvent(eventCode))
      references->add(new EventReference(EVENT_REFERENCE_SYSLOG_PARSER, 0, uuid(), nullptr, nullptr, 0, uuid(), nullptr));
}
