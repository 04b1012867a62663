// Creating an asset on a client's behalf and linking a new object to the
// assets of its request: the attributes checked against the schema, the
// described object read, the initial attributes logged, and the links made.
#include "object-creation.h"

#include "ovcore-business-asset-changes.h"
#include "ovcore-business-asset-creation.h"
#include "ovcore-business-asset-schema.h"
#include "ovcore-business-asset.h"
#include "ovcore-business-assets.h"
#include "ovcore-objects-create-readings.h"
#include "ovcore-objects-create-steps.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-memory.h"

#include <ovrcc.h>

#include <jansson.h>

// Returns one missing name, or empty text when none is missing, so callers test isEmpty. Only
// presence counts here: a mandatory attribute with an empty value passes, and its value is left to
// ValidateAssetProperties.
String FindMissingMandatoryAssetAttribute(const StringMap &properties)
{
   std::unique_ptr<StringSet> mandatory(GetAssetAttributeNames(true));
   for (const wchar_t *attribute : *mandatory)
   {
      if (!properties.contains(attribute))
         return String(attribute);
   }
   return String();
}

// Stops at the first value that is refused and returns its code and text, so later errors are not
// listed.
AssetResult ValidateAssetProperties(const StringMap &properties)
{
   for (auto property : properties)
   {
      AssetResult result = ValidateAssetPropertyValue(property.key, property.value);
      if (result.first != RCC_SUCCESS)
         return result;
   }
   return AssetResult(RCC_SUCCESS, String());
}

AssetResult LinkNewObjectToAssets(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object, GenericClientSession *linkSession,
                                  uint32_t userId)
{
   if (r.asset != nullptr)
      LinkAsset(static_cast<Asset *>(r.asset.get()), object.get(), nullptr, linkSession);
   if (r.linkedObject == nullptr)
      return AssetResult(RCC_SUCCESS, String());
   auto newAsset = static_cast<Asset *>(object.get());
   // A failure here does not stop the link or the autofill; it is returned at the end. The
   // autofill has to follow LinkAsset, because it looks up the linked object by the asset's stored
   // link.
   AssetResult result = UpdateAssetIdentification(newAsset, r.linkedObject.get(), r.componentSerial, userId);
   LinkAsset(newAsset, r.linkedObject.get(), r.componentSerial, linkSession);
   newAsset->autoFillProperties();
   return result;
}

AssetResult LinkNewObjectToAssetsOfRequest(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object, uint32_t userId)
{
   return LinkNewObjectToAssets(r, object, nullptr, userId);
}

std::shared_ptr<NetObj> CreateAssetFromMessage(const NewObjectRequest &r, const OVCPMessage &, OVCPMessage *, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<Asset>(r.name, r.assetProperties), true, rcc);
}

std::shared_ptr<NetObj> CreateAssetFromJson(NewObjectRequest *r, json_t *request, json_t **, uint32_t *rcc)
{
   json_t *properties = json_object_get(request, "assetProperties");
   const char *key;
   json_t *value;
   // With no "assetProperties" member the loop does nothing, and values that are not strings are
   // skipped. A mandatory attribute sent as a number therefore counts as missing in the check
   // below.
   json_object_foreach(properties, key, value)
   {
      if (json_is_string(value))
         r->assetProperties.set(String(key), String(json_string_value(value)));
   }
   // Both checks run before the asset is made, so a refused request leaves no object behind.
   if (!FindMissingMandatoryAssetAttribute(r->assetProperties).isEmpty())
   {
      *rcc = RCC_MANDATORY_ASSET_PROPERTY_MISSING;
      return nullptr;
   }
   *rcc = ValidateAssetProperties(r->assetProperties).first;
   if (*rcc != RCC_SUCCESS)
      return nullptr;
   return InsertNewObject(MakeObject<Asset>(r->name, r->assetProperties), true, rcc);
}

void ReadNewAssetLinks(NewObjectRequest *r, json_t *request)
{
   r->linkedObjectId = static_cast<uint32_t>(ReadIntegerMember(request, "linkedObjectId"));
   r->linkedObject = FindObjectById(r->linkedObjectId);
   // An id that finds no object leaves the link empty. The component serial is then not read, and
   // LinkNewObjectToAssets makes no link for the new asset.
   if (r->linkedObject != nullptr)
      r->componentSerial = ReadTextMember(request, "componentSerial", 63);
}

// Logs one record for each attribute given in the request. Values that autofill adds are not in
// this map.
void RecordNewAsset(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object, bool, uint32_t userId)
{
   for (auto property : r.assetProperties)
      LogAssetChange(object->getId(), property.key, ASSET_OPERATION_CREATE, nullptr, property.value, userId, 0);
}
