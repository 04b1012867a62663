// What a log parser's match adds to the event it raises: the origin and its time, the rule's
// tag, and the capture groups as named parameters.
#include "log-parser-match-event.h"

void AddLogParserMatch(EventBuilder *event, const LogParserCallbackData &data, EventOrigin origin)
{
   event->origin(origin).originTimestamp(data.timestamp);
   if (*data.eventTag != 0)
      event->tag(data.eventTag);
   for (const auto &[name, value] : data.captureGroups)
      event->param(name.cstr(), value.cstr());
}
