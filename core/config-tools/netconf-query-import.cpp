// NETCONF query definitions brought in by JSON configuration documents:
// one of the same GUID is skipped or, with overwrite, replaced under its
// own id unless another definition has the document's name; a new one may
// not take a name that another definition has.
#include "ovcore-config-tools-netconf-queries.h"
#include "ovcore-dc-services-import-log.h"

#include <ovjson.h>

#include <memory>

#define IMPORT_NETCONF_LABEL L"ImportNetconfQueryDefinition()"

static bool ReplaceExisting(const NetconfQueryDefinition &existing, json_t *json, const String &name, ImportContext *context)
{
   std::shared_ptr<NetconfQueryDefinition> sameName = FindNetconfQueryDefinition(name.cstr());
   if ((sameName != nullptr) && (sameName->getId() != existing.getId()))
   {
      WriteImportLog(context, IMPORT_LOG_ERROR, IMPORT_NETCONF_LABEL,
                     L"Cannot rename NETCONF query definition \"%ls\" to \"%ls\": name already used by another definition",
                     existing.getName().cstr(), name.cstr());
      return false;
   }
   uint32_t rcc = ModifyNetconfQueryDefinition(std::make_shared<NetconfQueryDefinition>(json, existing.getId()));
   if (rcc != 0)
   {
      WriteImportLog(context, IMPORT_LOG_ERROR, IMPORT_NETCONF_LABEL, L"Cannot update existing NETCONF query definition \"%ls\" (RCC=%u)",
                     existing.getName().cstr(), rcc);
      return false;
   }
   WriteImportLog(context, IMPORT_LOG_INFO, IMPORT_NETCONF_LABEL, L"Found existing NETCONF query definition \"%ls\" with GUID %ls (overwrite)",
                  existing.getName().cstr(), existing.getGuid().toString().cstr());
   return true;
}

bool ImportNetconfQueryDefinition(json_t *json, bool overwrite, ImportContext *context)
{
   String name = json_object_get_text(json, "name");
   if (name.isEmpty())
   {
      WriteImportLog(context, IMPORT_LOG_ERROR, IMPORT_NETCONF_LABEL, L"Missing NETCONF query definition name");
      return false;
   }
   std::shared_ptr<NetconfQueryDefinition> existing = FindNetconfQueryDefinition(uuid::parse(json_object_get_text(json, "guid").cstr()));
   if (existing != nullptr)
   {
      if (overwrite)
         return ReplaceExisting(*existing, json, name, context);
      WriteImportLog(context, IMPORT_LOG_INFO, IMPORT_NETCONF_LABEL, L"Found existing NETCONF query definition \"%ls\" with GUID %ls (skipping)",
                     existing->getName().cstr(), existing->getGuid().toString().cstr());
      return true;
   }
   if (FindNetconfQueryDefinition(name.cstr()) != nullptr)
   {
      WriteImportLog(context, IMPORT_LOG_ERROR, IMPORT_NETCONF_LABEL, L"NETCONF query definition with name \"%ls\" already exists", name.cstr());
      return false;
   }
   uint32_t rcc = ModifyNetconfQueryDefinition(std::make_shared<NetconfQueryDefinition>(json, 0));
   if (rcc != 0)
   {
      WriteImportLog(context, IMPORT_LOG_ERROR, IMPORT_NETCONF_LABEL, L"Cannot create NETCONF query definition \"%ls\" (RCC=%u)", name.cstr(), rcc);
      return false;
   }
   WriteImportLog(context, IMPORT_LOG_INFO, IMPORT_NETCONF_LABEL, L"NETCONF query definition \"%ls\" created", name.cstr());
   return true;
}
