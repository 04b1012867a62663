// SNMP trap mappings of a configuration document (JSON or legacy XML): matched by GUID, replaced
// only when the flags ask, each written with its parameter rows in one
// transaction and then put into the server's list.
#include "config-import-steps.h"
#include "ovcore-comm-trap-mappings.h"
#include "ovcore-config-tools-import-flags.h"
#include "ovcore-events-import.h"
#include "ovcore-events-templates.h"
#include "ovcore-kernel-ids.h"

#include <ovconfig.h>
#include <ovcp-notify-codes.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovuuid.h>

#include <jansson.h>

#include <functional>
#include <memory>

namespace
{
const wchar_t *const TRAPS_LABEL = L"ImportJsonTraps()";
const wchar_t *const TRAP_LABEL = L"ImportTrap()";

using MappingBuilder = std::function<std::shared_ptr<SNMPTrapMapping>(const uuid &guid, uint32_t id, uint32_t eventCode)>;

// Common path of both forms; build makes the mapping from the JSON or XML element once its GUID,
// id and event code are settled. A code other than RCC_SUCCESS is returned by both callers at once
// and ends the import, with the traps before it already written.
uint32_t ImportTrap(const wchar_t *eventName, uuid guid, uint32_t flags, ImportContext *context, const MappingBuilder &build)
{
   std::shared_ptr<EventTemplate> event = FindEventTemplate(eventName);
   // The event has to be on the server by now, which is why the events section is imported before
   // the traps.
   if (event == nullptr)
      return RCC_INTERNAL_ERROR;
   if (guid.isNull())
   {
      guid = uuid::generate();
      context->log(IMPORT_LOG_INFO, TRAP_LABEL, L"SNMP trap mapping GUID not found in configuration file, generated new GUID %ls",
                   guid.toString().cstr());
   }
   uint32_t existingId = ResolveTrapMappingGuid(guid);
   // A skipped mapping counts as success, so the loop goes on to the next trap.
   if ((existingId != 0) && !(flags & IMPORT_UPDATE_TRAPS))
   {
      context->log(IMPORT_LOG_INFO, TRAP_LABEL, L"Skipping existing SNMP trap mapping with GUID %ls", guid.toString().cstr());
      return RCC_SUCCESS;
   }
   // A replaced mapping keeps its id: with existing id 42 the new mapping is saved under 42 as an
   // existing one, while an unknown GUID gets a fresh id and is saved as new. An id of 0 means
   // that none could be had.
   uint32_t id = (existingId != 0) ? existingId : CreateUniqueId(IDG_SNMP_TRAP);
   if (id == 0)
      return RCC_DB_FAILURE;
   std::shared_ptr<SNMPTrapMapping> mapping = build(guid, id, event->getCode());
   // Checked before the save, so a mapping with an invalid OID reaches neither the database nor
   // the server's list.
   if (!mapping->objectId.isValid())
   {
      context->log(IMPORT_LOG_ERROR, TRAP_LABEL, L"SNMP trap mapping %ls refers to invalid OID", guid.toString().cstr());
      return RCC_INTERNAL_ERROR;
   }
   uint32_t rcc = mapping->saveToDatabase(existingId == 0);
   if (rcc != RCC_SUCCESS)
      return rcc;
   // Follows the successful save, so the list does not hold a mapping the database refused.
   // Clients get the same notification for a new and a replaced mapping.
   AddOrReplaceTrapMapping(mapping);
   mapping->notifyClients(NOTIFY_TRAPCFG_CREATED);
   return RCC_SUCCESS;
}
} // namespace

uint32_t ImportJsonTraps(json_t *traps, uint32_t flags, ImportContext *context)
{
   context->log(IMPORT_LOG_INFO, TRAPS_LABEL, L"%d SNMP traps to import", static_cast<int>(json_array_size(traps)));
   size_t i;
   json_t *element;
   json_array_foreach(traps, i, element)
   {
      if (!json_is_object(element))
         continue;
      const char *guid = json_string_value(json_object_get(element, "guid"));
      uint32_t rcc = ImportTrap(json_object_get_text(element, "event").cstr(), (guid != nullptr) ? uuid::parseA(guid) : uuid(), flags, context,
                                [element](const uuid &g, uint32_t id, uint32_t code) { return std::make_shared<SNMPTrapMapping>(element, g, id, code); });
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   context->log(IMPORT_LOG_INFO, TRAPS_LABEL, L"SNMP traps import completed");
   return RCC_SUCCESS;
}

uint32_t ImportXmlTraps(const ConfigEntry &traps, uint32_t flags, bool scriptsInV5Syntax, ImportContext *context)
{
   std::unique_ptr<ObjectArray<ConfigEntry>> items = traps.getSubEntries(L"trap#*");
   context->log(IMPORT_LOG_INFO, L"ImportConfig()", L"%d SNMP traps to import", items->size());
   for (int i = 0; i < items->size(); i++)
   {
      const ConfigEntry *item = items->get(i);
      const wchar_t *guid = item->getSubEntryValue(L"guid");
      // A missing event entry becomes an empty name. The last constructor argument is the inverse
      // of the syntax flag: true for a document whose scripts are not in V5 syntax.
      uint32_t rcc = ImportTrap(item->getSubEntryValue(L"event", 0, L""), (guid != nullptr) ? uuid::parse(guid) : uuid(), flags, context,
                                [item, scriptsInV5Syntax](const uuid &g, uint32_t id, uint32_t code)
                                { return std::make_shared<SNMPTrapMapping>(*item, g, id, code, !scriptsInV5Syntax); });
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   context->log(IMPORT_LOG_INFO, L"ImportConfig()", L"SNMP traps import completed");
   return RCC_SUCCESS;
}
