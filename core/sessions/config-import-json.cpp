// The JSON configuration import: validation of the whole document, then
// each section in its fixed order. A step that stops the import keeps what
// the steps before it wrote.
#include "config-import-steps.h"
#include "ovcore-business-asset-schema-transfer.h"
#include "ovcore-config-tools-import-flags.h"
#include "ovcore-config-tools-log-parsers.h"
#include "ovcore-config-tools-mapping.h"
#include "ovcore-config-tools-netconf-queries.h"
#include "ovcore-config-tools-object-tool-transfer.h"
#include "ovcore-datacoll-summary-table.h"
#include "ovcore-dc-services-websvc.h"
#include "ovcore-events-actions.h"
#include "ovcore-events-import.h"
#include "ovcore-events-script-import.h"
#include "ovcore-sessions-config-import.h"

#include <ovlog.h>
#include <ovrcc.h>

#include <jansson.h>

namespace
{
const wchar_t *const JSON_LABEL = L"ImportConfigFromJson()";

// Adapts the context to the callback that the object tool and log parser importers write through.
// The text travels as an argument of "%ls", so a percent sign in it is printed and not read as a
// format. The writer holds the bare context pointer and must not outlive it.
ImportLogWriter LogWriterOf(ImportContext *context)
{
   return [context](int type, const wchar_t *label, const wchar_t *text) { context->log(type, label, L"%ls", text); };
}

// Null stands for a missing key and for a value that is not an array alike, so a section of the
// wrong type is passed over without a log line. The result is a borrowed reference: it lives as
// long as the document and must not be released by the caller.
json_t *Section(json_t *document, const char *key)
{
   json_t *section = json_object_get(document, key);
   return json_is_array(section) ? section : nullptr;
}

int CountOf(json_t *section)
{
   // The cast fits the count to the %d of the log lines. Elements that are not objects are counted
   // too, although the import loops skip them, so the announced number can be higher than the
   // number imported.
   return static_cast<int>(json_array_size(section));
}

// The first action that ImportAction refuses ends the loop with RCC_INTERNAL_ERROR, which
// ImportSections hands on, so the sections after the actions are not reached either. An element
// that is not an object is skipped and does not count as a failure.
uint32_t ImportActions(json_t *actions, uint32_t flags, ImportContext *context)
{
   context->log(IMPORT_LOG_INFO, L"ImportJsonActions()", L"%d actions to import", CountOf(actions));
   size_t i;
   json_t *element;
   json_array_foreach(actions, i, element)
   {
      if (json_is_object(element) && !ImportAction(element, (flags & IMPORT_UPDATE_ACTIONS) != 0, context))
         return RCC_INTERNAL_ERROR;
   }
   context->log(IMPORT_LOG_INFO, L"ImportJsonActions()", L"Actions import completed");
   return RCC_SUCCESS;
}

void ImportScripts(json_t *scripts, uint32_t flags, ImportContext *context)
{
   context->log(IMPORT_LOG_INFO, L"ImportJsonScripts()", L"%d scripts to import", CountOf(scripts));
   size_t i;
   json_t *element;
   json_array_foreach(scripts, i, element)
   {
      // No outcome is looked at here, so a script that could not be imported does not stop the
      // ones after it, unlike an action or an object tool.
      if (json_is_object(element))
         ImportScript(element, (flags & IMPORT_UPDATE_SCRIPTS) != 0, context);
   }
   context->log(IMPORT_LOG_INFO, L"ImportJsonScripts()", L"Scripts import completed");
}

// Stops at the first refused tool, as ImportActions does. The importing user's id goes along to
// ImportObjectTool with each one.
uint32_t ImportObjectTools(json_t *tools, uint32_t flags, uint32_t importingUserId, ImportContext *context)
{
   context->log(IMPORT_LOG_INFO, L"ImportJsonObjectTools()", L"%d object tools to import", CountOf(tools));
   ImportLogWriter log = LogWriterOf(context);
   size_t i;
   json_t *element;
   json_array_foreach(tools, i, element)
   {
      if (json_is_object(element) && !ImportObjectTool(element, (flags & IMPORT_UPDATE_OBJECT_TOOLS) != 0, importingUserId, log))
         return RCC_INTERNAL_ERROR;
   }
   context->log(IMPORT_LOG_INFO, L"ImportJsonObjectTools()", L"Object tools import completed");
   return RCC_SUCCESS;
}

// One kind of element of a document, each imported by its registry's importer.
struct ElementKind
{
   // Key of the section in the document's root object; its value has to be an array to be
   // imported.
   const char *key;
   const wchar_t *plural;
   const wchar_t *singular;
   // The bit of the import flags that lets an existing element be overwritten; ImportElements
   // turns it into the overwrite argument.
   uint32_t updateFlag;
   // False marks a failed element, which is logged by its singular name and does not end the
   // section.
   bool (*import)(json_t *element, bool overwrite, ImportContext *context);
};

const ElementKind s_summaryTables = {"dciSummaryTables", L"DCI summary tables", L"DCI summary table", IMPORT_UPDATE_SUMMARY_TABLES, ImportSummaryTable};
const ElementKind s_mappingTables = {"mappingTables", L"mapping tables", L"mapping table", IMPORT_UPDATE_MAPPING_TABLES, ImportMappingTable};
const ElementKind s_webServices = {"webServiceDefinitions", L"web service definitions", L"web service definition", IMPORT_UPDATE_WEB_SERVICES,
                                   ImportWebServiceDefinition};
const ElementKind s_netconfQueries = {"netconfQueries", L"NETCONF query definitions", L"NETCONF query definition", IMPORT_UPDATE_NETCONF_QUERIES,
                                      ImportNetconfQueryDefinition};

// Returns nothing because a failed element costs one error line and the loop goes on: with the
// second of three tables refused, the third is still tried and the import can still end in
// RCC_SUCCESS. A document without the section leaves no line in the log.
void ImportElements(json_t *document, const ElementKind &kind, uint32_t flags, ImportContext *context)
{
   json_t *elements = Section(document, kind.key);
   if (elements == nullptr)
      return;
   context->log(IMPORT_LOG_INFO, JSON_LABEL, L"%d %ls to import", CountOf(elements), kind.plural);
   size_t i;
   json_t *element;
   json_array_foreach(elements, i, element)
   {
      if (json_is_object(element) && !kind.import(element, (flags & kind.updateFlag) != 0, context))
         context->log(IMPORT_LOG_ERROR, JSON_LABEL, L"Failed to import %ls", kind.singular);
   }
   context->log(IMPORT_LOG_INFO, JSON_LABEL, L"%ls import completed", kind.plural);
}

// These sections are single objects rather than arrays, so they are fetched directly; Section()
// would give null for them.
void ImportLogParsers(json_t *document, uint32_t flags, ImportContext *context)
{
   struct Parser
   {
      const char *key;
      const wchar_t *displayName;
      const wchar_t *variable;
   };
   static const Parser parsers[] = {{"syslog", L"Syslog", L"SyslogParser"},
                                    {"winlog", L"WindowsEventLog", L"WindowsEventParser"},
                                    {"opentelemetry", L"OpenTelemetryLog", L"OpenTelemetryLogParser"}};
   ImportLogWriter log = LogWriterOf(context);
   for (const Parser &parser : parsers)
   {
      json_t *section = json_object_get(document, parser.key);
      if (json_is_object(section))
         ImportLogParser(section, flags, log, parser.displayName, parser.variable);
   }
}

// The order matters: ImportTrap looks its event up by name among the server's event templates and
// stops the import when there is none, so events the document brings must be imported before its
// traps. Steps that return a code can end the import here, the others cannot.
uint32_t ImportSections(json_t *document, uint32_t flags, uint32_t importingUserId, ImportContext *context)
{
   uint32_t rcc = RCC_SUCCESS;
   json_t *section;
   // The code is assigned only when the section exists; an absent section leaves it at RCC_SUCCESS
   // and the import moves on.
   if ((section = Section(document, "events")) != nullptr && (rcc = ImportJsonEvents(section, flags, context)) != RCC_SUCCESS)
      return rcc;
   if ((section = Section(document, "traps")) != nullptr && (rcc = ImportJsonTraps(section, flags, context)) != RCC_SUCCESS)
      return rcc;
   ImportElements(document, s_mappingTables, flags, context);
   if ((section = Section(document, "templates")) != nullptr)
      ImportJsonTemplates(section, flags, context);
   if ((section = Section(document, "actions")) != nullptr && (rcc = ImportActions(section, flags, context)) != RCC_SUCCESS)
      return rcc;
   // The rules step gets the whole document as well, because "chains" and "ruleOrdering" stand
   // beside "rules" in the root object. It runs only when "rules" is an array.
   if ((section = Section(document, "rules")) != nullptr && (rcc = ImportJsonRules(section, document, flags, context)) != RCC_SUCCESS)
      return rcc;
   if ((section = Section(document, "scripts")) != nullptr)
      ImportScripts(section, flags, context);
   if ((section = Section(document, "objectTools")) != nullptr &&
       (rcc = ImportObjectTools(section, flags, importingUserId, context)) != RCC_SUCCESS)
      return rcc;
   ImportElements(document, s_summaryTables, flags, context);
   ImportElements(document, s_webServices, flags, context);
   ImportElements(document, s_netconfQueries, flags, context);
   if ((section = Section(document, "assetManagementSchema")) != nullptr)
   {
      context->log(IMPORT_LOG_INFO, JSON_LABEL, L"Importing asset management schema");
      ImportAssetManagementSchema(section, (flags & IMPORT_UPDATE_ASSET_SCHEMA) != 0, context);
      context->log(IMPORT_LOG_INFO, JSON_LABEL, L"Asset management schema import completed");
   }
   ImportLogParsers(document, flags, context);
   return RCC_SUCCESS;
}
} // namespace

// The context is created before anything can fail, so the caller can read the log after every
// return code and has to delete it.
uint32_t ImportConfigFromJson(const char *content, uint32_t flags, uint32_t importingUserId, ImportContext **context)
{
   *context = new ImportContext();
   json_error_t error;
   // With flags of 0 jansson accepts an object or an array as the root and keeps the last of
   // duplicate keys. The result is an owned reference, so each return below must release it first.
   json_t *document = json_loads(content, 0, &error);
   if (document == nullptr)
   {
      StringBuffer text;
      text.appendUtf8String(error.text);
      (*context)->log(IMPORT_LOG_ERROR, JSON_LABEL, L"JSON parse error: %ls at line %d column %d", text.cstr(), error.line, error.column);
      return RCC_CONFIG_PARSE_ERROR;
   }
   // An array also parses, and json_object_get gives null on it, so without this check all its
   // sections would look absent.
   if (!json_is_object(document))
   {
      json_decref(document);
      (*context)->log(IMPORT_LOG_ERROR, JSON_LABEL, L"JSON root is not an object");
      return RCC_CONFIG_PARSE_ERROR;
   }
   // Runs before the first section is imported, so a refused document has had none of its sections
   // written. The reasons are left in the context's log.
   if (!ValidateConfig(document, flags, *context))
   {
      json_decref(document);
      return RCC_CONFIG_VALIDATION_ERROR;
   }
   ovlog_debug_tag(L"import", 4, L"ImportConfigFromJson() called, flags=0x%04X", flags);
   uint32_t rcc = ImportSections(document, flags, importingUserId, *context);
   if (rcc == RCC_SUCCESS)
      (*context)->log(IMPORT_LOG_INFO, JSON_LABEL, L"JSON configuration import completed");
   // Frees the elements that the steps hold as borrowed pointers, so it must come after the last
   // step has returned.
   json_decref(document);
   return rcc;
}
