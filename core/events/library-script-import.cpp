// Configuration import of library scripts: the record's name, GUID and
// source are checked and logged here, and the library stores the script.
// It lives beside the other imports because the import log is theirs.
#include "ovcore-events-script-import.h"

#include "ovcore-events-import.h"
#include "ovcore-script-objects.h"

#include <ovconfig.h>
#include <ovjson.h>
#include <ovsl-compiler.h>
#include <ovtext.h>
#include <ovunicode.h>
#include <ovuuid.h>

#include <jansson.h>

static const wchar_t *const IMPORT_SCRIPT_LABEL = L"ImportScript()";

namespace
{
// A GUID the record does not give is made new, and the log says so.
uuid ImportedScriptGuid(const wchar_t *guidText, const wchar_t *name, ImportContext *context)
{
   uuid guid = (guidText != nullptr) ? uuid::parse(guidText) : uuid();
   if (guid.isNull())
   {
      guid = uuid::generate();
      context->log(IMPORT_LOG_INFO, IMPORT_SCRIPT_LABEL, L"GUID script \"%ls\" not found in configuration file, generated new GUID %ls", name,
                   guid.toString().cstr());
   }
   return guid;
}

void StoreScript(const wchar_t *name, const uuid &guid, const char *sourceUtf8, bool replaceExisting, ImportContext *context)
{
   if (!IsValidScriptName(name))
   {
      context->log(IMPORT_LOG_ERROR, IMPORT_SCRIPT_LABEL, L"Script name \"%ls\" is invalid", name);
      return;
   }
   switch (StoreImportedScript(name, guid, sourceUtf8, replaceExisting))
   {
      case ScriptImportResult::IMPORTED:
         context->log(IMPORT_LOG_INFO, IMPORT_SCRIPT_LABEL, L"Script \"%ls\" successfully imported", name);
         break;
      case ScriptImportResult::KEPT:
         break;
      case ScriptImportResult::NAME_TAKEN:
         context->log(IMPORT_LOG_ERROR, IMPORT_SCRIPT_LABEL, L"Script name \"%ls\" is already used by another script", name);
         break;
      case ScriptImportResult::DB_FAILURE:
         context->log(IMPORT_LOG_ERROR, IMPORT_SCRIPT_LABEL, L"Cannot store script \"%ls\" in the database", name);
         break;
   }
}
} // namespace

void ImportScript(const ConfigEntry *entry, bool replaceExisting, ImportContext *context, bool currentSyntax)
{
   const wchar_t *name = entry->getSubEntryValue(L"name");
   if (name == nullptr)
   {
      context->log(IMPORT_LOG_ERROR, IMPORT_SCRIPT_LABEL, L"Script name missing");
      return;
   }
   uuid guid = ImportedScriptGuid(entry->getSubEntryValue(L"guid"), name, context);
   const wchar_t *source = entry->getSubEntryValue(L"code");
   if (source == nullptr)
   {
      context->log(IMPORT_LOG_ERROR, IMPORT_SCRIPT_LABEL, L"Missing source code for script \"%ls\"", name);
      return;
   }
   char *sourceUtf8 = currentSyntax ? UTF8StringFromWideString(source) : OVSLConvertToV5(source);
   StoreScript(name, guid, sourceUtf8, replaceExisting, context);
   MemFree(sourceUtf8);
}

void ImportScript(json_t *record, bool replaceExisting, ImportContext *context)
{
   String name = json_object_get_text(record, "name");
   if (name.isEmpty())
   {
      context->log(IMPORT_LOG_ERROR, IMPORT_SCRIPT_LABEL, L"Script name missing");
      return;
   }
   json_t *guidValue = json_object_get(record, "guid");
   String guidText = json_text_or_empty(guidValue);
   uuid guid = ImportedScriptGuid(json_is_string(guidValue) ? guidText.cstr() : nullptr, name.cstr(), context);
   json_t *code = json_object_get(record, "code");
   if (code == nullptr)
   {
      context->log(IMPORT_LOG_ERROR, IMPORT_SCRIPT_LABEL, L"Missing source code for script \"%ls\"", name.cstr());
      return;
   }
   StoreScript(name.cstr(), guid, json_is_string(code) ? json_string_value(code) : "", replaceExisting, context);
}
