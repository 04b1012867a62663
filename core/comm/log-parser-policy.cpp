// The events a log parser policy's rules raise, read from its content with
// event names resolved through the event template registry.
#include "ovcore-comm-log-parser-policy.h"
#include "ovcore-events-templates.h"

#include <ovlog.h>
#include <ovlogparser.h>

#include <cstdlib>
#include <cstring>

// Builds temporary parsers from a copy of the policy's XML content for each query and asks them
// which events they use, so nothing is cached between calls and changed content shows in the next
// one.
static std::vector<std::unique_ptr<LogParser>> CreateParsers(const char *content)
{
   if (content == nullptr)
      return {};
   wchar_t errorText[1024];
   return LogParser::createFromXml(content, strlen(content), errorText, 1024, ResolveEventName);
}

void LogParserPolicy::getEventList(HashSet<uint32_t> *eventList) const
{
   char *content = copyContent();
   std::vector<std::unique_ptr<LogParser>> parsers = CreateParsers(content);
   // Missing content is not logged, only content that yields no parser.
   if ((content != nullptr) && parsers.empty())
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"LogParserPolicy::getEventList: Cannot create parser from %ls configuration", m_name);
   // The copy belongs to this method; free accepts the null of a policy without content.
   free(content);
   for (const std::unique_ptr<LogParser> &parser : parsers)
      parser->getEventList(eventList);
}

bool LogParserPolicy::isUsingEvent(uint32_t eventCode) const
{
   char *content = copyContent();
   std::vector<std::unique_ptr<LogParser>> parsers = CreateParsers(content);
   if ((content != nullptr) && parsers.empty())
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"LogParserPolicy::isUsingEvent: Cannot create parser from %ls configuration", m_name);
   free(content);
   // The empty test must come first, since front() on an empty vector is undefined.
   return !parsers.empty() && parsers.front()->isUsingEvent(eventCode);
}
