// Mapping tables brought in by configuration documents: matched by GUID,
// then by name; an existing table is kept, or with overwrite takes the
// document's content under its own id and GUID. The change is made on a
// copy that replaces the table only once it is stored, so a failed save
// leaves memory as the database is.
#include "mapping-table.h"

#include "ovcore-config-tools-mapping.h"
#include "ovcore-dc-services-import-log.h"
#include "ovcore-kernel-ids.h"

#include <ovcp-notify-codes.h>
#include <ovjson.h>

#include <jansson.h>

#define IMPORT_MAPPING_TABLE_LABEL L"ImportMappingTable()"

bool ImportMappingTable(json_t *element, bool overwrite, ImportContext *context)
{
   String guidText = json_object_get_text(element, "guid");
   uuid guid = uuid::parse(guidText.cstr());
   if (guid.isNull())
   {
      WriteImportLog(context, IMPORT_LOG_ERROR, IMPORT_MAPPING_TABLE_LABEL, L"Missing mapping table GUID");
      return false;
   }
   json_t *nameValue = json_object_get(element, "name");
   String name = json_is_string(nameValue) ? json_text_or_empty(nameValue) : String(L"<unnamed>");

   uint32_t changedId;
   {
      MappingTablesChangeLock change;
      auto found = FindMappingTableByGuid(guid);
      if (found == g_mappingTables.end())
         found = FindMappingTableByName(name.cstr());
      if ((found != g_mappingTables.end()) && !overwrite)
      {
         WriteImportLog(context, IMPORT_LOG_INFO, IMPORT_MAPPING_TABLE_LABEL, L"Mapping table \"%ls\" with GUID %ls already exists (skipping)",
                        name.cstr(), guidText.cstr());
         return true;
      }
      bool existed = (found != g_mappingTables.end());
      std::unique_ptr<MappingTable> table;
      if (existed)
      {
         table = std::make_unique<MappingTable>(**found);
         table->updateFromJson(element);
      }
      else
      {
         table = MappingTable::createFromJson(element, CreateUniqueId(IDG_MAPPING_TABLE));
      }
      if ((table->id == 0) || !table->saveToDatabase())
      {
         WriteImportLog(context, IMPORT_LOG_ERROR, IMPORT_MAPPING_TABLE_LABEL, L"Failed to save mapping table \"%ls\" to database", name.cstr());
         return false;
      }
      changedId = table->id;
      {
         MappingTablesWriteLock lock;
         if (existed)
            *found = std::move(table);
         else
            g_mappingTables.push_back(std::move(table));
         ReindexMappingTables();
      }
      WriteImportLog(context, IMPORT_LOG_INFO, IMPORT_MAPPING_TABLE_LABEL,
                     existed ? L"Mapping table \"%ls\" updated" : L"Mapping table \"%ls\" imported", name.cstr());
   }
   NotifyMappingTableChange(NOTIFY_MAPPING_TABLE_UPDATED, changedId);
   return true;
}
