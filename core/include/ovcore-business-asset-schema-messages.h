// The asset attribute schema in the client protocol: definitions written
// to messages and in their JSON form, and the schema changed from client
// requests. The callers audit the change and tell the clients, since
// sessions sit above this layer; the change gives them the definition
// before and after.
//
// Thread-safety: any thread; each change is one step under the schema's
// lock.
#pragma once

#include "ovcore-business-asset-schema.h"

#include <cstdint>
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

// A new document for the caller; empty texts are written as null.
json_t *AssetAttributeToJson(const AssetAttribute &attribute);
// One definition from baseId on: name, display name, data type, the three
// flags, script, range, system type, then the enum values' count and pairs.
void FillAssetAttributeMessage(const AssetAttribute &attribute, OVCPMessage *msg, uint32_t baseId);
// The count and every definition, each 256 field ids after the one before.
void FillAssetManagementSchemaMessage(OVCPMessage *msg);

// RCC_INVALID_OBJECT_NAME for a name not matching
// "^[A-Za-z$_][A-Za-z0-9$_]*$", RCC_ASSET_ATTRIBUTE_EXISTS for a name taken.
AssetSchemaChange CreateAssetAttribute(const OVCPMessage &request);
// Replaces everything but the name; RCC_UNKNOWN_ASSET_ATTRIBUTE for a name
// not in the schema.
AssetSchemaChange UpdateAssetAttribute(const OVCPMessage &request);
// Removes the definition and every asset's value of it;
// RCC_UNKNOWN_ASSET_ATTRIBUTE for a name not in the schema.
AssetSchemaChange DeleteAssetAttribute(const OVCPMessage &request);
