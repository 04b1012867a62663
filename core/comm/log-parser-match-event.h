// What every log parser's match posts the same way: the event's origin and
// time, the rule's tag and its capture groups as parameters. The receiver
// adds its own parameters and posts.
#pragma once

#include <ovcore-events-builder.h>
#include <ovlogparser.h>

void AddLogParserMatch(EventBuilder *event, const LogParserCallbackData &data, EventOrigin origin);
