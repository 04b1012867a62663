// Event templates: for every event code its name, default severity, flags,
// message with macros and tags, kept in memory under three indexes (code,
// name, GUID) and in table event_cfg, edited by clients and by the
// configuration import.
//
// Thread-safety: any thread. One writer-preferring lock guards the three
// indexes; lookups hand out shared pointers, and a change replaces the
// template by a changed copy only once its row is saved, so a holder keeps
// a consistent template and a failed save leaves memory as it was.
#pragma once

#include <ovsharedstring.h>
#include <ovuuid.h>

#include <jansson.h>

#include <cstdint>
#include <memory>

class OVCPMessage;
struct db_handle_t;
struct db_result_t;

constexpr size_t MAX_EVENT_NAME = 64;

// Template flag: events are written to the event log.
#define EF_LOG 0x0001
// Template flag: events are not announced to client sessions.
#define EF_DO_NOT_MONITOR 0x0002

class EventTemplate
{
 public:
   // The columns of LoadEventTemplates' query, in its order.
   EventTemplate(db_result_t *result, int row);
   // A new template with a new GUID; the fields as modifyFromMessage reads them.
   EventTemplate(uint32_t code, const OVCPMessage &request);
   // A new template with a new GUID; flags default to EF_LOG.
   EventTemplate(uint32_t code, const json_t *json);

   uint32_t getCode() const { return m_code; }
   const uuid &getGuid() const { return m_guid; }
   const wchar_t *getName() const { return m_name; }
   int32_t getSeverity() const { return m_severity; }
   uint32_t getFlags() const { return m_flags; }
   // Null when the template has none.
   const SharedString &getMessage() const { return m_message; }
   const SharedString &getDescription() const { return m_description; }
   // The comma-separated list; null when the template has none.
   const SharedString &getTags() const { return m_tags; }

   void modifyFromMessage(const OVCPMessage &request);
   // Changes only what the JSON carries; code and GUID never change.
   void modifyFromJson(const json_t *json);

   void fillMessage(OVCPMessage *msg, uint32_t base) const;
   json_t *toJson() const;
   json_t *toExportRecord() const;
   bool saveToDatabase(db_handle_t *hdb) const;

 private:
   uuid m_guid;
   uint32_t m_code;
   wchar_t m_name[MAX_EVENT_NAME];
   int32_t m_severity;
   uint32_t m_flags;
   SharedString m_message;
   SharedString m_description;
   SharedString m_tags;

   void setName(const wchar_t *name);
};

// False, with the reason logged, when event_cfg cannot be read; takes no
// lock (start-up, or inside ReloadEvents).
bool LoadEventTemplates();
// Empties the indexes and loads them again.
void ReloadEvents();

// Null when no template has the code.
std::shared_ptr<EventTemplate> FindEventTemplateByCode(uint32_t code);
// Counts every change of the indexes, so that a thread's copies of what it
// found can tell when to look again.
uint64_t GetEventTemplateChangeCount();

// A template as the threads that post events keep it: the template, and
// its message in a text of the thread's own, whose reference count the
// events of other threads do not change.
struct PostingTemplate
{
   std::shared_ptr<EventTemplate> eventTemplate;
   SharedString message;
};
// The calling thread's copy for the code, found again after any change of
// the templates; null when no template has the code. Valid until the
// thread's next call.
const PostingTemplate *FindEventTemplateForPosting(uint32_t code);
// By GUID when the text is a GUID some template carries, else by name; null
// when neither finds one.
std::shared_ptr<EventTemplate> FindEventTemplate(const wchar_t *nameOrGuid);
// A number naming an existing template's code, else the code of the
// template FindEventTemplate finds, else defaultCode.
uint32_t EventCodeFromName(const wchar_t *name, uint32_t defaultCode);
// The event name resolver of log parser rules: the code of the template
// FindEventTemplate finds; false when there is none.
bool ResolveEventName(const wchar_t *name, uint32_t *code);
// The template's name into buffer (room for MAX_EVENT_NAME characters);
// false, and "UNKNOWN_EVENT" there, when no template has the code.
bool EventNameFromCode(uint32_t code, wchar_t *buffer);

json_t *GetEventTemplatesAsJson();
// The count in VID_NUM_EVENTS, each template from VID_LIST_BASE, ten fields each.
void GetEventTemplates(OVCPMessage *response);
// Appends the template's export record; nothing when no template has the code.
void CreateEventTemplateExportRecord(json_t *array, uint32_t code);

// The changes answer client result codes. On success oldValue and newValue
// hold the template's JSON before and after (oldValue null for a new one,
// the caller owns both); on any failure both are null and nothing changed.
uint32_t UpdateEventTemplate(const OVCPMessage &request, OVCPMessage *response, json_t **oldValue, json_t **newValue);
uint32_t CreateEventTemplateFromJson(const json_t *json, json_t **newValue);
uint32_t ModifyEventTemplateFromJson(uint32_t code, const json_t *json, json_t **oldValue, json_t **newValue);
uint32_t DeleteEventTemplate(uint32_t code);
