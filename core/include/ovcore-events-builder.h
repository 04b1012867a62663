// The one way into event processing: a poster names the event code and the
// source object, adds parameters, tags and details, and posts. Posting
// checks the source object and the template, gives the event its ID and
// timestamps, lets a script see it when one is set, and queues it: on the
// global event queue that the event processor reads, or on a poster's own
// queue, released later with ResendEvents.
//
// Thread-safety: a builder belongs to the thread that made it; any thread
// may post. The builder owns its event until a successful post hands it to
// the queue. The observer is called on the posting thread.
#pragma once

#include "ovcore-events-codes.h"
#include "ovcore-events-event.h"
#include "ovcore-events-queue.h"

#include <ovqueue.h>
#include <ovstring.h>

#include <cstdint>
#include <functional>
#include <vector>

class InetAddress;
class MacAddress;
class OVCPMessage;
class OVSL_VM;
class StringMap;

// Read by the event processor; owns the events queued on it.
extern EventQueue g_eventQueue;

class EventBuilder
{
 public:
   // Object identifiers in event parameters.
   static constexpr const wchar_t *OBJECT_ID_FORMAT = L"0x%08X";
   // 64-bit values as 16 zero-filled hexadecimal digits, so that every bit
   // reaches the text.
   static constexpr const wchar_t *HEX_64BIT_FORMAT = L"0x%016llX";

   EventBuilder(uint32_t code, uint32_t sourceId);
   ~EventBuilder();
   EventBuilder(const EventBuilder &) = delete;
   EventBuilder &operator=(const EventBuilder &) = delete;

   // The texts are copied; a null value is the empty text.
   EventBuilder &param(const wchar_t *name, const wchar_t *value);
   // Numbers as the format (one conversion of that type) writes them, cut
   // to 63 characters.
   EventBuilder &param(const wchar_t *name, uint32_t value, const wchar_t *format = L"%u");
   EventBuilder &param(const wchar_t *name, int32_t value, const wchar_t *format = L"%d");
   EventBuilder &param(const wchar_t *name, uint64_t value, const wchar_t *format = L"%llu");
   EventBuilder &param(const wchar_t *name, int64_t value, const wchar_t *format = L"%lld");
   EventBuilder &param(const wchar_t *name, const InetAddress &address);
   EventBuilder &param(const wchar_t *name, const MacAddress &address);
   // count values from the int32 field countField, read from valuesBase on;
   // names from namesBase on when the message has that field, else
   // "parameter1" to "parameterN".
   EventBuilder &params(const OVCPMessage &msg, uint32_t valuesBase, uint32_t namesBase, uint32_t countField);
   // Every entry, in the map's order.
   EventBuilder &params(const StringMap &map);

   EventBuilder &origin(EventOrigin origin);
   // Seconds since 1970; the posting time when not given.
   EventBuilder &originTimestamp(int64_t timestamp);
   EventBuilder &dci(uint32_t dciId);
   EventBuilder &tag(const wchar_t *tag);
   // Each tag of the comma-separated list.
   EventBuilder &tags(const wchar_t *tagList);
   // Runs its main program with the event as "$event" before the event is
   // queued; the VM stays the caller's.
   EventBuilder &vm(OVSL_VM *vm);
   // Where post stores the new event's ID.
   EventBuilder &eventIdOutput(uint64_t *eventId);
   // Called with the event's severity and expanded message when processing
   // begins.
   EventBuilder &callback(std::function<void(int severity, const wchar_t *message)> callback);

   // On queue, or on the global event queue when null. False, with the
   // reason logged and no ID used, when the source object or the template
   // does not exist; the event then stays here.
   bool post(ObjectQueue<Event> *queue = nullptr, std::function<void(Event *)> callback = nullptr);

 private:
   Event *m_event;
   uint32_t m_code;
   OVSL_VM *m_vm;
   uint64_t *m_eventIdOutput;

   void runScript();
};

// An event without parameters on the global event queue; false as post
// answers.
bool PostSystemEvent(uint32_t eventCode, uint32_t sourceObjectId);

// Moves every event of the queue, in order, to the global event queue.
void ResendEvents(ObjectQueue<Event> *queue);

// Source of events the server raises about itself: the server cluster object
// when there is one, otherwise the management node (0 until objects exist).
uint32_t GetSystemEventSourceId();

// What tests see of a posted event, taken just before it is queued.
struct PostedEvent
{
   uint64_t id;
   uint32_t code;
   uint32_t sourceObjectId;
   std::vector<String> parameterNames;
   std::vector<String> parameterValues;
   uint32_t dciId;
   // A copy of the event's callback; may be empty.
   std::function<void(Event *)> callback;
};

// Sees every posted event; an empty function removes it.
void SetEventObserver(std::function<void(const PostedEvent &)> observer);
