// The asset attribute schema in the client protocol and in JSON:
// definitions written to messages and JSON documents, and the schema
// changed from client requests and JSON bodies. The callers audit a
// change, since sessions sit above this layer; the change gives them the
// definition before and after. Clients hear of each change through the
// schema's notifier.
//
// Thread-safety: any thread; each change is one step under the schema's
// write lock, database work included.
#pragma once

#include "ovcore-business-asset-schema.h"

#include <cstdint>
#include <functional>
#include <optional>

class OVCPMessage;
typedef struct json_t json_t;

struct AssetSchemaChange
{
   uint32_t rcc;
   String name;
   std::optional<AssetAttribute> before; // none for a created attribute
   std::optional<AssetAttribute> after;  // none for a deleted attribute
};

// A new document for the caller; empty texts are written as null, unknown
// data and system type codes as "String" and "None".
json_t *AssetAttributeToJson(const AssetAttribute &attribute);
// Every definition, or the one of that name (null when unknown).
json_t *GetAssetManagementSchemaAsJson();
json_t *GetAssetAttributeAsJson(const wchar_t *name);
// Changes the members the document has, the name aside: texts when they
// are strings, types by name (any case) or code, flags and bounds as
// requests give them, and "enumMap", when an object, replacing every enum
// value.
void UpdateAssetAttributeFromJson(json_t *json, AssetAttribute *attribute);
// One definition from baseId on: name, display name, data type, the three
// flags, script, range, system type, then the enum values' count and pairs.
void FillAssetAttributeMessage(const AssetAttribute &attribute, OVCPMessage *msg, uint32_t baseId);
// The count and every definition, each 256 field ids after the one before.
void FillAssetManagementSchemaMessage(OVCPMessage *msg);

// RCC_INVALID_OBJECT_NAME for a name not matching the pattern,
// RCC_ASSET_ATTRIBUTE_EXISTS for a name taken, RCC_DB_FAILURE when the
// database refused it.
AssetSchemaChange AddAssetAttribute(const AssetAttribute &attribute);
// apply changes a copy of the definition, which replaces it once saved;
// RCC_UNKNOWN_ASSET_ATTRIBUTE for a name not in the schema, RCC_DB_FAILURE
// (the schema unchanged) when the database refused it.
AssetSchemaChange ChangeAssetAttribute(const wchar_t *name, const std::function<void(AssetAttribute *)> &apply);
// Removes the definition and every asset's value of it;
// RCC_UNKNOWN_ASSET_ATTRIBUTE for a name not in the schema, RCC_DB_FAILURE
// (schema and assets unchanged) when the database refused it.
AssetSchemaChange RemoveAssetAttribute(const wchar_t *name);

// The same from client requests: the name in VID_NAME; an update replaces
// everything but the name.
AssetSchemaChange CreateAssetAttribute(const OVCPMessage &request);
AssetSchemaChange UpdateAssetAttribute(const OVCPMessage &request);
AssetSchemaChange DeleteAssetAttribute(const OVCPMessage &request);
// And from JSON bodies: the name in "name"; an update changes the members
// present.
uint32_t CreateAssetAttributeFromJSON(json_t *json);
uint32_t UpdateAssetAttributeFromJSON(const wchar_t *name, json_t *json);
uint32_t DeleteAssetAttribute(const wchar_t *name);
