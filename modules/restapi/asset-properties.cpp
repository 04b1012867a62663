// The properties of an asset as web clients read, set and remove them; the
// asset checks each value against its attribute's definition.
#include "object-attributes.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovcore-business-asset.h>
#include <ovcore-objects-access-rights.h>

#include <ovjson.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <memory>

namespace
{
// What a refused removal answers; any other refusal is a mandatory property.
const ResultAnswer s_deleteAnswers[] = {
    {RCC_UNKNOWN_ATTRIBUTE, ANY_OPERATION, 404, nullptr},
};

// The asset the request addresses with the rights given, or null with the
// status to answer.
std::shared_ptr<Asset> OpenAsset(Context *context, uint64_t rights, int *status)
{
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, rights, rights, status);
   if (object == nullptr)
      return nullptr;
   // The class test is what makes the static cast valid. An object of another class ends in the
   // 400 below.
   if (object->getObjectClass() == OBJECT_ASSET)
      return std::static_pointer_cast<Asset>(object);
   context->setErrorResponse("Object is not an asset");
   *status = 400;
   return nullptr;
}

// The asset and the property name a change addresses, or null with the
// status to answer.
std::shared_ptr<Asset> OpenPropertyChange(Context *context, const wchar_t **name, int *status)
{
   // The asset is opened before the name is looked at, so a caller without the modify right gets
   // that refusal even when the name is empty too.
   std::shared_ptr<Asset> asset = OpenAsset(context, OBJECT_ACCESS_MODIFY, status);
   if (asset == nullptr)
      return nullptr;
   *name = context->getPlaceholderValue(L"name");
   // A placeholder that is absent (null) and one that is present but empty are refused alike, so
   // callers may use *name without testing it.
   if ((*name != nullptr) && (**name != 0))
      return asset;
   context->setErrorResponse("Asset property name cannot be empty");
   *status = 400;
   return nullptr;
}

// The asset's refusal of a value, with the reason it gave.
int AnswerRefusedValue(Context *context, const AssetResult &result)
{
   // The converted reason is heap memory owned here, so it is released on the single path through
   // this function.
   char *reason = UTF8StringFromWideString(result.second.cstr());
   context->setErrorResponse(reason);
   MemFree(reason);
   // An unknown attribute means the addressed property does not exist, hence 404; any other
   // refusal concerns the value itself and answers 400.
   return (result.first == RCC_UNKNOWN_ATTRIBUTE) ? 404 : 400;
}
} // namespace

int H_ObjectAssetPropertyList(Context *context)
{
   int status;
   std::shared_ptr<Asset> asset = OpenAsset(context, OBJECT_ACCESS_READ, &status);
   if (asset == nullptr)
      return status;
   return AnswerWithDocument(context, asset->getPropertiesAsJson(), 200);
}

int H_ObjectAssetPropertySet(Context *context)
{
   int status;
   const wchar_t *name;
   std::shared_ptr<Asset> asset = OpenPropertyChange(context, &name, &status);
   if (asset == nullptr)
      return status;
   json_t *body = RequireObjectDocument(context, "H_ObjectAssetPropertySet");
   if (body == nullptr)
      return 400;
   json_t *value = json_object_get(body, "value");
   // json_is_string is false for a null pointer as well, so a body without "value" is refused just
   // like {"value": 5}. Numbers are not converted; the client has to send "5".
   if (!json_is_string(value))
   {
      context->setErrorResponse("Asset property value must be a string");
      return 400;
   }

   String text = json_text_or_empty(value);
   // The audit needs the state before the change, so this snapshot must be taken ahead of
   // setProperty. This function owns it and has to release it on the refusal path too.
   json_t *oldValue = ObjectAuditJson(*asset);
   AssetResult result = asset->setProperty(name, text.cstr(), context->getUserId());
   if (result.first != RCC_SUCCESS)
   {
      json_decref(oldValue);
      return AnswerRefusedValue(context, result);
   }
   json_t *newValue = ObjectAuditJson(*asset);
   // The audit record is written once the asset has accepted the value and before the change is
   // stored, so a 503 from the store still leaves a record of the change.
   context->writeAuditLogWithValues(L"OBJECTS", true, asset->getId(), oldValue, newValue,
                                    L"Asset property \"%ls\" of object %ls [%u] changed", name, asset->getName(), asset->getId());
   json_decref(oldValue);
   json_decref(newValue);
   if (!StoreObjectChange(context, asset))
      return 503;

   // The answer repeats the name and text of the request instead of reading the property back from
   // the asset.
   json_t *answer = json_object();
   json_object_set_new(answer, "name", json_string_w(name));
   json_object_set_new(answer, "value", json_string_w(text.cstr()));
   return AnswerWithDocument(context, answer, 200);
}

int H_ObjectAssetPropertyDelete(Context *context)
{
   int status;
   const wchar_t *name;
   std::shared_ptr<Asset> asset = OpenPropertyChange(context, &name, &status);
   if (asset == nullptr)
      return status;
   // Taken before the removal, since afterwards the asset no longer shows the deleted value.
   json_t *oldValue = ObjectAuditJson(*asset);
   uint32_t rcc = asset->deleteProperty(name, context->getUserId());
   if (rcc != RCC_SUCCESS)
   {
      json_decref(oldValue);
      // RCC_UNKNOWN_ATTRIBUTE finds its row in the table and answers 404; other codes fall through
      // to the text and the 400 given here.
      return AnswerResult(context, s_deleteAnswers, ANY_OPERATION, rcc, "Mandatory asset property cannot be deleted", 400);
   }
   json_t *newValue = ObjectAuditJson(*asset);
   context->writeAuditLogWithValues(L"OBJECTS", true, asset->getId(), oldValue, newValue,
                                    L"Asset property \"%ls\" of object %ls [%u] deleted", name, asset->getName(), asset->getId());
   json_decref(oldValue);
   json_decref(newValue);
   return StoreObjectChange(context, asset) ? 204 : 503;
}
