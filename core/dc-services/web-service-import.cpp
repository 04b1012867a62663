// Web service definitions brought in by configuration documents, in their
// legacy entry form and in JSON: one of the same GUID is skipped or, with
// overwrite, replaced under its own id; a new one may not take a name that
// another definition has.
#include "ovcore-dc-services-import-log.h"
#include "ovcore-dc-services-websvc.h"

#include <ovconfig.h>
#include <ovjson.h>

#include <functional>
#include <memory>

#define IMPORT_WEBSVC_LABEL L"ImportWebServiceDefinition()"

// make builds the definition from the document with the id given (0: new).
static bool ImportDefinition(const String &name, const uuid &guid, bool overwrite, ImportContext *context,
                             const std::function<std::shared_ptr<WebServiceDefinition>(uint32_t)> &make)
{
   std::shared_ptr<WebServiceDefinition> existing = guid.isNull() ? nullptr : FindWebServiceDefinition(guid);
   if (existing != nullptr)
   {
      if (!overwrite)
      {
         WriteImportLog(context, IMPORT_LOG_INFO, IMPORT_WEBSVC_LABEL, L"Found existing web service definition \"%ls\" with GUID %ls (skipping)",
                        existing->name.cstr(), guid.toString().cstr());
         return true;
      }
      uint32_t rcc = ModifyWebServiceDefinition(make(existing->id));
      if (rcc != 0)
      {
         WriteImportLog(context, IMPORT_LOG_ERROR, IMPORT_WEBSVC_LABEL, L"Cannot update existing web service definition \"%ls\" (error %u)",
                        existing->name.cstr(), rcc);
         return false;
      }
      WriteImportLog(context, IMPORT_LOG_INFO, IMPORT_WEBSVC_LABEL, L"Found existing web service definition \"%ls\" with GUID %ls (overwrite)",
                     existing->name.cstr(), guid.toString().cstr());
      return true;
   }
   if (FindWebServiceDefinition(name.cstr()) != nullptr)
   {
      WriteImportLog(context, IMPORT_LOG_ERROR, IMPORT_WEBSVC_LABEL, L"Web service definition with name \"%ls\" already exists", name.cstr());
      return false;
   }
   uint32_t rcc = ModifyWebServiceDefinition(make(0));
   if (rcc != 0)
   {
      WriteImportLog(context, IMPORT_LOG_ERROR, IMPORT_WEBSVC_LABEL, L"Cannot create web service definition \"%ls\" (RCC=%u)", name.cstr(), rcc);
      return false;
   }
   WriteImportLog(context, IMPORT_LOG_INFO, IMPORT_WEBSVC_LABEL, L"Web service definition \"%ls\" created", name.cstr());
   return true;
}

static void LogMissingName(ImportContext *context)
{
   WriteImportLog(context, IMPORT_LOG_ERROR, IMPORT_WEBSVC_LABEL, L"Missing web service definition name");
}

bool ImportWebServiceDefinition(const ConfigEntry &config, bool overwrite, ImportContext *context)
{
   if (config.findEntry(L"name") == nullptr)
   {
      LogMissingName(context);
      return false;
   }
   return ImportDefinition(config.getSubEntryValue(L"name", 0, L""), uuid::parse(config.getSubEntryValue(L"guid", 0, L"")), overwrite, context,
                           [&config](uint32_t id) { return std::make_shared<WebServiceDefinition>(config, id); });
}

bool ImportWebServiceDefinition(json_t *json, bool overwrite, ImportContext *context)
{
   String name = json_object_get_text(json, "name");
   if (name.isEmpty())
   {
      LogMissingName(context);
      return false;
   }
   return ImportDefinition(name, uuid::parse(json_object_get_text(json, "guid").cstr()), overwrite, context,
                           [json](uint32_t id) { return std::make_shared<WebServiceDefinition>(json, id); });
}
