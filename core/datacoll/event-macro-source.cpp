// The macro source of text expansion: the macros that read the alarm, the event and the DCI of
// an expansion, with the alarm's event read from the event log and the DCI found on its object
// at most once per expansion, and the %[...] macros that run scripts with all three.
#include "ovcore-datacoll-macros.h"

#include "ovcore-datacoll-info.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-events-alarms.h"
#include "ovcore-events-event.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-macro-source.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-status.h"

#include <ovlog.h>
#include <ovstrlist.h>
#include <ovtext.h>

namespace
{
constexpr const wchar_t *EVENT_MACRO_TAG = L"obj.macro";

// The descriptor of the object's item with that ID, or null when the
// object is no data collection target or has no such item.
std::shared_ptr<DCObjectInfo> FindItemDescriptor(const NetObj *object, uint32_t dciId)
{
   if (object == nullptr || !object->isDataCollectionTarget())
      return nullptr;
   std::shared_ptr<DCObject> item = static_cast<const DataCollectionOwner *>(object)->getDCObjectById(dciId, 0, true);
   return (item != nullptr) ? item->createDescriptor() : nullptr;
}

void AppendTime(time_t t, bool asText, StringBuffer *output)
{
   if (asText)
   {
      wchar_t buffer[TIMESTAMP_TEXT_SIZE];
      output->append(FormatTimestamp(t, buffer));
   }
   else
   {
      output->append(static_cast<int64_t>(t));
   }
}

class EventMacroSource : public TextMacroSource
{
 public:
   EventMacroSource(const std::shared_ptr<NetObj> &object, const Alarm *alarm, const Event *event,
                    const std::shared_ptr<DCObjectInfo> &dci)
       : m_object(object), m_alarm(alarm), m_event(event), m_dci(dci)
   {
   }

   void appendMacro(wchar_t macro, StringBuffer *output) override;
   bool appendEventParameter(int number, StringBuffer *output) override;
   void appendNamedParameter(const wchar_t *name, const wchar_t *defaultValue, const StringList *options,
                             StringBuffer *output) override;
   const wchar_t *eventParameter(const wchar_t *name) override;
   uint32_t eventSourceId() override;
   void appendScriptResult(const wchar_t *macro, StringBuffer *output) override;

 private:
   const Event *ensureEvent();
   // The given event or the one already loaded, without loading.
   const Event *eventAtHand() const { return (m_event != nullptr) ? m_event : m_loadedEvent.get(); }
   const DCObjectInfo *ensureDci();
   void appendEventField(wchar_t macro, StringBuffer *output);
   void appendAlarmText(bool key, StringBuffer *output) const;
   void appendDciText(bool description, StringBuffer *output);

   std::shared_ptr<NetObj> m_object;
   const Alarm *m_alarm;
   const Event *m_event;
   std::shared_ptr<DCObjectInfo> m_dci;
   bool m_eventLoadTried = false;
   std::unique_ptr<Event> m_loadedEvent;
   bool m_dciLookedUp = false;
   std::shared_ptr<DCObjectInfo> m_foundDci;
};

// The event the event macros read: the given one, else the alarm's source
// event, loaded from the event log at most once per expansion.
const Event *EventMacroSource::ensureEvent()
{
   if (m_event != nullptr || m_alarm == nullptr || m_eventLoadTried)
      return eventAtHand();
   m_eventLoadTried = true;
   m_loadedEvent.reset(LoadEventFromDatabase(m_alarm->getSourceEventId()));
   return m_loadedEvent.get();
}

// The given DCI, else the one the alarm or the given event names on its
// source object, looked up at most once per expansion.
const DCObjectInfo *EventMacroSource::ensureDci()
{
   if (m_dci != nullptr)
      return m_dci.get();
   if (!m_dciLookedUp)
   {
      m_dciLookedUp = true;
      uint32_t dciId = 0;
      uint32_t objectId = 0;
      if (m_alarm != nullptr)
      {
         dciId = m_alarm->getDciId();
         objectId = m_alarm->getSourceObject();
      }
      else if (m_event != nullptr)
      {
         dciId = m_event->getDciId();
         objectId = m_event->getSourceId();
      }
      if (dciId != 0)
         m_foundDci = FindItemDescriptor(FindObjectById(objectId).get(), dciId);
   }
   return m_foundDci.get();
}

void EventMacroSource::appendMacro(wchar_t macro, StringBuffer *output)
{
   switch (macro)
   {
      case L'A':
      case L'K':
         appendAlarmText(macro == L'K', output);
         break;
      case L'd':
      case L'D':
         appendDciText(macro == L'd', output);
         break;
      case L't':
      case L'T':
      {
         const Event *event = ensureEvent();
         AppendTime((event != nullptr) ? static_cast<time_t>(event->getTimestamp()) : time(nullptr), macro == L't', output);
         break;
      }
      case L'y':
         if (m_alarm != nullptr)
            output->append(m_alarm->getState());
         break;
      case L'Y':
         if (m_alarm != nullptr)
            output->append(m_alarm->getAlarmId());
         break;
      default:
         appendEventField(macro, output);
         break;
   }
}

// Macros that read the event; nothing without one (but %c gives "0").
void EventMacroSource::appendEventField(wchar_t macro, StringBuffer *output)
{
   const Event *event = ensureEvent();
   if (event == nullptr)
   {
      if (macro == L'c')
         output->append(L'0');
      return;
   }
   switch (macro)
   {
      case L'c':
         output->append(event->getCode());
         break;
      case L'E':
         output->append(event->getTagsAsList());
         break;
      case L'm':
         output->append(event->getMessage().cstr());
         break;
      case L'M':
         output->append(event->getCustomMessage().cstr());
         break;
      case L'N':
         output->append(event->getName());
         break;
      case L's':
         output->append(event->getSeverity());
         break;
      case L'S':
         output->append(GetStatusAsText(event->getSeverity(), false));
         break;
   }
}

void EventMacroSource::appendAlarmText(bool key, StringBuffer *output) const
{
   if (m_alarm != nullptr)
      output->append(key ? m_alarm->getKey().cstr() : m_alarm->getMessage().cstr());
   else if (m_event != nullptr)
      output->append(key ? m_event->getLastAlarmKey().cstr() : m_event->getLastAlarmMessage().cstr());
}

void EventMacroSource::appendDciText(bool description, StringBuffer *output)
{
   const DCObjectInfo *dci = ensureDci();
   if (dci == nullptr)
      return;
   if (description)
      output->append(dci->getDescription());
   else
      output->append(dci->getComments());
}

bool EventMacroSource::appendEventParameter(int number, StringBuffer *output)
{
   const Event *event = ensureEvent();
   if (event == nullptr)
      return false;
   const EventParameters &parameters = event->getParameters();
   if (number <= parameters.size())
      output->append(parameters.getValue(number - 1));
   return true;
}

const wchar_t *EventMacroSource::eventParameter(const wchar_t *name)
{
   const Event *event = ensureEvent();
   if (event == nullptr)
      return nullptr;
   int index = event->getParameters().indexOfNameIgnoreCase(name);
   return (index >= 0) ? event->getParameters().getValue(index) : nullptr;
}

void EventMacroSource::appendNamedParameter(const wchar_t *name, const wchar_t *defaultValue, const StringList *options,
                                            StringBuffer *output)
{
   const Event *event = ensureEvent();
   if (event == nullptr)
      return;
   const wchar_t *value = eventParameter(name);
   if (value == nullptr)
      value = (defaultValue != nullptr) ? defaultValue : L"";
   std::shared_ptr<DCObjectInfo> descriptor = (options != nullptr) ? DescriptorOfEventItem(m_dci, event, m_object.get()) : nullptr;
   if (descriptor != nullptr)
      output->append(FormatDCIValueWithOptions(*descriptor, value, options));
   else
      output->append(value);
}

uint32_t EventMacroSource::eventSourceId()
{
   const Event *event = eventAtHand();
   return (event != nullptr) ? event->getSourceId() : 0;
}

void EventMacroSource::appendScriptResult(const wchar_t *macro, StringBuffer *output)
{
   const Event *event = ensureEvent();
   if (m_object != nullptr)
      RunScriptMacro(macro, m_alarm, event, m_object, m_dci, output);
   else
      ovlog_debug_tag(EVENT_MACRO_TAG, 6, L"ExpandText: skipping script macro \"%ls\" - no object context", macro);
}

std::unique_ptr<TextMacroSource> MakeEventMacroSource(const std::shared_ptr<NetObj> &object, const Alarm *alarm, const Event *event,
                                                      const std::shared_ptr<DCObjectInfo> &dci)
{
   return std::make_unique<EventMacroSource>(object, alarm, event, dci);
}
} // namespace

void InstallEventMacroSource()
{
   SetTextMacroSourceFactory(MakeEventMacroSource);
}

std::shared_ptr<DCObjectInfo> DescriptorOfEventItem(const std::shared_ptr<DCObjectInfo> &given, const Event *event, const NetObj *object)
{
   if ((given != nullptr) || (event == nullptr) || (event->getDciId() == 0) || (object == nullptr) || !object->isDataCollectionTarget())
      return given;
   std::shared_ptr<DCObjectInfo> found = FindItemDescriptor(object, event->getDciId());
   if (found == nullptr)
      ovlog_debug_tag(EVENT_MACRO_TAG, 5, L"DCI ID is set to %u for event %ls [%llu] but no such DCI exists", event->getDciId(),
                      event->getName(), static_cast<unsigned long long>(event->getId()));
   return found;
}
