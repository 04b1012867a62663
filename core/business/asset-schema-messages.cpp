// Asset attribute definitions in client messages and in JSON, and the
// schema changed from client requests: create, update and delete.
#include "ovcore-business-asset-schema-messages.h"

#include "ovcore-business-asset.h"
#include "ovcore-objects-indexes.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovheap.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <iterator>
#include <memory>
#include <vector>

namespace
{
// Including the terminator, as the name column holds it.
constexpr size_t ATTRIBUTE_NAME_SIZE = 64;
constexpr uint32_t ATTRIBUTE_FIELD_SPAN = 256;

const char *const DATA_TYPE_NAMES[] = {"String", "Integer", "Number", "Boolean", "Enum", "MacAddress", "IPAddress", "UUID", "ObjectReference",
                                       "Date"};
const char *const SYSTEM_TYPE_NAMES[] = {"None", "Serial", "IPAddress", "MacAddress", "Vendor", "Model"};

String RequestText(const OVCPMessage &request, uint32_t fieldId)
{
   wchar_t *text = request.getFieldAsString(fieldId);
   String result((text != nullptr) ? text : L"");
   MemFree(text);
   return result;
}

String RequestedName(const OVCPMessage &request)
{
   wchar_t name[ATTRIBUTE_NAME_SIZE];
   return String(request.getFieldAsString(VID_NAME, name, ATTRIBUTE_NAME_SIZE));
}

bool IsNameStart(wchar_t ch)
{
   return ((ch >= L'A') && (ch <= L'Z')) || ((ch >= L'a') && (ch <= L'z')) || (ch == L'$') || (ch == L'_');
}

// "^[A-Za-z$_][A-Za-z0-9$_]*$", ASCII only.
bool IsValidAttributeName(const String &name)
{
   const wchar_t *ch = name.cstr();
   if (!IsNameStart(*ch))
      return false;
   for (ch++; *ch != 0; ch++)
   {
      if (!IsNameStart(*ch) && ((*ch < L'0') || (*ch > L'9')))
         return false;
   }
   return true;
}

// Everything but the name, which a request never changes.
void ReadDefinition(const OVCPMessage &request, AssetAttribute *attribute)
{
   attribute->displayName = RequestText(request, VID_DISPLAY_NAME);
   attribute->dataType = static_cast<AMDataType>(request.getFieldAsUInt32(VID_AM_DATA_TYPE));
   attribute->isMandatory = request.getFieldAsBoolean(VID_AM_MANDATORY);
   attribute->isUnique = request.getFieldAsBoolean(VID_AM_UNIQUE);
   attribute->isHidden = request.getFieldAsBoolean(VID_IS_SYSTEM);
   attribute->autofillScript = RequestText(request, VID_SCRIPT);
   attribute->rangeMin = request.getFieldAsInt32(VID_AM_RANGE_MIN);
   attribute->rangeMax = request.getFieldAsInt32(VID_AM_RANGE_MAX);
   attribute->systemType = static_cast<AMSystemType>(request.getFieldAsUInt32(VID_AM_SYSTEM_TYPE));
   attribute->enumValues.clear();
   attribute->enumValues.addAllFromMessage(request, VID_AM_ENUM_MAP_BASE, VID_AM_ENUM_MAP_SIZE);
}

json_t *TextOrNull(const String &text)
{
   return text.isEmpty() ? json_null() : json_string_w(text.cstr());
}

void DropPropertyFromAssets(const wchar_t *name)
{
   std::unique_ptr<SharedObjectArray<NetObj>> assets = g_idxAssetById.getObjects();
   for (int i = 0; i < assets->size(); i++)
      static_cast<Asset *>(assets->get(i))->deleteCachedProperty(name);
}
} // namespace

json_t *AssetAttributeToJson(const AssetAttribute &attribute)
{
   auto dataType = static_cast<uint32_t>(attribute.dataType);
   auto systemType = static_cast<uint32_t>(attribute.systemType);
   json_t *enumMap = json_object();
   for (auto entry : attribute.enumValues)
   {
      char *key = UTF8StringFromWideString(entry.key);
      json_object_set_new(enumMap, key, json_string_w(entry.value));
      MemFree(key);
   }
   json_t *json = json_object();
   json_object_set_new(json, "name", TextOrNull(attribute.name));
   json_object_set_new(json, "displayName", TextOrNull(attribute.displayName));
   json_object_set_new(json, "dataType", json_string(DATA_TYPE_NAMES[(dataType < std::size(DATA_TYPE_NAMES)) ? dataType : 0]));
   json_object_set_new(json, "isMandatory", json_boolean(attribute.isMandatory));
   json_object_set_new(json, "isUnique", json_boolean(attribute.isUnique));
   json_object_set_new(json, "isHidden", json_boolean(attribute.isHidden));
   json_object_set_new(json, "autofillScript", TextOrNull(attribute.autofillScript));
   json_object_set_new(json, "rangeMin", json_integer(attribute.rangeMin));
   json_object_set_new(json, "rangeMax", json_integer(attribute.rangeMax));
   json_object_set_new(json, "systemType", json_string(SYSTEM_TYPE_NAMES[(systemType < std::size(SYSTEM_TYPE_NAMES)) ? systemType : 0]));
   json_object_set_new(json, "enumMap", enumMap);
   return json;
}

void FillAssetAttributeMessage(const AssetAttribute &attribute, OVCPMessage *msg, uint32_t baseId)
{
   msg->setField(baseId, attribute.name);
   msg->setField(baseId + 1, attribute.displayName);
   msg->setField(baseId + 2, static_cast<uint32_t>(attribute.dataType));
   msg->setField(baseId + 3, static_cast<int16_t>(attribute.isMandatory ? 1 : 0));
   msg->setField(baseId + 4, static_cast<int16_t>(attribute.isUnique ? 1 : 0));
   msg->setField(baseId + 5, static_cast<int16_t>(attribute.isHidden ? 1 : 0));
   msg->setField(baseId + 6, attribute.autofillScript);
   msg->setField(baseId + 7, attribute.rangeMin);
   msg->setField(baseId + 8, attribute.rangeMax);
   msg->setField(baseId + 9, static_cast<uint32_t>(attribute.systemType));
   attribute.enumValues.fillMessage(msg, baseId + 11, baseId + 10);
}

void FillAssetManagementSchemaMessage(OVCPMessage *msg)
{
   std::vector<AssetAttribute> attributes = GetAssetAttributes();
   uint32_t fieldId = VID_AM_ATTRIBUTES_BASE;
   for (const AssetAttribute &attribute : attributes)
   {
      FillAssetAttributeMessage(attribute, msg, fieldId);
      fieldId += ATTRIBUTE_FIELD_SPAN;
   }
   msg->setField(VID_AM_ATTRIBUTE_COUNT, static_cast<uint32_t>(attributes.size()));
}

AssetSchemaChange CreateAssetAttribute(const OVCPMessage &request)
{
   AssetAttribute attribute;
   attribute.name = RequestedName(request);
   if (!IsValidAttributeName(attribute.name))
      return {RCC_INVALID_OBJECT_NAME, attribute.name, std::nullopt, std::nullopt};
   ReadDefinition(request, &attribute);
   if (!AddAssetAttribute(attribute))
      return {RCC_ASSET_ATTRIBUTE_EXISTS, attribute.name, std::nullopt, std::nullopt};
   return {RCC_SUCCESS, attribute.name, std::nullopt, attribute};
}

AssetSchemaChange UpdateAssetAttribute(const OVCPMessage &request)
{
   AssetAttribute attribute;
   attribute.name = RequestedName(request);
   ReadDefinition(request, &attribute);
   AssetAttribute before;
   if (!ReplaceAssetAttribute(attribute, &before))
      return {RCC_UNKNOWN_ASSET_ATTRIBUTE, attribute.name, std::nullopt, std::nullopt};
   return {RCC_SUCCESS, attribute.name, before, attribute};
}

AssetSchemaChange DeleteAssetAttribute(const OVCPMessage &request)
{
   String name = RequestedName(request);
   AssetAttribute removed;
   if (!RemoveAssetAttribute(name, &removed))
      return {RCC_UNKNOWN_ASSET_ATTRIBUTE, name, std::nullopt, std::nullopt};
   DropPropertyFromAssets(name);
   return {RCC_SUCCESS, name, removed, std::nullopt};
}
