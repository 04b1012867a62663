// The mapping table registry, held in memory: tables in creation order,
// each with its elements by key, read and changed in their client message
// form and exported as JSON.
#include "ovcore-config-tools-mapping.h"
#include "ovcore-kernel-ids.h"

#include "message-text.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <jansson.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace
{
const size_t MAX_KEY_LENGTH = 63;
const uint32_t ELEMENT_STRIDE = 10;

struct MappingTableElement
{
   std::wstring value;
   std::wstring description;
};

struct MappingTable
{
   uint32_t id = 0;
   uuid guid;
   std::wstring name;
   bool hasName = false;
   uint32_t flags = 0;
   std::wstring description;
   std::map<std::wstring, MappingTableElement> elements;
};

std::shared_mutex s_tablesLock;
std::vector<std::unique_ptr<MappingTable>> s_tables;

// A numeric table's keys are numbers, written back in decimal whatever base
// they came in (0x1F and 31 are one key).
std::wstring NormalizeKey(const wchar_t *key, uint32_t flags)
{
   std::wstring text = std::wstring(key).substr(0, MAX_KEY_LENGTH);
   if ((flags & MAPPING_TABLE_NUMERIC_KEYS) == 0)
      return text;
   long long value = wcstoll(text.c_str(), nullptr, 0);
   value = std::clamp<long long>(value, INT32_MIN, INT32_MAX);
   return std::to_wstring(value);
}

std::unique_ptr<MappingTable> TableFromMessage(const OVCPMessage &msg)
{
   auto table = std::make_unique<MappingTable>();
   table->hasName = msg.isFieldExist(VID_NAME);
   table->name = MessageText(msg, VID_NAME);
   table->flags = msg.getFieldAsUInt32(VID_FLAGS);
   table->description = MessageText(msg, VID_DESCRIPTION);
   table->guid = msg.getFieldAsGUID(VID_GUID);
   if (table->guid.isNull())
      table->guid = uuid::generate();
   uint32_t count = msg.getFieldAsUInt32(VID_NUM_ELEMENTS);
   for (uint32_t i = 0, base = VID_LIST_BASE; i < count; i++, base += ELEMENT_STRIDE)
   {
      std::wstring key = NormalizeKey(MessageText(msg, base).c_str(), table->flags);
      table->elements[key] = MappingTableElement{MessageText(msg, base + 1), MessageText(msg, base + 2)};
   }
   return table;
}

void FillTableMessage(const MappingTable &table, OVCPMessage *msg)
{
   msg->setField(VID_MAPPING_TABLE_ID, table.id);
   msg->setField(VID_NAME, table.name.c_str());
   msg->setField(VID_FLAGS, table.flags);
   msg->setField(VID_DESCRIPTION, table.description.c_str());
   msg->setField(VID_GUID, table.guid);
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(table.elements.size()));
   uint32_t base = VID_LIST_BASE;
   for (const auto &[key, element] : table.elements)
   {
      msg->setField(base, key.c_str());
      msg->setField(base + 1, element.value.c_str());
      msg->setField(base + 2, element.description.c_str());
      base += ELEMENT_STRIDE;
   }
}

json_t *TableToJson(const MappingTable &table)
{
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(table.id));
   json_object_set_new(root, "guid", json_string_w(table.guid.toString().cstr()));
   json_object_set_new(root, "name", table.hasName ? json_string_w(table.name.c_str()) : json_null());
   json_object_set_new(root, "description", json_string_w(table.description.c_str()));
   json_object_set_new(root, "flags", json_integer(table.flags));
   json_t *elements = json_array();
   for (const auto &[key, element] : table.elements)
   {
      json_t *item = json_object();
      json_object_set_new(item, "key", json_string_w(key.c_str()));
      json_object_set_new(item, "value", json_string_w(element.value.c_str()));
      json_object_set_new(item, "description", json_string_w(element.description.c_str()));
      json_array_append_new(elements, item);
   }
   json_object_set_new(root, "elements", elements);
   return root;
}

// Under the registry's lock.
std::vector<std::unique_ptr<MappingTable>>::iterator FindTable(uint32_t id)
{
   return std::find_if(s_tables.begin(), s_tables.end(), [id](const std::unique_ptr<MappingTable> &table) { return table->id == id; });
}
} // namespace

uint32_t GetMappingTableId(const uuid &guid)
{
   std::shared_lock<std::shared_mutex> guard(s_tablesLock);
   for (const auto &table : s_tables)
      if (table->guid.equals(guid))
         return table->id;
   return 0;
}

uuid GetMappingTableGuid(uint32_t id)
{
   std::shared_lock<std::shared_mutex> guard(s_tablesLock);
   auto table = FindTable(id);
   return (table != s_tables.end()) ? (*table)->guid : uuid();
}

uint32_t ListMappingTables(OVCPMessage *msg)
{
   std::shared_lock<std::shared_mutex> guard(s_tablesLock);
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(s_tables.size()));
   uint32_t base = VID_LIST_BASE;
   for (const auto &table : s_tables)
   {
      msg->setField(base, table->id);
      msg->setField(base + 1, table->hasName ? table->name.c_str() : L"(null)");
      msg->setField(base + 2, table->description.c_str());
      msg->setField(base + 3, table->flags);
      msg->setField(base + 4, table->guid);
      base += ELEMENT_STRIDE;
   }
   return RCC_SUCCESS;
}

uint32_t GetMappingTable(uint32_t id, OVCPMessage *msg)
{
   std::shared_lock<std::shared_mutex> guard(s_tablesLock);
   auto table = FindTable(id);
   if (table == s_tables.end())
      return RCC_INVALID_MAPPING_TABLE_ID;
   FillTableMessage(**table, msg);
   return RCC_SUCCESS;
}

uint32_t UpdateMappingTable(const OVCPMessage &request, uint32_t *id)
{
   std::unique_ptr<MappingTable> table = TableFromMessage(request);
   uint32_t requestedId = request.getFieldAsUInt32(VID_MAPPING_TABLE_ID);
   std::unique_lock<std::shared_mutex> guard(s_tablesLock);
   if (requestedId == 0)
   {
      table->id = CreateUniqueId(IDG_MAPPING_TABLE);
      *id = table->id;
      s_tables.push_back(std::move(table));
      return RCC_SUCCESS;
   }
   auto existing = FindTable(requestedId);
   if (existing == s_tables.end())
      return RCC_INVALID_MAPPING_TABLE_ID;
   table->id = requestedId;
   *existing = std::move(table);
   *id = requestedId;
   return RCC_SUCCESS;
}

uint32_t DeleteMappingTable(uint32_t id, std::wstring *name)
{
   std::unique_lock<std::shared_mutex> guard(s_tablesLock);
   auto table = FindTable(id);
   if (table == s_tables.end())
      return RCC_INVALID_MAPPING_TABLE_ID;
   *name = (*table)->name;
   s_tables.erase(table);
   return RCC_SUCCESS;
}

void CreateMappingTableExportRecord(json_t *array, uint32_t id)
{
   std::shared_lock<std::shared_mutex> guard(s_tablesLock);
   auto table = FindTable(id);
   if (table != s_tables.end())
      json_array_append_new(array, TableToJson(**table));
}
