// Root-cause correlation: an event that follows from a condition already
// reported (the source in maintenance, the node down, the proxy's agent
// unreachable, the server without network) gets the ID of the event that
// reported it as its root event. Correlation also remembers on nodes and
// interfaces the events later ones are tied to.
//
// Thread-safety: any event processing thread; the remembered IDs are
// atomic. Events of one node are seen in order only when the queue
// selector keeps them on one worker.
#pragma once

#include <cstdint>
#include <memory>

class Event;
class NetObj;

// May set the event's root event ID and the remembered event IDs.
void CorrelateEvent(Event *event);
// The same with the event's source object already found (null when there is none).
void CorrelateEvent(Event *event, const std::shared_ptr<NetObj> &source);
