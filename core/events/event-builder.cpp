// Events are made and posted through here: parameters in their formats, origin, tags and
// item, the source checked and the template applied at posting, and an observer told.
#include "ovcore-events-builder.h"
#include "ovcore-events-event-script.h"
#include "ovcore-events-log-counters.h"
#include "ovcore-events-templates.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"

#include <ovcp.h>
#include <ovinetaddr.h>
#include <ovlog.h>
#include <ovmacaddr.h>
#include <ovmutex.h>
#include <ovsl-vm.h>
#include <ovstrmap.h>

#include <algorithm>
#include <charconv>
#include <atomic>
#include <cwchar>

#define DEBUG_TAG L"event.proc"

// Receives the events that are posted without a queue of their own, and those passed on by
// ResendEvents.
EventQueue g_eventQueue;

// Guards s_observer and stays held while the observer runs, so once SetEventObserver returns, the
// previous observer is no longer being called.
static Mutex s_observerLock;
static std::function<void(const PostedEvent &)> s_observer;
// Read without the lock, so that posting without an observer takes no lock.
static std::atomic<bool> s_observed{false};

// The source object is looked up once, at posting, where the zone is taken
// from it: nothing reads the zone before.
EventBuilder::EventBuilder(uint32_t code, uint32_t sourceId) : m_event(new Event()), m_code(code), m_vm(nullptr), m_eventIdOutput(nullptr)
{
   m_event->setSource(sourceId, nullptr);
}

EventBuilder::~EventBuilder()
{
   // Frees an event that was never posted or was rejected; after a successful post the pointer is
   // null and this does nothing.
   delete m_event;
}

EventBuilder &EventBuilder::param(const wchar_t *name, const wchar_t *value)
{
   m_event->addParameter(name, (value != nullptr) ? value : L"");
   return *this;
}

// The text of a number as swprintf writes it in the format. A threshold
// event carries five numbers, so the decimal form of the type's own
// format and the object identifier form are written without it.
template <typename T> static const wchar_t *FormatNumber(wchar_t (&text)[64], const wchar_t *format, const wchar_t *decimalFormat, T value)
{
   if (wcscmp(format, decimalFormat) == 0)
   {
      // The longest 64-bit value takes 20 characters, sign included, so 24 are enough. to_chars
      // writes no terminator, which is why one is added after the copy.
      char digits[24];
      char *end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
      std::copy(digits, end, text);
      text[end - digits] = 0;
      return text;
   }
   // Only 32-bit types have the identifier form; a 64-bit value in any format but its decimal one
   // goes to swprintf.
   if constexpr (sizeof(T) == sizeof(uint32_t))
   {
      if (wcscmp(format, EventBuilder::OBJECT_ID_FORMAT) == 0)
      {
         static const wchar_t HEX_DIGITS[] = L"0123456789ABCDEF";
         uint32_t id = static_cast<uint32_t>(value);
         text[0] = L'0';
         text[1] = L'x';
         // Takes four bits at a time from the top: for 0x1A3 the shifts 28 to 12 give zeros, then
         // 8, 4 and 0 give 1, A and 3, so the text is "0x000001A3".
         for (int i = 0; i < 8; i++)
            text[2 + i] = HEX_DIGITS[(id >> (28 - 4 * i)) & 0xF];
         text[10] = 0;
         return text;
      }
   }
   // The format must hold a single conversion that fits the type of the value, as nothing checks
   // it before this call.
   swprintf(text, 64, format, value);
   return text;
}

EventBuilder &EventBuilder::param(const wchar_t *name, uint32_t value, const wchar_t *format)
{
   wchar_t text[64];
   return param(name, FormatNumber(text, format, L"%u", value));
}

EventBuilder &EventBuilder::param(const wchar_t *name, int32_t value, const wchar_t *format)
{
   wchar_t text[64];
   return param(name, FormatNumber(text, format, L"%d", value));
}

EventBuilder &EventBuilder::param(const wchar_t *name, uint64_t value, const wchar_t *format)
{
   wchar_t text[64];
   return param(name, FormatNumber(text, format, L"%llu", value));
}

EventBuilder &EventBuilder::param(const wchar_t *name, int64_t value, const wchar_t *format)
{
   wchar_t text[64];
   return param(name, FormatNumber(text, format, L"%lld", value));
}

EventBuilder &EventBuilder::param(const wchar_t *name, const InetAddress &address)
{
   return param(name, address.toString().cstr());
}

EventBuilder &EventBuilder::param(const wchar_t *name, const MacAddress &address)
{
   return param(name, address.toString().cstr());
}

EventBuilder &EventBuilder::params(const OVCPMessage &msg, uint32_t valuesBase, uint32_t namesBase, uint32_t countField)
{
   int32_t count = ReadListCount(msg, countField);
   // The first name field decides for the whole list: without it, no names are read and the values
   // are called parameter1, parameter2 and so on.
   bool named = msg.isFieldExist(namesBase);
   for (int32_t i = 0; i < count; i++)
   {
      wchar_t *value = msg.getFieldAsString(valuesBase + i);
      wchar_t *name = named ? msg.getFieldAsString(namesBase + i) : nullptr;
      // The generated name is a temporary that lives until the param call ends, so its text is
      // valid there. A null value becomes an empty string in param.
      param((name != nullptr) ? name : String::format(L"parameter%d", i + 1).cstr(), value);
      MemFree(name);
      MemFree(value);
   }
   return *this;
}

EventBuilder &EventBuilder::params(const StringMap &map)
{
   for (const KeyValuePair<const wchar_t> &entry : map)
      param(entry.key, entry.value);
   return *this;
}

EventBuilder &EventBuilder::origin(EventOrigin origin)
{
   m_event->setOrigin(origin);
   return *this;
}

EventBuilder &EventBuilder::originTimestamp(int64_t timestamp)
{
   m_event->setOriginTimestamp(timestamp);
   return *this;
}

EventBuilder &EventBuilder::dci(uint32_t dciId)
{
   m_event->setDciId(dciId);
   return *this;
}

EventBuilder &EventBuilder::tag(const wchar_t *tag)
{
   m_event->addTag(tag);
   return *this;
}

EventBuilder &EventBuilder::tags(const wchar_t *tagList)
{
   m_event->addTags(tagList);
   return *this;
}

EventBuilder &EventBuilder::vm(OVSL_VM *vm)
{
   m_vm = vm;
   return *this;
}

EventBuilder &EventBuilder::eventIdOutput(uint64_t *eventId)
{
   m_eventIdOutput = eventId;
   return *this;
}

EventBuilder &EventBuilder::callback(std::function<void(int severity, const wchar_t *message)> callback)
{
   // Wraps the callback so that it gets the severity and message read from the event at the time
   // of the call, not those at building time.
   m_event->setCallback([callback = std::move(callback)](Event *event) { callback(event->getSeverity(), event->getMessage().cstr()); });
   return *this;
}

// A failed script is only logged: the event is posted all the same, with whatever the script had
// changed by then.
void EventBuilder::runScript()
{
   SetEventScriptGlobal(m_vm, m_event);
   if (!m_vm->run())
      ovlog_debug_tag(DEBUG_TAG, 6, L"EventBuilder::post: Script execution error (%ls)", m_vm->getErrorText());
}

static void TellObserver(const Event &event)
{
   if (!s_observed)
      return;
   LockGuard lock(s_observerLock);
   // Checked again under the lock, because the observer may have been removed after the flag was
   // read.
   if (!s_observer)
      return;
   // The observer gets its own copy of names and values, paired by index, so it may keep them
   // after the event itself is gone.
   PostedEvent posted{event.getId(), event.getCode(), event.getSourceId(), {}, {}, event.getDciId(), event.getCallback()};
   for (int i = 0; i < event.getParameters().size(); i++)
   {
      posted.parameterNames.emplace_back(event.getParameters().getName(i));
      posted.parameterValues.emplace_back(event.getParameters().getValue(i));
   }
   s_observer(posted);
}

namespace
{
// Carries the event into the object lookup and the verdict back out, since the callback takes only
// a plain pointer.
struct SourceCheck
{
   Event *event;
   bool usable;
};
} // namespace

// An object whose deletion has begun takes no new events, as when it has
// already left the index. Read without a reference to the object: the
// reference's count is a line that the processing threads change for the
// same object.
static void TakeUsableSource(const NetObj &object, void *context)
{
   auto *check = static_cast<SourceCheck *>(context);
   check->usable = !object.isDeleteInitiated();
   if (check->usable)
      check->event->setSource(object.getId(), &object);
}

// Checks the source, then the template, and only then completes the event and queues it. On false
// the builder still owns the event; on true the queue has it and the builder must not be used
// again.
bool EventBuilder::post(ObjectQueue<Event> *queue, std::function<void(Event *)> callback)
{
   uint32_t sourceId = m_event->getSourceId();
   // Starts as unusable, so a source ID of 0 or one that is not found is rejected without the
   // callback having run.
   SourceCheck check{m_event, false};
   if (sourceId != 0)
      ReadObjectById(sourceId, TakeUsableSource, &check);
   if (!check.usable)
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"EventBuilder::post: invalid event source object ID %u for event with code %u and origin %d", sourceId,
                      m_code, static_cast<int>(m_event->getOrigin()));
      return false;
   }
   const PostingTemplate *eventTemplate = FindEventTemplateForPosting(m_code);
   if (eventTemplate == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"EventBuilder::post: event with code %u not defined", m_code);
      return false;
   }

   // The ID is drawn after both checks, so a rejected event uses none up.
   m_event->initFromTemplate(*eventTemplate->eventTemplate, eventTemplate->message, CreateUniqueEventId());
   if (m_eventIdOutput != nullptr)
      *m_eventIdOutput = m_event->getId();
   // Zero means that the builder was given no origin time; the event's own timestamp then stands
   // in for it.
   if (m_event->getOriginTimestamp() == 0)
      m_event->setOriginTimestamp(m_event->getTimestamp());
   // Runs after the template is applied, so the script works on an event that has its ID, and
   // before the observer and the queue see the result.
   if (m_vm != nullptr)
      runScript();
   if (callback)
      m_event->setCallback(std::move(callback));

   // Has to come before the put: once queued, the event belongs to the processing side and may be
   // gone at any moment.
   TellObserver(*m_event);
   if (queue != nullptr)
      queue->put(m_event);
   else
      g_eventQueue.put(m_event);
   // Gives up ownership, so that the destructor does not delete an event that is now in the queue.
   m_event = nullptr;
   return true;
}

bool PostSystemEvent(uint32_t eventCode, uint32_t sourceObjectId)
{
   return EventBuilder(eventCode, sourceObjectId).post();
}

// Passes the events on in their order until the queue yields null or the stop marker. They are
// already complete, so they keep their IDs and skip the source check, the template and the
// observer.
void ResendEvents(ObjectQueue<Event> *queue)
{
   for (Event *event = queue->get(); (event != nullptr) && (event != ObjectQueue<Event>::stopMarker()); event = queue->get())
      g_eventQueue.put(event);
}

uint32_t GetSystemEventSourceId()
{
   return (g_serverClusterObjectId != 0) ? g_serverClusterObjectId : g_dwMgmtNode;
}

void SetEventObserver(std::function<void(const PostedEvent &)> observer)
{
   LockGuard lock(s_observerLock);
   s_observer = std::move(observer);
   // Derived from the stored function, so setting an empty observer turns observation off and
   // posting goes back to taking no lock.
   s_observed = static_cast<bool>(s_observer);
}
