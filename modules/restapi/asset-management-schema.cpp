// The asset management schema for web clients: the attribute definitions
// that asset objects carry, read by anyone and changed by holders of the
// asset management right, each change audited with the definition before
// and after.
#include "assets.h"
#include "result-answers.h"

#include <ovcore-business-asset-schema-messages.h>
#include <ovcore-security-system-rights.h>

#include <ovheap.h>
#include <ovrcc.h>
#include <ovunicode.h>

namespace
{
enum SchemaOperation : uint32_t
{
   CREATE = 0x1,
   UPDATE = 0x2,
   REMOVE = 0x4
};

const ResultAnswer s_schemaAnswers[] = {
    {RCC_ASSET_ATTRIBUTE_EXISTS, CREATE, 409, "Asset attribute with this name already exists"},
    {RCC_INVALID_OBJECT_NAME, CREATE, 400, "Invalid attribute name"},
    {RCC_UNKNOWN_ASSET_ATTRIBUTE, UPDATE | REMOVE, 404, nullptr},
};

// The ":attribute-name" placeholder, or null when it is absent or empty.
const wchar_t *GetAttributeName(Context *context)
{
   const wchar_t *name = context->getPlaceholderValue(L"attribute-name");
   return ((name != nullptr) && (*name != 0)) ? name : nullptr;
}

// The attribute a change names, when the user may change the schema; else
// null with the status.
const wchar_t *GetChangedAttributeName(Context *context, int *status)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_ASSET_MANAGEMENT))
   {
      *status = 403;
      return nullptr;
   }
   *status = 400;
   return GetAttributeName(context);
}

// The attribute as the change left it, audited with its form before
// (released here; null for a new one) and answered with the status, with
// no body when it is gone already.
int AnswerChangedAttribute(Context *context, const wchar_t *name, json_t *oldAttribute, const wchar_t *auditFormat, int status)
{
   json_t *attribute = GetAssetAttributeAsJson(name);
   context->writeAuditLogWithValues(L"SYSCFG", true, 0, oldAttribute, attribute, auditFormat, name);
   json_decref(oldAttribute);
   return (attribute != nullptr) ? AnswerWithDocument(context, attribute, status) : status;
}
} // namespace

int H_AssetAttributeList(Context *context)
{
   json_t *answer = json_object();
   json_object_set_new(answer, "attributes", GetAssetManagementSchemaAsJson());
   return AnswerWithDocument(context, answer, 200);
}

int H_AssetAttributeDetails(Context *context)
{
   const wchar_t *name = GetAttributeName(context);
   if (name == nullptr)
      return 400;
   json_t *attribute = GetAssetAttributeAsJson(name);
   return (attribute != nullptr) ? AnswerWithDocument(context, attribute, 200) : 404;
}

int H_AssetAttributeCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_ASSET_MANAGEMENT))
      return 403;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return 400;
   json_t *nameValue = json_object_get(request, "name");
   if (!json_is_string(nameValue) || (*json_string_value(nameValue) == 0))
   {
      context->setErrorResponse("Missing or invalid name field");
      return 400;
   }
   uint32_t rcc = CreateAssetAttributeFromJSON(request);
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, s_schemaAnswers, CREATE, rcc);

   wchar_t *name = WideStringFromUTF8String(json_string_value(nameValue));
   int status = AnswerChangedAttribute(context, name, nullptr, L"Asset management attribute \"%ls\" created via REST API", 201);
   MemFree(name);
   return status;
}

int H_AssetAttributeUpdate(Context *context)
{
   int status;
   const wchar_t *name = GetChangedAttributeName(context, &status);
   if (name == nullptr)
      return status;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return 400;
   json_t *oldAttribute = GetAssetAttributeAsJson(name);
   if (oldAttribute == nullptr)
      return 404;
   uint32_t rcc = UpdateAssetAttributeFromJSON(name, request);
   if (rcc != RCC_SUCCESS)
   {
      json_decref(oldAttribute);
      return AnswerResult(context, s_schemaAnswers, UPDATE, rcc);
   }
   return AnswerChangedAttribute(context, name, oldAttribute, L"Asset management attribute \"%ls\" updated via REST API", 200);
}

int H_AssetAttributeDelete(Context *context)
{
   int status;
   const wchar_t *name = GetChangedAttributeName(context, &status);
   if (name == nullptr)
      return status;
   json_t *oldAttribute = GetAssetAttributeAsJson(name);
   if (oldAttribute == nullptr)
      return 404;
   uint32_t rcc = DeleteAssetAttribute(name);
   if (rcc == RCC_SUCCESS)
      context->writeAuditLogWithValues(L"SYSCFG", true, 0, oldAttribute, nullptr,
                                       L"Asset management attribute \"%ls\" deleted via REST API", name);
   json_decref(oldAttribute);
   return (rcc == RCC_SUCCESS) ? 204 : AnswerResult(context, s_schemaAnswers, REMOVE, rcc);
}
