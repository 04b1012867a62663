// Event templates of a configuration document (JSON or legacy XML) into event_cfg: matched by
// GUID, then by code (system range only) or name, updated only when the
// flags ask. Every value is bound, so a message of any length is kept whole.
#include "config-event-names.h"
#include "config-import-steps.h"
#include "ovcore-config-tools-import-flags.h"
#include "ovcore-events-import.h"
#include "ovcore-events-templates.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-sessions.h"

#include <ovconfig.h>
#include <ovcp-notify-codes.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovuuid.h>

#include <jansson.h>

#include <functional>
#include <memory>

// One event template as either form of the document gives it; a legacy
// document may leave the description and tags absent (stored as NULL).
struct ImportedEvent
{
   // When null, the template is matched by code or name instead, and a new GUID is made if it has
   // to be inserted.
   uuid guid;
   // 0 stands for no code known yet; ImportEvent then has one generated if the template is
   // inserted.
   uint32_t code = 0;
   String name, message;
   String description, tags;
   // The JSON reader leaves both flags true, so only a legacy document can lead to NULL columns.
   bool hasDescription = true;
   bool hasTags = true;
   int32_t severity = 0;
   int32_t flags = 0;
   // The pointer leads into this struct, so the struct has to outlive the statement it is bound
   // to.
   const wchar_t *descriptionOrNull() const { return hasDescription ? description.cstr() : nullptr; }
   const wchar_t *tagsOrNull() const { return hasTags ? tags.cstr() : nullptr; }
};

namespace
{
const wchar_t *const EVENTS_LABEL = L"ImportJsonEvents()";
const wchar_t *const EVENT_LABEL = L"ImportEvent()";
const wchar_t *const XML_LABEL = L"ImportConfig()";


// The code stored under the GUID; false when the statement cannot run.
bool CodeOfGuid(db_handle_t *hdb, const uuid &guid, uint32_t *code)
{
   // A GUID that is not stored is no error: the code becomes 0 and the result is still true.
   // Callers have to tell the two apart by the code.
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT event_code FROM event_cfg WHERE guid=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, guid);
   db_result_t *result = DBSelectPrepared(stmt);
   *code = ((result != nullptr) && (DBGetNumRows(result) > 0)) ? DBGetFieldUInt32(result, 0, 0) : 0;
   bool success = (result != nullptr);
   DBFreeResult(result);
   DBFreeStatement(stmt);
   return success;
}


// Can rename the template, since the row is found by its code. The stored GUID is left as it is,
// even if the document gave none.
bool UpdateByCode(db_handle_t *hdb, const ImportedEvent &e)
{
   return DBExecuteBound(hdb, L"UPDATE event_cfg SET event_name=?,severity=?,flags=?,message=?,description=?,tags=? WHERE event_code=?",
                  [&e](db_statement_t *stmt)
                  {
                     DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, e.name.cstr(), DB_BIND_STATIC);
                     DBBind(stmt, 2, DB_SQLTYPE_INTEGER, e.severity);
                     DBBind(stmt, 3, DB_SQLTYPE_INTEGER, e.flags);
                     DBBind(stmt, 4, DB_SQLTYPE_TEXT, e.message.cstr(), DB_BIND_STATIC);
                     DBBind(stmt, 5, DB_SQLTYPE_TEXT, e.descriptionOrNull(), DB_BIND_STATIC);
                     DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, e.tagsOrNull(), DB_BIND_STATIC);
                     DBBind(stmt, 7, DB_SQLTYPE_INTEGER, e.code);
                  });
}

// Used for a template without GUID whose code matched nothing. The name is the key here, so the
// stored name, code and GUID all stay.
bool UpdateByName(db_handle_t *hdb, const ImportedEvent &e)
{
   return DBExecuteBound(hdb, L"UPDATE event_cfg SET severity=?,flags=?,message=?,description=?,tags=? WHERE event_name=?",
                  [&e](db_statement_t *stmt)
                  {
                     DBBind(stmt, 1, DB_SQLTYPE_INTEGER, e.severity);
                     DBBind(stmt, 2, DB_SQLTYPE_INTEGER, e.flags);
                     DBBind(stmt, 3, DB_SQLTYPE_TEXT, e.message.cstr(), DB_BIND_STATIC);
                     DBBind(stmt, 4, DB_SQLTYPE_TEXT, e.descriptionOrNull(), DB_BIND_STATIC);
                     DBBind(stmt, 5, DB_SQLTYPE_VARCHAR, e.tagsOrNull(), DB_BIND_STATIC);
                     DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, e.name.cstr(), DB_BIND_STATIC);
                  });
}

// Expects ImportEvent to have filled in code and GUID already. The bind numbers follow the column
// list, so a column added in the middle shifts all the numbers after it.
bool Insert(db_handle_t *hdb, const ImportedEvent &e)
{
   return DBExecuteBound(hdb, L"INSERT INTO event_cfg (event_code,event_name,severity,flags,message,description,guid,tags) VALUES (?,?,?,?,?,?,?,?)",
                  [&e](db_statement_t *stmt)
                  {
                     DBBind(stmt, 1, DB_SQLTYPE_INTEGER, e.code);
                     DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, e.name.cstr(), DB_BIND_STATIC);
                     DBBind(stmt, 3, DB_SQLTYPE_INTEGER, e.severity);
                     DBBind(stmt, 4, DB_SQLTYPE_INTEGER, e.flags);
                     DBBind(stmt, 5, DB_SQLTYPE_TEXT, e.message.cstr(), DB_BIND_STATIC);
                     DBBind(stmt, 6, DB_SQLTYPE_TEXT, e.descriptionOrNull(), DB_BIND_STATIC);
                     DBBind(stmt, 7, DB_SQLTYPE_VARCHAR, e.guid);
                     DBBind(stmt, 8, DB_SQLTYPE_VARCHAR, e.tagsOrNull(), DB_BIND_STATIC);
                  });
}

// Reads everything but the code, which the caller passes to ImportEvent separately because it
// counts only for a template without GUID.
ImportedEvent ReadEvent(json_t *element)
{
   ImportedEvent e;
   json_t *name = json_object_get(element, "name");
   // A missing name, or one that is not a string, does not stop the import; the placeholder takes
   // its place and is matched and stored like any other name.
   e.name = json_is_string(name) ? json_text_or_empty(name) : String(L"<unnamed>");
   const char *guid = json_string_value(json_object_get(element, "guid"));
   e.guid = (guid != nullptr) ? uuid::parseA(guid) : uuid();
   json_t *message = json_object_get(element, "message");
   // Without a message of its own the template shows its name; an empty string in the document is
   // kept as it is.
   e.message = json_is_string(message) ? json_text_or_empty(message) : e.name;
   e.description = json_object_get_text(element, "description");
   e.tags = json_object_get_text(element, "tags");
   e.severity = static_cast<int32_t>(json_object_get_integer_or(element, "severity", 0));
   e.flags = static_cast<int32_t>(json_object_get_integer_or(element, "flags", 0));
   return e;
}

// codeWithoutGuid: the document's code, used only for a template without GUID.
uint32_t ImportEvent(db_handle_t *hdb, ImportedEvent &e, int64_t codeWithoutGuid, uint32_t flags, ImportContext *context)
{
   // The code is settled first, then the row is looked up by it. With a GUID the code comes from
   // the database and the document's code is ignored.
   if (e.guid.isNull())
   {
      int64_t code = codeWithoutGuid;
      // Code 50 is taken over. Code 100001 only gives the warning and leaves e.code at 0, so the
      // name decides next. Code 0 passes the range test but still counts as no code below.
      if (IsSystemEventCode(code))
      {
         e.code = static_cast<uint32_t>(code);
         context->log(IMPORT_LOG_INFO, EVENT_LABEL, L"Using provided event code %u", e.code);
      }
      else
      {
         context->log(IMPORT_LOG_WARNING, EVENT_LABEL, L"Event template without GUID and code %lld is not in system range",
                      static_cast<long long>(code));
      }
   }
   else
   {
      // Stops on a failed query, because treating it as not found would try to insert a template
      // that may already exist.
      if (!CodeOfGuid(hdb, e.guid, &e.code))
         return RCC_DB_FAILURE;
      if (e.code != 0)
         context->log(IMPORT_LOG_INFO, EVENT_LABEL, L"Found existing event template with code %u and GUID %ls", e.code,
                      e.guid.toString().cstr());
      else
         context->log(IMPORT_LOG_INFO, EVENT_LABEL, L"Event template with GUID %ls not found", e.guid.toString().cstr());
   }

   bool update = (flags & IMPORT_UPDATE_EVENT_TEMPLATES) != 0;
   bool success = true;
   // A code match goes before a name match. The name is tried only without GUID: a template whose
   // GUID is not stored goes on to the insert, even if another template holds its name.
   if ((e.code != 0) && IsDatabaseRecordExist(hdb, L"event_cfg", L"event_code", e.code))
   {
      context->log(IMPORT_LOG_INFO, EVENT_LABEL, L"Found existing event with code %u (%ls)", e.code, update ? L"updating" : L"skipping");
      // Without the update flag nothing is written and the template still counts as successfully
      // imported.
      success = !update || UpdateByCode(hdb, e);
   }
   else if (e.guid.isNull() && IsDatabaseRecordExist(hdb, L"event_cfg", L"event_name", e.name.cstr()))
   {
      context->log(IMPORT_LOG_INFO, EVENT_LABEL, L"Found existing event with code %u (%ls)", e.code, update ? L"updating" : L"skipping");
      success = !update || UpdateByName(hdb, e);
   }
   else
   {
      // A GUID from the document is kept, so a later import of the same document finds this
      // template by it. Only a template without one gets a new GUID.
      if (e.guid.isNull())
         e.guid = uuid::generate();
      // A system code from the document that no row uses is kept. For instance, code 50 is
      // inserted as 50, while a template with an unknown GUID gets a generated code.
      if (e.code == 0)
         e.code = CreateUniqueId(IDG_EVENT);
      // A code of 0 here means that none could be generated, and no row is written with it.
      success = (e.code != 0) && Insert(hdb, e);
      if (success)
         context->log(IMPORT_LOG_INFO, EVENT_LABEL, L"Added new event: code=%u, name=%ls, guid=%ls", e.code, e.name.cstr(),
                      e.guid.toString().cstr());
   }
   return success ? RCC_SUCCESS : RCC_DB_FAILURE;
}
void PublishEventTemplates()
{
   // The server reloads its own templates before the clients are told, so a client that asks again
   // at once gets the new ones.
   ReloadEvents();
   NotifyClientSessions(NOTIFY_EVENTDB_CHANGED, 0);
}
} // namespace

// Stops at the first template that fails and returns its code; templates stored before it are not
// rolled back. An empty array succeeds without a reload or notification.
uint32_t ImportJsonEvents(json_t *events, uint32_t flags, ImportContext *context)
{
   context->log(IMPORT_LOG_INFO, EVENTS_LABEL, L"%d event templates to import", static_cast<int>(json_array_size(events)));
   size_t i;
   json_t *element;
   uint32_t rcc = RCC_SUCCESS;
   int imported = 0;
   json_array_foreach(events, i, element)
   {
      // An element that is not an object is passed over without an error and without being
      // counted.
      if (!json_is_object(element))
         continue;
      ImportedEvent e = ReadEvent(element);
      // The connection is held for one template at a time and returned before the result is
      // tested, so leaving the loop cannot keep it.
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      rcc = ImportEvent(hdb, e, json_object_get_integer_or(element, "code", 0), flags, context);
      DBConnectionPoolReleaseConnection(hdb);
      if (rcc != RCC_SUCCESS)
         break;
      // Counts templates that were handled, including existing ones left alone, so clients may be
      // notified although no row changed.
      imported++;
   }
   // Templates written before a stop stay written, so they are published too.
   if (imported > 0)
      PublishEventTemplates();
   if (rcc != RCC_SUCCESS)
      return rcc;
   context->log(IMPORT_LOG_INFO, EVENTS_LABEL, L"Event templates import completed");
   return RCC_SUCCESS;
}

// Legacy counterpart of ImportJsonEvents. It fills the same struct and shares ImportEvent, so
// matching and updating follow the same rules for both forms.
uint32_t ImportXmlEvents(const ConfigEntry &events, uint32_t flags, ImportContext *context)
{
   std::unique_ptr<ObjectArray<ConfigEntry>> items = events.getSubEntries(L"event#*");
   context->log(IMPORT_LOG_INFO, XML_LABEL, L"%d event templates to import", items->size());
   uint32_t rcc = RCC_SUCCESS;
   int imported = 0;
   // The index doubles as the count of finished templates: a failure at index 3 leaves imported at
   // 3, for the templates 0 to 2.
   for (; imported < items->size(); imported++)
   {
      const ConfigEntry *item = items->get(imported);
      const wchar_t *name = item->getSubEntryValue(L"name");
      // Unlike in the JSON form, a template without a name ends the import here, before a
      // connection is taken for it.
      if (name == nullptr)
      {
         rcc = RCC_INTERNAL_ERROR;
         break;
      }
      ImportedEvent e;
      e.name = name;
      const wchar_t *guid = item->getSubEntryValue(L"guid");
      e.guid = (guid != nullptr) ? uuid::parse(guid) : uuid();
      // The name is the default, as in the JSON form.
      e.message = item->getSubEntryValue(L"message", 0, name);
      const wchar_t *description = item->getSubEntryValue(L"description");
      // Remembers that the element was absent, since the empty text put into the string would
      // otherwise be stored instead of NULL. The tags are treated the same way.
      e.hasDescription = (description != nullptr);
      e.description = e.hasDescription ? description : L"";
      const wchar_t *tags = item->getSubEntryValue(L"tags");
      e.hasTags = (tags != nullptr);
      e.tags = e.hasTags ? tags : L"";
      e.severity = item->getSubEntryValueAsInt(L"severity");
      e.flags = item->getSubEntryValueAsInt(L"flags");
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      rcc = ImportEvent(hdb, e, item->getSubEntryValueAsUInt(L"code"), flags, context);
      DBConnectionPoolReleaseConnection(hdb);
      if (rcc != RCC_SUCCESS)
         break;
   }
   // Templates written before a stop stay written, so they are published too.
   if (imported > 0)
      PublishEventTemplates();
   // The error is returned only after publishing, and the completion message is logged only for a
   // full run.
   if (rcc != RCC_SUCCESS)
      return rcc;
   context->log(IMPORT_LOG_INFO, XML_LABEL, L"Event templates import completed");
   return RCC_SUCCESS;
}
