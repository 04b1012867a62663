// The part of root-cause correlation that knows the classes above events:
// what ties an event of a node or an access point to the node down, the
// proxy's agent unreachable or the server without network, and what such
// events leave on nodes and interfaces for later ones. The nodes install
// it at start-up; until then events correlate with maintenance only.
//
// Thread-safety: installed on the start-up thread before events flow; it
// is called from any event processing thread.
#pragma once

class Event;
class NetObj;

// May set the event's root event ID and the IDs remembered on the source.
using ObjectEventCorrelator = void (*)(NetObj &source, Event *event);

void SetObjectEventCorrelator(ObjectEventCorrelator correlator);
