// Root-cause correlation of events. Until it is built no event gets a root
// event.
//
// Thread-safety: any event processing thread.
#pragma once

class Event;

// May set the event's root event ID.
void CorrelateEvent(Event *event);
