// An event: its memory from the event pool, its copies, source and zone, template, tags,
// parameters and last alarm, its message expanded with macros, and its client message.
#include "ovcore-events-event.h"
#include "event-memory.h"
#include "ovcore-objects-macros.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovsrvflags.h>

#include <cwchar>
#include <ctime>

// Builds an event and carries it from its template to the message sent to clients. An event takes
// its memory from the event pool, gets a source and zone, is initialised from a template and
// collects tags and parameters. Its message text is then expanded with macros from the message
// template, which is kept apart from the result. The expansion reads the event itself, so
// parameters must be in place before it, and it must come before prepareMessage, which sends the
// expanded text.
void *Event::operator new(size_t size)
{
   return AllocateEventMemory(size);
}

void Event::operator delete(void *memory, size_t size)
{
   FreeEventMemory(memory, size);
}

// The metadata choice is taken from the server flags once, so changing the flag later does not
// affect an event already made; a copy takes the choice of its source.
Event::Event()
    : m_id(0), m_rootId(0), m_code(0), m_severity(0), m_flags(0), m_origin(EventOrigin::SYSTEM), m_sourceId(0), m_zoneUIN(0), m_dciId(0),
      m_lastAlarmId(0), m_timestamp(0), m_originTimestamp(0), m_queueTime(0),
      m_collectProcessingMetadata((g_flags & AF_EVENT_PROCESSING_METADATA) != 0)
{
   m_name[0] = 0;
}

// The queue link starts afresh instead of being copied, so the copy does not share the source's
// place in a queue.
Event::Event(const Event &src)
    : EventQueueLink(), m_id(src.m_id), m_rootId(src.m_rootId), m_code(src.m_code), m_severity(src.m_severity), m_flags(src.m_flags),
      m_origin(src.m_origin), m_sourceId(src.m_sourceId), m_zoneUIN(src.m_zoneUIN), m_dciId(src.m_dciId), m_lastAlarmId(src.m_lastAlarmId),
      m_timestamp(src.m_timestamp), m_originTimestamp(src.m_originTimestamp), m_queueTime(src.m_queueTime), m_message(src.m_message),
      m_messageTemplate(src.m_messageTemplate), m_tags(src.m_tags), m_parameters(src.m_parameters), m_lastAlarmKey(src.m_lastAlarmKey),
      m_lastAlarmMessage(src.m_lastAlarmMessage), m_collectProcessingMetadata(src.m_collectProcessingMetadata),
      m_customMessage(src.m_customMessage)
{
   wcscpy(m_name, src.m_name);
   // Rule executions are owned through unique pointers, so the copy gets objects of its own.
   for (const std::unique_ptr<EventRuleExecution> &execution : src.m_ruleExecutions)
      m_ruleExecutions.push_back(std::make_unique<EventRuleExecution>(*execution));
}

static bool IsZonedClass(int objectClass)
{
   return (objectClass == OBJECT_SUBNET) || (objectClass == OBJECT_NODE) || (objectClass == OBJECT_INTERFACE) ||
          (objectClass == OBJECT_CLUSTER);
}

void Event::setSource(uint32_t objectId)
{
   // The temporary shared pointer lives until this statement ends, which keeps the object alive
   // for the whole inner call; the raw pointer is not stored there.
   setSource(objectId, FindObjectById(objectId).get());
}

// The id is kept even when no object is found. The zone is then 0, as it is for an object of a
// class without a zone.
void Event::setSource(uint32_t objectId, const NetObj *object)
{
   m_sourceId = objectId;
   m_zoneUIN = ((object != nullptr) && IsZonedClass(object->getObjectClass())) ? object->getZoneUIN() : 0;
}

void Event::initFromTemplate(const EventTemplate &t, uint64_t id)
{
   initFromTemplate(t, t.getMessage(), id);
}

// The message may differ from the template's own. Tags are added to those the event already has,
// and the timestamp is the time of this call.
void Event::initFromTemplate(const EventTemplate &t, const SharedString &message, uint64_t id)
{
   wcscpy(m_name, t.getName());
   m_timestamp = time(nullptr);
   m_id = id;
   m_code = t.getCode();
   m_severity = t.getSeverity();
   m_flags = t.getFlags();
   m_messageTemplate = message;
   addTags(t.getTags().cstr());
}

void Event::addTag(const wchar_t *tag)
{
   m_tags.insert(tag);
}

void Event::addTags(const wchar_t *tags)
{
   if ((tags == nullptr) || (*tags == 0))
      return;
   StringList list(tags, L",");
   for (const wchar_t *tag : list)
      addTag(tag);
}

void Event::setLastAlarm(const wchar_t *key, const wchar_t *message, uint32_t alarmId)
{
   m_lastAlarmKey = SharedString(key);
   m_lastAlarmMessage = SharedString(message);
   m_lastAlarmId = alarmId;
}

void Event::addParameter(const wchar_t *name, const wchar_t *value)
{
   m_parameters.add(name, value);
}

// Names match without regard to case, so setting "rate" after "Rate" changes the existing
// parameter and adds no second one. An empty or null name is ignored.
void Event::setNamedParameter(const wchar_t *name, const wchar_t *value)
{
   if ((name == nullptr) || (*name == 0))
      return;
   int index = m_parameters.indexOfNameIgnoreCase(name);
   if (index != -1)
      m_parameters.replace(index, nullptr, value);
   else
      addParameter(name, value);
}

void Event::setParameter(int index, const wchar_t *name, const wchar_t *value)
{
   if (index < 0)
      return;
   // Fills the gap with empty parameters. With one parameter present and index 3, two empties go
   // in at 1 and 2, and the new one is then added at 3.
   while (m_parameters.size() < index)
      addParameter(L"", L"");
   if (index == m_parameters.size())
      addParameter(name, value);
   else
      m_parameters.replace(index, name, value);
}

// Joins the tags with commas, the form addTags splits.
String Event::getTagsAsList() const
{
   StringBuffer list;
   for (const std::wstring &tag : m_tags)
   {
      if (!list.isEmpty())
         list.append(L",");
      list.append(tag.c_str());
   }
   return list;
}

String Event::expandText(const wchar_t *text, const Alarm *alarm) const
{
   if (text == nullptr)
      return String();
   return expandText(text, FindObjectById(m_sourceId), alarm);
}

String Event::expandText(const wchar_t *text, const std::shared_ptr<NetObj> &source, const Alarm *alarm, bool runScriptMacros) const
{
   // A missing source is not an error: the text is still expanded, without an object to draw on.
   if (source == nullptr)
      ovlog_debug_tag(L"event.macro", 4, L"Event::expandText: source object [%u] not found, expanding without object context", m_sourceId);
   return ExpandText(text, source, alarm, this, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, runScriptMacros);
}

// Without a message template the object lookup is skipped and the current message stays.
void Event::expandMessageText()
{
   if (!m_messageTemplate.isNull())
      expandMessageText(FindObjectById(m_sourceId));
}

void Event::expandMessageText(const std::shared_ptr<NetObj> &source)
{
   if (!m_messageTemplate.isNull())
      m_message = SharedString(expandText(m_messageTemplate.cstr(), source, nullptr));
}

// Writes one record in a fixed order that the reader must share. With two parameters, the values
// take base + 8 and 9, the names base + 10 and 11, and the DCI id base + 12.
void Event::prepareMessage(OVCPMessage *msg) const
{
   msg->setField(VID_NUM_RECORDS, static_cast<uint32_t>(1));
   msg->setField(VID_EVENT_ORIGIN, static_cast<int16_t>(0));
   msg->setField(VID_LIST_BASE, m_id);
   msg->setField(VID_LIST_BASE + 1, m_code);
   msg->setField(VID_LIST_BASE + 2, static_cast<uint32_t>(m_timestamp));
   msg->setField(VID_LIST_BASE + 3, m_sourceId);
   msg->setField(VID_LIST_BASE + 4, static_cast<int16_t>(m_severity));
   msg->setField(VID_LIST_BASE + 5, m_message.cstr());
   msg->setField(VID_LIST_BASE + 6, getTagsAsList());
   uint32_t count = static_cast<uint32_t>(m_parameters.size());
   msg->setField(VID_LIST_BASE + 7, count);
   uint32_t fieldId = VID_LIST_BASE + 8;
   for (uint32_t i = 0; i < count; i++)
      msg->setField(fieldId++, m_parameters.getValue(i));
   for (uint32_t i = 0; i < count; i++)
      msg->setField(fieldId++, m_parameters.getName(i));
   // Its position moves with the number of parameters, so a reader needs the count at base + 7 to
   // find it.
   msg->setField(fieldId, m_dciId);
}
