// A mapping table's elements and the forms it travels in: the client
// message, the JSON of the web API, export and import, and the script
// array of its keys. A numeric table's keys are numbers written back in
// decimal whatever base they came in (0x1F and 31 are one key).
#include "mapping-table.h"
#include "message-text.h"

#include "ovcore-config-tools-mapping.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovsl-array.h>
#include <ovsl-vm.h>

#include <jansson.h>

#include <algorithm>
#include <climits>
#include <cwchar>

namespace
{
// Converts a mapping table between its in-memory elements and messages, JSON and a script array.
// Elements coming in from a message or from JSON pass through setElement, which brings the key
// into its stored form with NormalizedKey. That form depends on flags, so both readers set flags
// before they add elements. The outgoing forms walk the elements and write the keys as stored.
const size_t MAX_KEY_LENGTH = 63;
const uint32_t ELEMENT_STRIDE = 10;

std::wstring NormalizedKey(const wchar_t *key, uint32_t flags)
{
   std::wstring text = std::wstring(key).substr(0, MAX_KEY_LENGTH);
   if ((flags & MAPPING_TABLE_NUMERIC_KEYS) == 0)
      return text;
   // Base 0 lets the prefix choose the base, so 0x10 becomes 16 and 010 becomes 8; text that does
   // not start with a number becomes 0. Values outside the 32-bit range go to its nearest end:
   // 3000000000 is stored as 2147483647.
   long long value = std::clamp<long long>(wcstoll(text.c_str(), nullptr, 0), INT32_MIN, INT32_MAX);
   return std::to_wstring(value);
}

std::wstring JsonText(json_t *object, const char *member)
{
   return std::wstring(json_text_or_empty(json_object_get(object, member)).cstr());
}
} // namespace

void MappingTable::setElement(const wchar_t *key, std::wstring value, std::wstring elementDescription)
{
   // A later element with the same stored key replaces the earlier one, so a numeric table given
   // 0x1F and then 31 ends with one element, holding the second value and description.
   elements[NormalizedKey(key, flags)] = MappingTableElement{std::move(value), std::move(elementDescription)};
}

const MappingTableElement *MappingTable::find(const wchar_t *key) const
{
   auto element = elements.find(key);
   return (element != elements.end()) ? &element->second : nullptr;
}

std::unique_ptr<MappingTable> MappingTable::createFromMessage(const OVCPMessage &msg)
{
   auto table = std::make_unique<MappingTable>();
   table->hasName = msg.isFieldExist(VID_NAME);
   table->name = MessageText(msg, VID_NAME);
   table->flags = msg.getFieldAsUInt32(VID_FLAGS);
   table->description = MessageText(msg, VID_DESCRIPTION);
   table->guid = msg.getFieldAsGUID(VID_GUID);
   // A null GUID is replaced by a fresh one, so the table has an identity from the start. The id
   // is not read from the message.
   if (table->guid.isNull())
      table->guid = uuid::generate();
   uint32_t count = ReadListCount(msg, VID_NUM_ELEMENTS);
   for (uint32_t i = 0, base = VID_LIST_BASE; i < count; i++, base += ELEMENT_STRIDE)
      table->setElement(MessageText(msg, base).c_str(), MessageText(msg, base + 1), MessageText(msg, base + 2));
   return table;
}

void MappingTable::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_MAPPING_TABLE_ID, id);
   msg->setField(VID_NAME, name.c_str());
   msg->setField(VID_FLAGS, flags);
   msg->setField(VID_DESCRIPTION, description.c_str());
   msg->setField(VID_GUID, guid);
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(elements.size()));
   // The stride and offsets are those createFromMessage reads, so the two must change together.
   uint32_t base = VID_LIST_BASE;
   for (const auto &[key, element] : elements)
   {
      msg->setField(base, key.c_str());
      msg->setField(base + 1, element.value.c_str());
      msg->setField(base + 2, element.description.c_str());
      base += ELEMENT_STRIDE;
   }
}

std::unique_ptr<MappingTable> MappingTable::createFromJson(json_t *json, uint32_t id)
{
   auto table = std::make_unique<MappingTable>();
   table->id = id;
   table->guid = uuid::parse(json_object_get_text(json, "guid").cstr());
   if (table->guid.isNull())
      table->guid = uuid::generate();
   table->updateFromJson(json);
   return table;
}

// Replaces the name, description, flags and elements but leaves id and guid alone, so it serves
// both a new table and a copy of an existing one. Without an elements array the table ends up
// empty.
void MappingTable::updateFromJson(json_t *json)
{
   hasName = true;
   name = JsonText(json, "name");
   description = JsonText(json, "description");
   flags = static_cast<uint32_t>(json_integer_or(json_object_get(json, "flags"), 0));
   elements.clear();
   json_t *list = json_object_get(json, "elements");
   if (!json_is_array(list))
      return;
   for (size_t i = 0; i < json_array_size(list); i++)
   {
      json_t *element = json_array_get(list, i);
      if (json_is_object(element))
         setElement(JsonText(element, "key").c_str(), JsonText(element, "value"), JsonText(element, "description"));
   }
}

json_t *MappingTable::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(id));
   json_object_set_new(root, "guid", json_string_w(guid.toString().cstr()));
   // A table that came without a name is written as null, which keeps it distinct from one whose
   // name is an empty string.
   json_object_set_new(root, "name", hasName ? json_string_w(name.c_str()) : json_null());
   json_object_set_new(root, "description", json_string_w(description.c_str()));
   json_object_set_new(root, "flags", json_integer(flags));
   json_t *list = json_array();
   for (const auto &[key, element] : elements)
   {
      json_t *item = json_object();
      json_object_set_new(item, "key", json_string_w(key.c_str()));
      json_object_set_new(item, "value", json_string_w(element.value.c_str()));
      json_object_set_new(item, "description", json_string_w(element.description.c_str()));
      json_array_append_new(list, item);
   }
   // The root takes over the list, and the caller owns the returned root.
   json_object_set_new(root, "elements", list);
   return root;
}

OVSL_Value *MappingTable::getKeysForOVSL(OVSL_VM *vm) const
{
   auto array = new OVSL_Array(vm);
   // Keys are handed over as strings, also for a numeric table, at indexes from 0 upward.
   int index = 0;
   for (const auto &entry : elements)
      array->set(index++, vm->createValue(entry.first.c_str()));
   return vm->createValue(array);
}
