// The Windows event parser: the rule set of "WindowsEventParser" and the
// events its matches raise, with the event data of the record's XML as
// parameters.
#include "configured-log-parser.h"
#include "log-parser-match-event.h"
#include "windows-event-service.h"

#include <ovcore-comm-windows-events.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-reference.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-status.h>
#include <ovcore-objects-lookup.h>

#include <ovarray.h>
#include <ovlog.h>
#include <ovsrvflags.h>

static const int EVENT_REFERENCE_WINDOWS_EVENT_PARSER = 6;

static void OnWindowsEventParserMatch(const LogParserCallbackData &data)
{
   ovlog_debug_tag(WINEVT_DEBUG_TAG, 7, L"Windows event message matched, capture group count = %d, repeat count = %d",
                   static_cast<int>(data.captureGroups.size()), data.repeatCount);
   std::shared_ptr<NetObj> node = FindObjectById(data.objectId, OBJECT_NODE);
   if ((node == nullptr) || ((node->getStatus() == STATUS_UNMANAGED) && !(g_flags & AF_TRAPS_FROM_UNMANAGED_NODES)))
      return;
   EventBuilder event(data.eventCode, node->getId());
   AddLogParserMatch(&event, data, EventOrigin::WINDOWS_EVENT);
   if (*data.source != 0)
      event.param(L"wevtSource", data.source)
          .param(L"wevtId", data.eventId)
          .param(L"wevtLevel", data.severity)
          .param(L"wevtRecordId", data.recordId);
   event.param(L"repeatCount", data.repeatCount);
   if (data.metadata != nullptr)
      event.params(*data.metadata);
   event.post();
}

static const LogParserSetting s_windowsEventParserSetting = {L"WindowsEventParser",
                                                             'W',
                                                             WINEVT_DEBUG_TAG,
                                                             L"Cannot initialize Windows event parser (%ls)",
                                                             true,
                                                             L"Loaded %d Windows event absence state entries from database",
                                                             L"Windows event parser successfully created from config",
                                                             nullptr,
                                                             L"Windows event"};
static ConfiguredLogParser s_windowsEventParser(s_windowsEventParserSetting, OnWindowsEventParserMatch);

void InitWindowsEventParser()
{
   s_windowsEventParser.init();
}

// The level goes to the rules as the agent sent it.
void MatchWindowsEvent(const WindowsEvent &event, uint64_t recordId, const StringMap *attributes, bool *store)
{
   s_windowsEventParser.matchEvent(event.eventSource(), static_cast<uint32_t>(event.eventCode()), static_cast<uint32_t>(event.severity()),
                                   event.message().c_str(), recordId, event.nodeId(), event.originTimestamp(), event.logName(), store,
                                   attributes);
}

void CheckWindowsEventAbsenceRules()
{
   s_windowsEventParser.checkAbsenceRules();
}

void SaveWindowsEventAbsenceStateAtStop()
{
   s_windowsEventParser.saveAbsenceStateAtStop();
}

void DeleteWindowsEventParser()
{
   s_windowsEventParser.remove();
}

void GetWindowsEventParserEventReferences(uint32_t eventCode, ObjectArray<EventReference> *references)
{
   if (s_windowsEventParser.isUsingEvent(eventCode))
      references->add(new EventReference(EVENT_REFERENCE_WINDOWS_EVENT_PARSER, 0, uuid(), nullptr, nullptr, 0, uuid(), nullptr));
}
