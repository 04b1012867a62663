// The template registry: three indexes over the same shared templates under
// one writer-preferring lock. A change is made on a copy and enters the
// indexes only once its row is saved.
#include "ovcore-events-templates.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-ids.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <atomic>
#include <cwchar>
#include <cwctype>
#include <map>
#include <string>
#include <unordered_map>

// Keeps the event templates in memory, found by code, name or GUID, and carries changes through to
// the database and to client sessions. Lookups take the read lock and hand out shared references
// that outlive it. Creating and modifying go the same way under the write lock: check the name,
// build a new object, then Commit saves it, indexes it, describes it as JSON and notifies clients.
// Deleting removes the row first and the index entries after. A change counter lets others notice
// that the indexes have moved on.
#define DEBUG_TAG L"event.db"

// Notification codes of CMD_EVENT_DB_UPDATE.
static const int16_t EVENT_DB_TEMPLATE_CHANGED = 13;
static const int16_t EVENT_DB_TEMPLATE_DELETED = 14;

// The system rights that let a user see event configuration changes.
static const uint64_t EVENT_CONFIGURATION_RIGHTS = 0x70;
// Sessions flagged so, or terminating, are not told.
static const uint32_t EVENT_NOTIFICATION_EXCLUDED_FLAGS = 0x1 | 0x2000;

// Guards the three indexes, which must hold the same set of templates. Enter, Leave, CheckName,
// Commit and the functions ending in Locked take no lock themselves and count on the caller
// holding it.
static WritePreferringRWLock s_lock;
static std::unordered_map<uint32_t, std::shared_ptr<EventTemplate>> s_byCode;
static std::unordered_map<std::wstring, std::shared_ptr<EventTemplate>> s_byName;
static std::map<uuid, std::shared_ptr<EventTemplate>> s_byGuid;

// Changed after the indexes, under the writer's lock.
static std::atomic<uint64_t> s_templateChanges{0};

static void Enter(const std::shared_ptr<EventTemplate> &t)
{
   s_byCode[t->getCode()] = t;
   s_byName[t->getName()] = t;
   s_byGuid[t->getGuid()] = t;
   s_templateChanges.fetch_add(1, std::memory_order_release);
}

// The caller must hold its own reference to the template: the erasures may drop the last one in
// the indexes while its name and GUID are still being read.
static void Leave(const EventTemplate &t)
{
   s_byCode.erase(t.getCode());
   s_byName.erase(t.getName());
   s_byGuid.erase(t.getGuid());
   s_templateChanges.fetch_add(1, std::memory_order_release);
}

// The old one has to leave first. Code and GUID are the same in both, so leaving afterwards would
// erase the new entries, and without leaving at all a renamed template would still be found under
// its old name.
static void Replace(const std::shared_ptr<EventTemplate> &old, const std::shared_ptr<EventTemplate> &changed)
{
   Leave(*old);
   Enter(changed);
}

static std::shared_ptr<EventTemplate> ByCodeLocked(uint32_t code)
{
   auto it = s_byCode.find(code);
   return (it != s_byCode.end()) ? it->second : nullptr;
}

// Text that parses as a GUID is tried as one first; if no template has it, the same text is still
// looked up as a name.
static std::shared_ptr<EventTemplate> FindLocked(const wchar_t *nameOrGuid)
{
   uuid guid = uuid::parse(nameOrGuid);
   if (!guid.isNull())
   {
      auto it = s_byGuid.find(guid);
      if (it != s_byGuid.end())
         return it->second;
   }
   auto it = s_byName.find(nameOrGuid);
   return (it != s_byName.end()) ? it->second : nullptr;
}

// Takes no lock itself; ReloadEvents calls it with the write lock held. Rows are added to what the
// indexes already hold, so a reload empties them first.
bool LoadEventTemplates()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT event_code,description,event_name,guid,severity,flags,message,tags FROM event_cfg");
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Unable to load event templates from database");
      return false;
   }
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
      Enter(std::make_shared<EventTemplate>(result, row));
   DBFreeResult(result);
   return true;
}

// Readers wait until the rows are read again, so they do not see the indexes half filled.
// Templates already handed out stay valid through their shared references.
void ReloadEvents()
{
   s_lock.writeLock();
   s_byCode.clear();
   s_byName.clear();
   s_byGuid.clear();
   s_templateChanges.fetch_add(1, std::memory_order_release);
   LoadEventTemplates();
   s_lock.unlock();
}

// Compare the count for a difference, not for a number of changes: replacing one template adds
// two, one for leaving and one for entering.
uint64_t GetEventTemplateChangeCount()
{
   return s_templateChanges.load(std::memory_order_acquire);
}

// The reference may be used after the unlock, since a later change replaces the registered object
// with an altered copy and leaves this one as it was.
std::shared_ptr<EventTemplate> FindEventTemplateByCode(uint32_t code)
{
   s_lock.readLock();
   std::shared_ptr<EventTemplate> t = ByCodeLocked(code);
   s_lock.unlock();
   return t;
}

std::shared_ptr<EventTemplate> FindEventTemplate(const wchar_t *nameOrGuid)
{
   s_lock.readLock();
   std::shared_ptr<EventTemplate> t = FindLocked(nameOrGuid);
   s_lock.unlock();
   return t;
}

// Digits only, and few enough to be a code.
static bool IsEventCodeText(const wchar_t *text, uint32_t *code)
{
   // Turns away empty text, and also the leading spaces and signs that wcstoull would accept.
   if (!iswdigit(*text))
      return false;
   wchar_t *end;
   unsigned long long value = wcstoull(text, &end, 10);
   // Rejects trailing characters as in "12a" and values above 4294967295. A number too long for
   // wcstoull comes back as its maximum and fails the same test.
   if ((*end != 0) || (value > UINT32_MAX))
      return false;
   *code = static_cast<uint32_t>(value);
   return true;
}

// Digits count as a code when a template has that code; otherwise the text is looked up as a GUID
// or name, so a template named "1234" can still be found. A null name or no match gives the
// default.
uint32_t EventCodeFromName(const wchar_t *name, uint32_t defaultCode)
{
   if (name == nullptr)
      return defaultCode;
   uint32_t code;
   if (IsEventCodeText(name, &code) && (FindEventTemplateByCode(code) != nullptr))
      return code;
   std::shared_ptr<EventTemplate> t = FindEventTemplate(name);
   return (t != nullptr) ? t->getCode() : defaultCode;
}

// Takes a name or GUID but not a code in digits. On failure the caller's code is left untouched.
bool ResolveEventName(const wchar_t *name, uint32_t *code)
{
   std::shared_ptr<EventTemplate> eventTemplate = FindEventTemplate(name);
   if (eventTemplate == nullptr)
      return false;
   *code = eventTemplate->getCode();
   return true;
}

// The buffer must have room for MAX_EVENT_NAME characters. It is filled even when the code is
// unknown, and the result tells the two cases apart.
bool EventNameFromCode(uint32_t code, wchar_t *buffer)
{
   std::shared_ptr<EventTemplate> t = FindEventTemplateByCode(code);
   wcscpy(buffer, (t != nullptr) ? t->getName() : L"UNKNOWN_EVENT");
   return t != nullptr;
}

json_t *GetEventTemplatesAsJson()
{
   json_t *list = json_array();
   s_lock.readLock();
   for (const auto &entry : s_byCode)
      json_array_append_new(list, entry.second->toJson());
   s_lock.unlock();
   return list;
}

// The count and the entries are written under one read lock, so they agree. The order is that of
// the hash map and carries no meaning.
void GetEventTemplates(OVCPMessage *response)
{
   s_lock.readLock();
   response->setField(VID_NUM_EVENTS, static_cast<uint32_t>(s_byCode.size()));
   uint32_t base = VID_LIST_BASE;
   for (const auto &entry : s_byCode)
   {
      entry.second->fillMessage(response, base);
      base += 10;
   }
   s_lock.unlock();
}

void CreateEventTemplateExportRecord(json_t *array, uint32_t code)
{
   s_lock.readLock();
   std::shared_ptr<EventTemplate> t = ByCodeLocked(code);
   if (t != nullptr)
      json_array_append_new(array, t->toExportRecord());
   s_lock.unlock();
}

// Lays the template out like the first entry of the GetEventTemplates list.
static void NotifyTemplateChange(const EventTemplate &t)
{
   OVCPMessage msg(CMD_EVENT_DB_UPDATE, 0);
   msg.setField(VID_NOTIFICATION_CODE, EVENT_DB_TEMPLATE_CHANGED);
   t.fillMessage(&msg, VID_LIST_BASE);
   NotifyClientSessionsWithRights(msg, EVENT_CONFIGURATION_RIGHTS, EVENT_NOTIFICATION_EXCLUDED_FLAGS);
}

static void NotifyTemplateDeleted(uint32_t code)
{
   OVCPMessage msg(CMD_EVENT_DB_UPDATE, 0);
   msg.setField(VID_NOTIFICATION_CODE, EVENT_DB_TEMPLATE_DELETED);
   msg.setField(VID_EVENT_CODE, code);
   NotifyClientSessionsWithRights(msg, EVENT_CONFIGURATION_RIGHTS, EVENT_NOTIFICATION_EXCLUDED_FLAGS);
}

// A name no other template than the one with this code carries; a new
// template (code 0) may take no name in use.
static uint32_t CheckName(const wchar_t *name, uint32_t code)
{
   if (!IsValidObjectName(name, true))
      return RCC_INVALID_OBJECT_NAME;
   // FindLocked matches GUIDs too, so a name that spells another template's GUID is also refused.
   // A template keeping its own name finds itself as holder and passes.
   std::shared_ptr<EventTemplate> holder = FindLocked(name);
   return ((holder != nullptr) && ((code == 0) || (holder->getCode() != code))) ? RCC_EVENT_NAME_EXISTS : RCC_SUCCESS;
}

// Cuts a long name to the length setName stores, so the name being checked is the one that would
// be saved.
static String JsonName(const json_t *json)
{
   String name = json_text_or_empty(json_object_get(json, "name"));
   return (name.length() < MAX_EVENT_NAME) ? name : String(name.cstr(), MAX_EVENT_NAME - 1);
}

static bool Save(const EventTemplate &t)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool saved = t.saveToDatabase(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   return saved;
}

// Saves the changed copy and puts it in place of old (null for a new one);
// the values describe the change only when it was made.
static uint32_t Commit(const std::shared_ptr<EventTemplate> &old, const std::shared_ptr<EventTemplate> &changed, json_t **oldValue,
                       json_t **newValue)
{
   // Saving comes before the indexes are touched, so a database failure leaves the registry and
   // the clients with the old template.
   if (!Save(*changed))
      return RCC_DB_FAILURE;
   if (old != nullptr)
      Replace(old, changed);
   else
      Enter(changed);
   // Creation from JSON passes no place for an old value, as there is none to describe.
   if (oldValue != nullptr)
      *oldValue = (old != nullptr) ? old->toJson() : nullptr;
   *newValue = changed->toJson();
   NotifyTemplateChange(*changed);
   return RCC_SUCCESS;
}

// A run-time template's code; 0 when the code range is used up.
static uint32_t NewEventCode()
{
   return CreateUniqueId(IDG_EVENT);
}

// Code 0 asks for a new template, another code for a change to that one. The name is checked
// first, so a bad name is reported even when the code is unknown too.
static uint32_t UpdateLocked(const OVCPMessage &request, const wchar_t *name, uint32_t code, std::shared_ptr<EventTemplate> *changed,
                             json_t **oldValue, json_t **newValue)
{
   uint32_t rcc = CheckName(name, code);
   if (rcc != RCC_SUCCESS)
      return rcc;
   std::shared_ptr<EventTemplate> old;
   if (code != 0)
   {
      old = ByCodeLocked(code);
      if (old == nullptr)
         return RCC_INVALID_EVENT_CODE;
      *changed = std::make_shared<EventTemplate>(*old);
      (*changed)->modifyFromMessage(request);
   }
   else
   {
      // Taken after the name check, so a refused name uses up no code.
      uint32_t newCode = NewEventCode();
      if (newCode == 0)
         return RCC_INTERNAL_ERROR;
      *changed = std::make_shared<EventTemplate>(newCode, request);
   }
   return Commit(old, *changed, oldValue, newValue);
}

uint32_t UpdateEventTemplate(const OVCPMessage &request, OVCPMessage *response, json_t **oldValue, json_t **newValue)
{
   *oldValue = nullptr;
   *newValue = nullptr;
   wchar_t name[MAX_EVENT_NAME];
   request.getFieldAsString(VID_NAME, name, MAX_EVENT_NAME);
   uint32_t code = request.getFieldAsUInt32(VID_EVENT_CODE);

   std::shared_ptr<EventTemplate> changed;
   s_lock.writeLock();
   uint32_t rcc = UpdateLocked(request, name, code, &changed, oldValue, newValue);
   s_lock.unlock();
   if (rcc == RCC_SUCCESS)
   {
      // Read after the unlock through the local reference. A client that sent code 0 learns the
      // allotted code and GUID from here.
      response->setField(VID_EVENT_CODE, changed->getCode());
      response->setField(VID_GUID, changed->getGuid());
   }
   return rcc;
}

uint32_t CreateEventTemplateFromJson(const json_t *json, json_t **newValue)
{
   *newValue = nullptr;
   String name = JsonName(json);
   s_lock.writeLock();
   uint32_t rcc = CheckName(name.cstr(), 0);
   if (rcc == RCC_SUCCESS)
   {
      uint32_t code = NewEventCode();
      rcc = (code != 0) ? Commit(nullptr, std::make_shared<EventTemplate>(code, json), nullptr, newValue) : RCC_INTERNAL_ERROR;
   }
   s_lock.unlock();
   return rcc;
}

static uint32_t ModifyLocked(uint32_t code, const json_t *json, json_t **oldValue, json_t **newValue)
{
   // The name is checked when the JSON brings one as a string, the same condition under which
   // modifyFromJson changes it.
   if (json_is_string(json_object_get(json, "name")))
   {
      uint32_t rcc = CheckName(JsonName(json).cstr(), code);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   std::shared_ptr<EventTemplate> old = ByCodeLocked(code);
   if (old == nullptr)
      return RCC_INVALID_EVENT_CODE;
   // Work goes on in a copy because other threads may be reading the old object; the copy also
   // keeps the members that the JSON does not mention.
   auto changed = std::make_shared<EventTemplate>(*old);
   changed->modifyFromJson(json);
   return Commit(old, changed, oldValue, newValue);
}

uint32_t ModifyEventTemplateFromJson(uint32_t code, const json_t *json, json_t **oldValue, json_t **newValue)
{
   *oldValue = nullptr;
   *newValue = nullptr;
   s_lock.writeLock();
   uint32_t rcc = ModifyLocked(code, json, oldValue, newValue);
   s_lock.unlock();
   return rcc;
}

static bool DeleteRow(db_handle_t *hdb, uint32_t code)
{
   db_statement_t *statement = DBPrepare(hdb, L"DELETE FROM event_cfg WHERE event_code=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, code);
   bool deleted = DBExecute(statement);
   DBFreeStatement(statement);
   return deleted;
}

// The index entries go once the row is deleted, so after a database failure the template can still
// be found. The local reference keeps it alive through Leave.
uint32_t DeleteEventTemplate(uint32_t code)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   s_lock.writeLock();
   std::shared_ptr<EventTemplate> t = ByCodeLocked(code);
   uint32_t rcc = (t == nullptr) ? RCC_INVALID_EVENT_CODE : (DeleteRow(hdb, code) ? RCC_SUCCESS : RCC_DB_FAILURE);
   if (rcc == RCC_SUCCESS)
      Leave(*t);
   s_lock.unlock();
   DBConnectionPoolReleaseConnection(hdb);
   // Sent after the unlock, and carrying just the code, since the template has left the registry.
   if (rcc == RCC_SUCCESS)
      NotifyTemplateDeleted(code);
   return rcc;
}
